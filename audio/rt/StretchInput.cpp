/*
 * Holds a sliding window of the track's interleaved stereo frames and their mono mix, with frame
 * m_base at index zero. pull appends a block at the end, dropBefore shifts both buffers down to a
 * new base, and read copies frames out, interpolating between them with a normalised
 * Kaiser-windowed sinc when a fraction is given.
 */
#include "audio/rt/StretchInput.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <numbers>

#include "audio/rt/KaiserWindow.h"

namespace velmora::rt {

namespace {
using v8sf = float __attribute__((vector_size(32)));
}

void StretchInput::dropBefore(int64_t keep) {
    // Clamping keeps drop and held non-negative, and both arrays shift together so they stay
    // aligned to m_base.
    keep = std::clamp(keep, m_base, m_end);
    const size_t drop = size_t(keep - m_base), held = size_t(m_end - keep);
    std::memmove(m_in, m_in + 2 * drop, sizeof(float) * 2 * held);
    std::memmove(m_mono, m_mono + drop, sizeof(float) * held);
    m_base = keep;
}

void StretchInput::pull(FrameSource& src) {
    // Writes past the last frame held without a bounds check, so callers check hasRoom first.
    float* dst = m_in + 2 * (m_end - m_base);
    src.pull(dst, kPull);
    float* mono = m_mono + (m_end - m_base);
    for (int i = 0; i < kPull; ++i) mono[i] = 0.5f * (dst[2 * i] + dst[2 * i + 1]);
    m_end += kPull;
}

// A plain copy on a whole frame, else a Kaiser-windowed sinc of m_taps taps
// centred between the frames (its coefficients made once per call: the
// fraction holds for a whole segment).
void StretchInput::read(int64_t frame, float fraction, int frames, float* dst) const {
    if (m_taps == 0 || fraction == 0) {
        std::memcpy(dst, at(frame), sizeof(float) * 2 * size_t(frames));
        return;
    }
    const int half = m_taps / 2;
    // The taps cover frame-(half-1) to frame+half; with 8 taps, that is frame-3 to frame+4.
    assert(frame - (half - 1) >= m_base && frame + frames + half <= m_end);
    float h[kMaxFractionTaps];
    double sum = 0;
    const double beta = m_beta, i0Beta = besselI0(beta);
    for (int j = 0; j < m_taps; ++j) {
        // This is the tap's distance from the read point: with 8 taps, fraction 0.25 and j=3, d is
        // -0.25.
        const double d = j - (half - 1) - double(fraction);
        const double r = d / half;
        const double window = r * r >= 1 ? 0 : besselI0(beta * std::sqrt(1 - r * r)) / i0Beta;
        const double x = std::numbers::pi * d;
        const double v = (std::fabs(x) < 1e-12 ? 1.0 : std::sin(x) / x) * window;
        h[j] = float(v);
        sum += v;
    }
    // Dividing by the sum gives the filter a gain of one on a steady signal.
    for (int j = 0; j < m_taps; ++j) h[j] = float(h[j] / sum);
    const float* x = at(frame - (half - 1));
    int i = 0;
    // Four frames at a time: eight interleaved samples against each tap.
    for (; i + 4 <= frames; i += 4) {
        v8sf acc = {};
        for (int j = 0; j < m_taps; ++j) {
            v8sf v;
            // Eight floats from frame i+j are four stereo frames, each scaled by tap h[j].
            __builtin_memcpy(&v, x + 2 * (i + j), sizeof v);
            acc += h[j] * v;
        }
        __builtin_memcpy(dst + 2 * i, &acc, sizeof acc);
    }
    // This loop handles the frames left over when `frames` is not a multiple of four.
    for (; i < frames; ++i) {
        float l = 0, r = 0;
        for (int j = 0; j < m_taps; ++j) l += h[j] * x[2 * (i + j)], r += h[j] * x[2 * (i + j) + 1];
        dst[2 * i] = l, dst[2 * i + 1] = r;
    }
}

}  // namespace velmora::rt
