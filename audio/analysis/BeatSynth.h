#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

// Drum patterns for synthetic test tracks whose tempo is known exactly.
enum class BeatPattern {
    Click,       // a short tick on every beat
    Kick,        // a bass drum on every beat
    FullKit,     // kick on 1 and 3, snare on 2 and 4, hi-hats on every eighth
    HalfTime,    // kick on 1, snare on 3, soft hi-hats on the beats
    Syncopated,  // kick on 1, the "and" of 2 and 3, snare on 2 and 4, off-beat hi-hats
    Swung,       // as Syncopated, with each off-beat swung to two thirds of its beat
};

std::string beatPatternName(BeatPattern p);

struct BeatTrackSpec {
    double bpm = 120;
    BeatPattern pattern = BeatPattern::Kick;
    double seconds = 30;
    int sampleRate = 44100;
    float noiseLevel = 0;  // RMS of a steady white noise bed
    float padLevel = 0;    // peak of a sustained chord pad that changes every two bars
    double startOffset = 0.1;  // seconds of lead-in before the first beat
    uint32_t seed = 1;
};

// Renders the track as interleaved stereo floats. Every hit starts at its exact
// (fractional-sample) time, so the tempo is exactly `bpm`.
std::vector<float> renderBeatTrack(const BeatTrackSpec& spec);

}  // namespace velmora
