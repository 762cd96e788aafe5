#pragma once
#include <QList>
#include <QString>
#include <array>
#include <atomic>
#include <mutex>

#include "audio/engine/OutputBackend.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

namespace velmora {

// The sound server (PulseAudio or PipeWire through libpulse): one threaded
// main loop, one context, one float stereo stream per device mix. The stream
// write callbacks run the mixer on the main loop's thread, which asks for
// real-time priority. An output that underflows (the system stalled longer
// than its buffer) makes every output's buffer grow to twice its size or four
// times the stall, whichever is more, up to kMaxLatencyMs, so the next stall of that
// size is not heard and the outputs stay in step; a new run starts at the
// configured latency again.
class PulseBackend final : public OutputBackend {
public:
    explicit PulseBackend(int latencyMs);
    ~PulseBackend() override;
    bool start(rt::RtMixer* mixer, QString* error) override;
    QList<OutputInfo> outputs() const override;
    QString defaultOutput() const override;
    bool openSlot(int slot, const QString& id) override;
    void closeSlot(int slot) override;
    OutputHealth health(int slot) const override;
    void setQuiet(bool quiet) override;
    void applyCommandsWhileQuiet() override;

    static constexpr int kMaxLatencyMs = 250;
    // For tests: holds the audio thread for `ms`, as a stalling system does.
    void stallForTesting(int ms);

private:
    struct Stream {
        PulseBackend* owner = nullptr;
        pa_stream* stream = nullptr;
        int slot = 0;
    };
    static void contextState(pa_context* c, void* self);
    static void subscribed(pa_context* c, int type, uint32_t index, void* self);
    static void writeRequest(pa_stream* s, size_t bytes, void* self);
    static void streamState(pa_stream* s, void* self);
    static void underflow(pa_stream* s, void* self);
    void grow();  // main-loop thread
    void requestRealtime();
    void refresh();  // main-loop thread: re-reads outputs and the default
    void notifyUi();

    int m_latencyMs;                      // configured
    std::atomic<int> m_currentLatencyMs;  // grown after underflows
    std::array<std::atomic<uint32_t>, 8> m_underflows{};
    std::atomic<int> m_loopThread{0};  // the main loop thread's id, once known
    bool m_quiet = false;              // under the main-loop lock
    // Main-loop thread: when the outputs were last fed, and the longest wait
    // between two feeds since the last underflow (how long a stall was).
    int64_t m_lastFeedNs = 0;
    int64_t m_longestWaitNs = 0;
    rt::RtMixer* m_mixer = nullptr;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    std::array<Stream, 8> m_streams{};
    mutable std::mutex m_listMutex;  // outputs as last read; never taken by a write callback
    QList<OutputInfo> m_outputs;
    QList<OutputInfo> m_pending;
    QString m_default;
    std::atomic<int> m_refreshing{0};
};

}  // namespace velmora
