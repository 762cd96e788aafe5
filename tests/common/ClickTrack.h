#pragma once
// A click track and the measure of how well a render keeps its beat: short
// clicks over a quiet pad, and, in what a player made of it, where each click
// was heard against where the beat puts it.
#include <vector>

namespace velmora::test {

struct ClickTrackSpec {
    int sampleRate = 44100;
    double bpm = 127.3;
    double seconds = 30;
    double firstClick = 0.25;   // seconds into the track
    double clickMs = 4;         // each click: a burst of noise this long
    float clickLevel = 0.8f;
    float padLevel = 0.05f;     // the pad: a soft chord under the clicks
};

// Interleaved stereo samples of the click track.
std::vector<float> clickTrack(const ClickTrackSpec& spec);

struct BeatMeasure {
    int expected = 0;       // clicks the render should hold
    int missing = 0;        // of those, not heard within a quarter beat of their place
    int extra = 0;          // onsets heard away from any click's place (echoes, doubles)
    double worstMs = 0;     // the largest distance of a heard click from its place
};

// Measures a render of the click track played from its start at `speed`
// (track seconds per second of the render, 1 = as recorded): click n belongs
// at (firstClick + n * beat) / speed seconds into the render, with no
// allowance for delay. A click is heard where the signal first rises above a
// third of the click level after a quiet stretch; the first and last
// half-second of the render are left out.
BeatMeasure measureBeat(const float* interleavedStereo, long frames, int renderRate, const ClickTrackSpec& spec,
                        double speed);

}  // namespace velmora::test
