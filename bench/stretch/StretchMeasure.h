#pragma once
// How a time-stretched render compares with its input: one onset detector for
// every stretcher judged, onset timing against the ideal place, missed and
// extra (replayed or doubled) onsets, a vibrato's pitch contour, and THD+N of
// steady tones.
#include <vector>

#include "StretchMaterial.h"

namespace velmora::test {

struct Onset {
    double time = 0;      // seconds
    double strength = 0;  // height of its spectral-flux peak
};

// Onsets of a stereo signal: log-magnitude spectral flux (512-point frames,
// 0.73 ms apart, each compared with the largest of its neighbouring bins 4 ms
// earlier so a gliding tone does not count), peaks above the recent mean.
std::vector<Onset> detectOnsets(const float* interleavedStereo, long frames, int rate);

struct OnsetTiming {
    std::vector<double> errorsMs;   // per input onset: distance of its heard onset from the ideal time
    std::vector<double> strengths;  // the input onset's strength, alongside
    int expected = 0;
    int missing = 0;  // input onsets with nothing heard within the window (counted as the window in errorsMs)
    int extra = 0;    // onsets heard where the input has none: a replay or a doubled hit
    std::vector<double> extraTimes, extraStrengths;  // those onsets: output seconds, strength
    std::vector<double> missingTimes;                // where the missing ones belonged: output seconds
};

// Matches the onsets of a render at `tempo` (input seconds per output second)
// with the input's: input onset t belongs at t / tempo. Each is matched at
// most once, nearest first, within `windowMs` and half the way to the next.
// Heard onsets weaker than `minStrength` (a seam's faint flux, far below any
// hit) are left out.
OnsetTiming compareOnsets(const std::vector<Onset>& input, const std::vector<Onset>& output, double tempo,
                          double outputSeconds, double windowMs = 30, double minStrength = 0);

// Takes out of `t.extra` the heard onsets that are the material's own: one of
// its known onsets (`truth`, input seconds) that the input's detection did not
// find on its own, because it lay within 25 ms of a stronger one and the two
// counted once, is heard apart in a slowed render. Such an onset within
// `windowMs` of where it belongs is no replay. Returns how many were taken out.
int dropMergedOnsets(OnsetTiming& t, const std::vector<double>& truth, const std::vector<Onset>& input, double tempo,
                     double windowMs = 10);

// The p-th percentile (0..100) of the values; 0 when there are none.
double percentile(std::vector<double> values, double p);

// RMS difference in cents between the pitch heard in a render of a vibrato
// material at `tempo` and the pitch the input had at that moment.
double vibratoErrorCents(const float* interleavedStereo, long frames, const Material& m, double tempo);

// THD+N (dB) of a render of a steady-tone material: what is left once the
// material's tones are fitted out, block by block, against what they hold.
double thdnDb(const float* interleavedStereo, long frames, const Material& m);

}  // namespace velmora::test
