#pragma once
#include <QList>
#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "audio/engine/OutputBackend.h"

namespace velmora {

// Two named outputs and no sound: rendering happens only when the caller asks
// (tests drive it frame by frame).
class OfflineBackend : public OutputBackend {
public:
    bool start(rt::RtMixer* mixer, QString* error) override;
    QList<OutputInfo> outputs() const override;
    QString defaultOutput() const override { return m_default; }
    bool openSlot(int slot, const QString& id) override;
    void closeSlot(int slot) override;
    bool realTime() const override { return false; }
    void setQuiet(bool quiet) override { m_quiet = quiet; }
    bool quiet() const { return m_quiet; }
    // For tests: false renders without letting the decoder catch up first, as
    // when decoding falls behind.
    void setDecodeFirst(bool on) { m_decodeFirst = on; }
    bool decodeFirst() const { return m_decodeFirst; }

    // For tests: outputs appear, disappear and the default changes.
    void setOutputs(const QList<OutputInfo>& outputs, const QString& defaultId);
    QString slotOutput(int slot) const;
    // For tests: how far behind the rendered mix the output is heard (0:
    // what is rendered is heard at once).
    void setOutputLatency(int frames) { m_latencyFrames = frames; }
    int outputLatency() const { return m_latencyFrames; }

protected:
    rt::RtMixer* m_mixer = nullptr;
    QList<OutputInfo> m_outputs{{QStringLiteral("monitor_out"), QStringLiteral("Monitor_Out")},
                                {QStringLiteral("pa_out"), QStringLiteral("PA_Out")}};
    QString m_default = QStringLiteral("pa_out");
    std::array<std::atomic<bool>, 8> m_open{};
    std::array<QString, 8> m_slotOutput;
    int m_latencyFrames = 0;
    bool m_quiet = false;
    bool m_decodeFirst = true;
};

// The same outputs, mixed in real time by a clocked thread and thrown away.
class NullBackend final : public OfflineBackend {
public:
    ~NullBackend() override;
    bool start(rt::RtMixer* mixer, QString* error) override;
    bool realTime() const override { return true; }

private:
    void run();
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace velmora
