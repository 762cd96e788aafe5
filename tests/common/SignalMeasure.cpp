/*
 * Measures interleaved stereo float buffers: the two frequency estimates read only the left
 * channel (even indices) for upward zero crossings, while rms and peak cover both channels'
 * samples.
 */
#include "common/SignalMeasure.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmora::test {

double measureFrequency(const float* s, long frames, int sampleRate) {
    long first = -1, last = -1, count = 0;
    for (long i = 1; i < frames; ++i) {
        if (s[2 * (i - 1)] < 0 && s[2 * i] >= 0) {
            if (first < 0) first = i;
            last = i;
            ++count;
        }
    }
    // Fewer than two crossings leave no whole cycle; crossings at frames 10, 110 and 210 at 44100
    // Hz give 2 × 44100 / 200 = 441 Hz.
    if (count < 2) return 0;
    return double(count - 1) * sampleRate / double(last - first);
}

double medianCycleFrequency(const float* s, long frames, int sampleRate) {
    // Each upward zero crossing is placed between its two samples, so one
    // cycle's length is not rounded to whole samples.
    std::vector<double> cycles;
    double previous = -1;
    for (long i = 1; i < frames; ++i) {
        const float a = s[2 * (i - 1)], b = s[2 * i];
        if (a < 0 && b >= 0) {
            // Linear interpolation between the two samples: a = -0.5 before frame 5 and b = 0.5 at
            // frame 5 put the crossing at 4.5.
            const double at = double(i - 1) + double(-a) / double(b - a);
            if (previous >= 0) cycles.push_back(at - previous);
            previous = at;
        }
    }
    if (cycles.size() < 3) return 0;
    // Only the middle element is put in place; with an even count the upper of the two middle
    // lengths is used.
    std::nth_element(cycles.begin(), cycles.begin() + long(cycles.size() / 2), cycles.end());
    return double(sampleRate) / cycles[cycles.size() / 2];
}

double rms(const float* s, long frames) {
    double sum = 0;
    for (long i = 0; i < 2 * frames; ++i) sum += double(s[i]) * s[i];
    return frames > 0 ? std::sqrt(sum / double(2 * frames)) : 0;
}

float peak(const float* s, long frames) {
    float p = 0;
    for (long i = 0; i < 2 * frames; ++i) p = std::max(p, std::fabs(s[i]));
    return p;
}

}  // namespace velmora::test
