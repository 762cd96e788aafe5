#pragma once
// A synth's bright band (noise above 1.5 kHz) gated every `period` seconds,
// open for `open` of each with 1-ms edges, over a mid band (notes from
// 500 Hz to 1.3 kHz, 0.016 each) and a bass at 82 Hz that play on:
// interleaved stereo, both channels alike. A gate closing only the bright
// band leaves gaps that the whole sound's level does not show.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace velmora::test {

inline std::vector<float> brightGate(int rate, double seconds, double period, double open, double brightLevel, double bassLevel) {
    constexpr double kTwoPi = 2 * std::numbers::pi;
    std::vector<float> x(2 * size_t(seconds * rate));
    uint32_t state = 0x2545f491u;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;  // a second-order high-pass at 1.5 kHz on the noise
    const double w = kTwoPi * 1500 / rate, alpha = std::sin(w) / std::sqrt(2.0), c = std::cos(w);
    const double a0 = 1 + alpha, b0 = (1 + c) / 2 / a0, a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
    for (size_t i = 0; i < x.size() / 2; ++i) {
        const double t = double(i) / rate, into = std::fmod(t, period);
        const double gate = std::clamp(std::min(into, open - into) / 0.001, 0.0, 1.0);
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        const double noise = double(state) / 2147483648.0 - 1.0;
        const double bright = b0 * noise - 2 * b0 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = noise, y2 = y1, y1 = bright;
        double under = bassLevel * std::sin(kTwoPi * 82.4 * t);
        for (const double f : {523.0, 784.0, 1046.0, 1318.0}) under += 0.016 * std::sin(kTwoPi * f * t);
        x[2 * i] = x[2 * i + 1] = float(brightLevel * gate * bright + under);
    }
    return x;
}

}  // namespace velmora::test
