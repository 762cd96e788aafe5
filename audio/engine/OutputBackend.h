#pragma once
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

class QObject;

namespace velmora {

namespace rt {
class RtMixer;
}

// One output the sound system offers: its stable server name and a readable
// description.
struct OutputInfo {
    QString id;
    QString description;
};

// How one output has fared so far: the underflows the sound server reported
// (it ran out of audio and played silence) and the latency it is fed at now.
struct OutputHealth {
    uint32_t underflows = 0;
    int latencyMs = 0;
    int stallMs = 0;  // the longest stall the outputs lived through in the last minutes, heard or not
};

// Where the engine's device mixes go: the sound server, a clocked null output
// or the offline renderer. Each opened slot is one device mix fed to one output;
// the backend's audio thread asks the mixer for it (RtMixer::renderSlot).
class OutputBackend {
public:
    virtual ~OutputBackend() = default;
    // Connects; false with `error` when no output can be used.
    virtual bool start(rt::RtMixer* mixer, QString* error) = 0;
    virtual QList<OutputInfo> outputs() const = 0;
    virtual QString defaultOutput() const = 0;
    // Starts feeding slot `slot` to output `id`; false when that fails.
    virtual bool openSlot(int slot, const QString& id) = 0;
    virtual void closeSlot(int slot) = 0;
    // Whether decoding runs on its own thread (false: the caller renders and
    // decodes on demand, for exact tests).
    virtual bool realTime() const { return true; }
    virtual OutputHealth health(int slot) const {
        (void)slot;
        return {};
    }
    // While nothing plays the outputs rest (a corked stream costs the sound
    // server and this process nothing); false wakes them. While quiet, no audio
    // thread applies the mixer's commands: applyCommandsWhileQuiet does it on
    // the caller's thread, excluded from the audio thread.
    virtual void setQuiet(bool quiet) { (void)quiet; }
    virtual void applyCommandsWhileQuiet() {}
    // Called on the UI thread (through `uiContext`'s event loop) when the
    // outputs or the default change, or an output's stream is lost.
    std::function<void()> outputsChanged;
    QObject* uiContext = nullptr;
};

}  // namespace velmora
