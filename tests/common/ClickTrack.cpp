/*
 * Builds the click track as interleaved stereo, a three-tone pad with a click added on each beat,
 * and measures a render of it: measureBeat finds onsets by threshold, pairs each beat's due time
 * with the nearest onset, and counts beats missing and onsets left over.
 */
#include "common/ClickTrack.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora::test {

std::vector<float> clickTrack(const ClickTrackSpec& spec) {
    const long frames = long(spec.seconds * spec.sampleRate);
    std::vector<float> s(size_t(frames) * 2);
    const double beat = 60.0 / spec.bpm;
    for (long i = 0; i < frames; ++i) {
        const double t = double(i) / spec.sampleRate;
        const double pad = std::sin(2 * std::numbers::pi * 110 * t) + 0.7 * std::sin(2 * std::numbers::pi * 164.8 * t) +
                           0.5 * std::sin(2 * std::numbers::pi * 277.2 * t);
        // The pad's weights sum to 2.2, so the division keeps its peak within padLevel.
        s[size_t(2 * i)] = s[size_t(2 * i + 1)] = float(spec.padLevel * pad / 2.2);
    }
    // With the defaults, 4 ms at 44100 Hz gives 176 frames (176.4 truncated), and beats fall every
    // 60 / 127.3 ≈ 0.471 s.
    const long clickFrames = long(spec.clickMs * spec.sampleRate / 1000);
    for (int n = 0;; ++n) {
        const long at = std::lround((spec.firstClick + n * beat) * spec.sampleRate);
        // Clicks stop at the first one that would not fit whole before the end.
        if (at + clickFrames >= frames) break;
        for (long k = 0; k < clickFrames; ++k) {
            // Full level from its first sample, so the onset is exact whatever
            // filter the render passes it through; tones an MP3 keeps whole.
            const double t = double(k) / spec.sampleRate;
            const float v = float(spec.clickLevel * (0.6 * std::cos(2 * std::numbers::pi * 1000 * t) +
                                                     0.4 * std::cos(2 * std::numbers::pi * 2500 * t)));
            s[size_t(2 * (at + k))] += v;
            s[size_t(2 * (at + k) + 1)] += v;
        }
    }
    return s;
}

BeatMeasure measureBeat(const float* s, long frames, int rate, const ClickTrackSpec& spec, double speed) {
    const float threshold = spec.clickLevel / 3;
    const double beatOut = 60.0 / spec.bpm / speed;  // seconds between clicks in the render
    // At speed 1 with the defaults, beatOut ≈ 0.471 s, so quiet is 6928 frames at 44100 Hz.
    const long quiet = long(beatOut * rate / 3);      // a new click only after this much below the threshold
    std::vector<double> onsets;                       // seconds into the render
    // Starts far enough back that the first loud sample always counts as an onset.
    long lastLoud = -quiet - 1;
    for (long i = 0; i < frames; ++i) {
        const float a = std::max(std::fabs(s[2 * i]), std::fabs(s[2 * i + 1]));
        if (a < threshold) continue;
        if (i - lastLoud > quiet) onsets.push_back(double(i) / rate);
        // Moved on every loud sample, so a click's later peaks extend the quiet wait instead of
        // starting new onsets.
        lastLoud = i;
    }
    BeatMeasure m;
    const double from = 0.5, to = double(frames) / rate - 0.5;
    std::vector<bool> used(onsets.size(), false);
    for (int n = 0;; ++n) {
        const double due = (spec.firstClick + n * 60.0 / spec.bpm) / speed;
        if (due > to) break;
        // Beats before the first half-second are not counted, but n still advances.
        if (due < from) continue;
        ++m.expected;
        int best = -1;
        for (size_t k = 0; k < onsets.size(); ++k)
            if (std::fabs(onsets[k] - due) < beatOut / 4 && (best < 0 || std::fabs(onsets[k] - due) < std::fabs(onsets[size_t(best)] - due)))
                best = int(k);
        if (best < 0) {
            ++m.missing;
            continue;
        }
        used[size_t(best)] = true;
        m.worstMs = std::max(m.worstMs, 1000 * std::fabs(onsets[size_t(best)] - due));
    }
    for (size_t k = 0; k < onsets.size(); ++k)
        if (!used[k] && onsets[k] >= from && onsets[k] <= to) ++m.extra;
    return m;
}

}  // namespace velmora::test
