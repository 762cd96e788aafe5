#pragma once
#include <QList>
#include <QString>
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
    // Called on the UI thread (through `uiContext`'s event loop) when the
    // outputs or the default change, or an output's stream is lost.
    std::function<void()> outputsChanged;
    QObject* uiContext = nullptr;
};

}  // namespace velmora
