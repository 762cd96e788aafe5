#pragma once
// How a time-stretched render compares with its input: one onset detector for
// every stretcher judged, onset timing against the ideal place, missed and
// extra (replayed or doubled) onsets, a vibrato's pitch contour, THD+N and
// spurious peaks of steady tones, clicks and filled gaps in the high band, and
// holes where the render falls far under its input.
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
    std::vector<double> signedMs;   // and how late its heard onset is (early: under 0; missing: NaN)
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

// What a render's high band (above 2 kHz) holds that its input does not, in
// 2-ms windows 0.5 ms apart. Each window is set against the input's high band
// where the render plays it: the render is aligned to the input locally (the
// shift within +-15 ms of the ideal place whose high-band envelope best
// matches the render's over the 20 ms around, the 2 ms either side of the
// window left out so that the window itself cannot pull the match), and the
// input is read at every shift within +-1 ms of that. A window stands out when
// it is more than 10 dB above the input at each of those shifts; the input's
// level counts as no lower than the track's loudest level -70 dB, so
// near-silence stands out from nothing. A window that stands out is
//  - a click when it is also a transient of the render: more than 6 dB above
//    the render's own high band over the 10 ms before it (1 ms apart);
//  - gap fill otherwise (the render keeps sounding where the input is quiet),
//    unless it lies within 10 ms after a click: that is the click's own. Gap
//    fill lasts: only runs of such windows (at most 1 ms apart) spanning 4 ms
//    or more count, not a buzzy tone's pulses landing elsewhere in its period.
// Clicks within 5 ms of each other, and runs of gap fill within 10 ms, count
// once. The first and last 100 ms of the render are not judged.
// A click more than 6 dB under the render's high band of the next 8 ms is
// also an onset's attack smeared early (pre-echo), which the onset masks; the
// clicks that are not (`loudClicks`) are the ones heard on their own.
struct HighBandFaults {
    int clicks = 0, loudClicks = 0, gapFills = 0;
    std::vector<double> clickTimes, loudClickTimes, gapFillTimes;  // render seconds, where each begins
    double minutes = 0;                                           // render minutes judged
};
HighBandFaults highBandFaults(const float* inputStereo, long inputFrames, const float* renderStereo, long renderFrames,
                              int rate, double tempo);

// Holes: where a render falls far under its input. Both are read as the
// RMS of both channels over 10-ms windows every 2.5 ms. The render's constant
// offset (its delay, the shift within +-50 ms whose level envelope follows the
// input's best) is taken off first; then each render window is set against
// the input's quietest window within +-10 ms of its place (input time =
// render time x tempo), so a decay or a gate's dip followed a little early or
// late is no hole. A window is under when it is 8 dB or more below that, and
// is judged only where that input level is within 35 dB of the input's
// loudest window. A hole is a run of 5 or more windows under (12.5 ms). The
// first and last 100 ms of the render are not judged.
struct Holes {
    int holes = 0;
    std::vector<double> times;     // render seconds, the centre of each hole's first window
    std::vector<double> depthsDb;  // how far each falls under the input at its deepest
    std::vector<double> lengthsMs; // how long each lasts (its windows x 2.5 ms)
    double offset = 0;             // the render's constant offset found, seconds (positive: late)
    double minutes = 0;            // render minutes judged
};
Holes findHoles(const float* inputStereo, long inputFrames, const float* renderStereo, long renderFrames, int rate,
                double tempo);

// The strongest spectral peak of a steady-tone render that is none of the
// material's tones, in dB under its strongest tone (averaged spectra of
// 16384-frame Blackman-Harris windows; 25 Hz either side of each tone and
// everything under 30 Hz belong to the tones).
double spuriousPeakDb(const float* interleavedStereo, long frames, const Material& m);

}  // namespace velmora::test
