/*
 * OfflineBackend keeps the slot state (open flags and output ids for 8 slots) and a test-settable
 * output list, and renders nothing itself. NullBackend adds a thread, started in start, that
 * renders every open slot against the steady clock and discards the audio. Its destructor raises
 * the stop flag and joins that thread.
 */
#include "audio/engine/NullBackends.h"

#include <chrono>

#include "audio/rt/RtMixer.h"

namespace velmora {

bool OfflineBackend::start(rt::RtMixer* mixer, QString*) {
    m_mixer = mixer;
    return true;
}

QList<OutputInfo> OfflineBackend::outputs() const { return m_outputs; }

bool OfflineBackend::openSlot(int slot, const QString& id) {
    // Slots index fixed arrays of 8 entries.
    if (slot < 0 || slot >= int(m_open.size())) return false;
    m_slotOutput[size_t(slot)] = id;
    m_open[size_t(slot)].store(true);
    return true;
}

void OfflineBackend::closeSlot(int slot) {
    if (slot >= 0 && slot < int(m_open.size())) m_open[size_t(slot)].store(false);
}

void OfflineBackend::setOutputs(const QList<OutputInfo>& outputs, const QString& defaultId) {
    m_outputs = outputs;
    m_default = defaultId;
    // Invoked at once on the calling thread.
    if (outputsChanged) outputsChanged();
}

QString OfflineBackend::slotOutput(int slot) const {
    // An output id is reported only while its slot is open.
    return (slot >= 0 && slot < int(m_open.size()) && m_open[size_t(slot)].load()) ? m_slotOutput[size_t(slot)]
                                                                                    : QString();
}

NullBackend::~NullBackend() {
    m_stop.store(true);
    if (m_thread.joinable()) m_thread.join();
}

bool NullBackend::start(rt::RtMixer* mixer, QString* error) {
    OfflineBackend::start(mixer, error);
    // Started after the mixer pointer is stored, since run reads it first.
    m_thread = std::thread([this] { run(); });
    return true;
}

// Renders every open slot in 10 ms steps, kept in time with the clock.
void NullBackend::run() {
    using clock = std::chrono::steady_clock;
    const int rate = m_mixer->mixRate();
    // rate * 2 / 10 floats are rate / 10 stereo frames, one tenth of a second.
    std::vector<float> buf(size_t(rate) * 2 / 10);  // up to 100 ms per step, allocated once
    const auto t0 = clock::now();
    int64_t rendered = 0;
    while (!m_stop.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const double elapsed = std::chrono::duration<double>(clock::now() - t0).count();
        // Frames the clock asks for minus those already rendered: at 48000 Hz, 0.025 s elapsed and
        // 960 rendered give 1200 - 960 = 240.
        int64_t due = int64_t(elapsed * rate) - rendered;
        if (due <= 0) continue;
        // After a long pause at most one buffer is rendered per step; the rest is caught up over
        // later steps.
        due = std::min<int64_t>(due, int64_t(buf.size() / 2));
        bool any = false;
        for (int s = 0; s < int(m_open.size()); ++s) {
            if (!m_open[size_t(s)].load()) continue;
            m_mixer->renderSlot(s, buf.data(), int(due));
            // A null output plays what it is given at once.
            m_mixer->publishAudible(s, 0, std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              clock::now().time_since_epoch()).count());
            any = true;
        }
        // With no slot open nothing renders, so the mixer's commands are applied here instead.
        if (!any) m_mixer->drainCommands();
        rendered += due;
    }
}

}  // namespace velmora
