#include "audio/rt/ResampleScaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numbers>
#include <vector>

#include "audio/rt/KaiserWindow.h"

namespace velmora::rt {

namespace {

// Steps (input frames per output frame) the filter tables are made for; a step
// uses the first table made for at least its size, so its cutoff is never too
// high. The last one covers +100 % speed on a 48 kHz file, the largest step.
constexpr double kTableSteps[] = {1.0, 1.02, 1.04, 1.06, 1.08, 1.1, 1.15, 1.2, 1.3, 1.4, 1.5, 1.65, 1.8, 2.0, 2.2};
constexpr int kTableCount = int(std::size(kTableSteps));
constexpr int kTableFloats = (ResampleScaler::kPhases + 1) * ResampleScaler::kTaps;
constexpr double kKaiserBeta = 8.0;  // about 80 dB of stop-band attenuation
// Width of the transition band for 48 taps at that attenuation, as a fraction
// of the input rate; the stop band starts at the output's Nyquist frequency.
constexpr double kTransition = (80.0 - 7.95) / (14.36 * ResampleScaler::kTaps);

std::vector<float> makeTables() {
    std::vector<float> t(size_t(kTableCount) * kTableFloats);
    const double i0Beta = besselI0(kKaiserBeta);
    for (int k = 0; k < kTableCount; ++k) {
        const double cutoff = 0.5 / kTableSteps[k] - kTransition / 2;  // cycles per input frame
        for (int q = 0; q <= ResampleScaler::kPhases; ++q) {
            const double phase = double(q) / ResampleScaler::kPhases;
            double h[ResampleScaler::kTaps];
            double sum = 0;
            for (int j = 0; j < ResampleScaler::kTaps; ++j) {
                // Distance of tap j from the read position, in input frames.
                const double d = j - (ResampleScaler::kHalf - 1) - phase;
                const double r = d / ResampleScaler::kHalf;
                const double window = r * r >= 1 ? 0 : besselI0(kKaiserBeta * std::sqrt(1 - r * r)) / i0Beta;
                const double x = 2 * cutoff * d;
                const double sinc = std::fabs(x) < 1e-12 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
                h[j] = 2 * cutoff * sinc * window;
                sum += h[j];
            }
            float* row = t.data() + size_t(k) * kTableFloats + size_t(q) * ResampleScaler::kTaps;
            for (int j = 0; j < ResampleScaler::kTaps; ++j) row[j] = float(h[j] / sum);  // unity gain
        }
    }
    return t;
}

const std::vector<float>& tables() {
    static const std::vector<float> t = makeTables();
    return t;
}

using v8sf = float __attribute__((vector_size(32)));
namespace baseline {
#include "audio/rt/ResampleKernel.inc"
}
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC target("avx2,fma")
namespace fma {
#include "audio/rt/ResampleKernel.inc"
}
#pragma GCC pop_options
bool cpuHasFma() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
const auto kRenderFrames = cpuHasFma() ? &fma::renderFrames : &baseline::renderFrames;
#else
const auto kRenderFrames = &baseline::renderFrames;
#endif

}  // namespace

ResampleScaler::ResampleScaler() : m_table(tables().data()) { reset(); }

void ResampleScaler::reset(double fraction) {
    // The source starts history() frames early, so the taps that look back
    // read the track itself, not silence: no click when a glide passes 0 %.
    m_end = 0;
    m_t = kHalf - 1 + std::clamp(fraction, 0.0, 1.0);
}

void ResampleScaler::configure(double fileToMixRatio, double speed) {
    m_step = fileToMixRatio * speed;
    int k = 0;
    while (k < kTableCount - 1 && kTableSteps[k] < m_step - 1e-9) ++k;
    m_table = tables().data() + size_t(k) * kTableFloats;
}

// Moves the frames still needed (from `first` on) to the front when the buffer
// is full, then appends the next input block.
void ResampleScaler::refill(FrameSource& src, int first) {
    if (m_end + kPullFrames > kCapacity) {
        std::memmove(m_left, m_left + first, sizeof(float) * size_t(m_end - first));
        std::memmove(m_right, m_right + first, sizeof(float) * size_t(m_end - first));
        m_end -= first;
        m_t -= first;
    }
    src.pull(m_pull, kPullFrames);
    for (int i = 0; i < kPullFrames; ++i) m_left[m_end + i] = m_pull[2 * i], m_right[m_end + i] = m_pull[2 * i + 1];
    m_end += kPullFrames;
}

void ResampleScaler::render(FrameSource& src, float* out, int frames) {
    while (frames > 0) {
        // Frames whose every tap is already in the buffer: the last read
        // position of the run must stay kHalf frames short of its end.
        const double room = double(m_end - kHalf) - m_t;
        int n = room < 0 ? 0 : std::min(frames, int(room / m_step));
        while (n > 0 && int(m_t + (n - 1) * m_step) + kHalf >= m_end) --n;  // rounding at the edge
        if (n == 0) {
            refill(src, int(m_t) - (kHalf - 1));
            continue;
        }
        m_t = kRenderFrames(m_left, m_right, m_table, m_t, m_step, n, out);
        out += 2 * n;
        frames -= n;
    }
}

}  // namespace velmora::rt
