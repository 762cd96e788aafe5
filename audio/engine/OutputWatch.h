#pragma once
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>

#include "audio/engine/OutputBackend.h"

namespace velmora {

namespace rt {
class RtMixer;
}

// What went wrong on one output so far: the sound server's underflows (it ran
// out of audio and played silence), the blocks the mixer filled with silence
// because decoded audio was not ready, and the latency the output is fed at now.
struct OutputCounts {
    uint32_t underflows = 0;
    uint32_t silentBlocks = 0;
    int latencyMs = 0;
    int stallMs = 0;  // see OutputHealth
};

// Watches the outputs from the UI thread (the audio thread only counts): logs
// what changed since the last line, with the counts so far and the latency,
// one line a second at most, so a bad stretch cannot flood the log.
class OutputWatch {
public:
    static constexpr int kSlots = 8;
    OutputWatch(const OutputBackend& backend, const rt::RtMixer& mixer) : m_backend(backend), m_mixer(mixer) {}
    OutputCounts counts(int slot) const;
    // `names[slot]`: the readable name of the output each open slot feeds
    // (empty: not open).
    void poll(const std::array<QString, kSlots>& names);

private:
    const OutputBackend& m_backend;
    const rt::RtMixer& m_mixer;
    std::array<OutputCounts, kSlots> m_logged{};
    QDateTime m_lastLine;
};

}  // namespace velmora
