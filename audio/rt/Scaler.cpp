#include "audio/rt/Scaler.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iterator>
#include <cstring>
#include <numbers>
#include <vector>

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

// The modified Bessel function I0 by its power series (quick to converge for
// the window's arguments, and far cheaper than the general library function).
double besselI0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 60 && term > 1e-17 * sum; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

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
#include "audio/rt/ScalerKernel.inc"
}
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC target("avx2,fma")
namespace fma {
#include "audio/rt/ScalerKernel.inc"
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

StretchScaler::StretchScaler() : StretchScaler(Tuning{}) {}

StretchScaler::StretchScaler(const Tuning& tuning) : m_tuning(tuning) {
    m_stretched.owner = this;
    configure(1.0, 1.0);
    reset();
}

void StretchScaler::configure(double fileToMixRatio, double speed) {
    m_tempo = std::clamp(speed, 0.1, 2.0);
    m_resampling = std::fabs(fileToMixRatio - 1.0) > 1e-9;
    m_resample.configure(fileToMixRatio, 1.0);
    const int rate = std::clamp(int(std::lround(fileToMixRatio * m_mixRate)), 8000, kMaxFileRate);
    auto frames = [rate](double ms) { return std::max(1, int(std::lround(ms * rate / 1000))); };
    m_segment = std::max(frames(m_tuning.segmentMs), 64);
    m_seek = frames(m_tuning.seekMs);
    m_overlap = std::min(frames(m_tuning.overlapMs) / 8 * 8 + 8, m_segment / 2);
    m_lead = frames(m_tuning.onsetLeadMs);
    m_fade = std::min(frames(m_tuning.onsetFadeMs), m_lead);
    m_gap = frames(m_tuning.onsetGapMs);
    // How far past the tempo's place the input must be known: the furthest a
    // segment and the cross-fade after it can reach, and where an onset due
    // within the next segment and a half lies, plus a block of the finder.
    const double ahead = 1.5 * m_segment * std::max(1.0, m_tempo);
    m_reach = int(ahead) + m_seek + 2 * m_overlap + m_lead + (kConfirmBlocks + 2) * kBlock;
}

void StretchScaler::reset(double fraction) {
    m_resample.reset(fraction);
    m_inBase = m_inEnd = 0;
    m_ideal = 0;
    m_next = -1;
    m_lastOnset = m_lastFound = INT64_MIN / 2;
    m_candidate = -1;
    m_blocksDone = 0;
    std::fill(std::begin(m_energies), std::end(m_energies), 0.0f);
    m_energySum = 0;
    m_onsetFirst = m_onsetCount = 0;
    m_outFirst = m_outCount = 0;
}

void StretchScaler::render(FrameSource& src, float* out, int frames) {
    if (!m_resampling) {
        stretch(src, out, frames);
        return;
    }
    m_stretched.src = &src;
    m_resample.render(m_stretched, out, frames);
}

void StretchScaler::stretch(FrameSource& src, float* out, int frames) {
    while (frames > 0) {
        if (m_outCount == 0) makeSegment(src);
        const int n = std::min(frames, m_outCount);
        std::memcpy(out, m_out + 2 * m_outFirst, sizeof(float) * 2 * size_t(n));
        m_outFirst += n;
        m_outCount -= n;
        if (m_outCount == 0) m_outFirst = 0;
        out += 2 * n;
        frames -= n;
    }
}

// Pulls input until frame `until` is held, keeping only what segments can
// still start from.
void StretchScaler::fill(FrameSource& src, int64_t until) {
    while (m_inEnd < until) {
        if (m_inEnd + kPull - m_inBase > kInCapacity) {
            const int64_t from = m_next >= 0 ? std::min<int64_t>(m_next, int64_t(m_ideal)) : int64_t(m_ideal);
            // The earliest a segment can start: a search pushed back by an
            // onset ahead (a segment and a half, a cross-fade and the search).
            const int64_t keep = std::clamp<int64_t>(from - 2 * m_segment - m_seek - 2 * m_overlap, m_inBase, m_inEnd);
            const size_t drop = size_t(keep - m_inBase), held = size_t(m_inEnd - keep);
            std::memmove(m_in, m_in + 2 * drop, sizeof(float) * 2 * held);
            std::memmove(m_mono, m_mono + drop, sizeof(float) * held);
            m_inBase = keep;
            if (m_inEnd + kPull - m_inBase > kInCapacity) return;  // cannot happen: the capacity holds twice the span
        }
        float* dst = m_in + 2 * (m_inEnd - m_inBase);
        src.pull(dst, kPull);
        float* mono = m_mono + (m_inEnd - m_inBase);
        for (int i = 0; i < kPull; ++i) mono[i] = 0.5f * (dst[2 * i] + dst[2 * i + 1]);
        m_inEnd += kPull;
        findOnsets();
    }
}

// Examines each new block: an onset is a block whose energy rises well above
// the mean of the blocks before it. An encoded file smears a hit's first
// moments a little ahead of it (pre-echo) at a much lower level, so the rise
// is only a candidate: the onset is placed where the blocks after it first
// come near their loudest (placeOnset).
void StretchScaler::findOnsets() {
    constexpr float kFloor = 1e-6f * kBlock;  // quiet passages have no onsets
    for (; (m_blocksDone + 1) * kBlock <= m_inEnd; ++m_blocksDone) {
        const int64_t start = m_blocksDone * kBlock;
        const float* x = monoAt(start);
        // The energy of the change from sample to sample: a hit's attack
        // stands out of it, while low tones (a bass line, a pad whose notes
        // beat against each other) barely count.
        float e = 0;
        float before = start > m_inBase ? x[-1] : x[0];
        for (int k = 0; k < kBlock; ++k) {
            const float d = x[k] - before;
            before = x[k];
            e += d * d;
        }
        if (m_candidate >= 0) {
            m_candidateEnergy[m_blocksDone - m_candidate] = e;
            if (m_blocksDone - m_candidate == kConfirmBlocks - 1) placeOnset();
        } else {
            const float mean = m_energySum / kHistoryBlocks;
            if (m_blocksDone >= kHistoryBlocks && e > float(m_tuning.onsetRise) * mean && e > kFloor &&
                start - m_lastFound >= m_gap) {
                m_candidate = m_blocksDone;
                m_candidateEnergy[0] = e;
            }
        }
        float& slot = m_energies[m_blocksDone % kHistoryBlocks];
        m_energySum = std::max(0.0f, m_energySum + e - slot);
        slot = e;
    }
}

// The candidate's onset: the first of its blocks with a quarter of their
// loudest energy, and in it the first sample that changes by nearly as much as
// its largest change.
void StretchScaler::placeOnset() {
    const float loudest = *std::max_element(std::begin(m_candidateEnergy), std::end(m_candidateEnergy));
    int b = 0;
    while (m_candidateEnergy[b] < 0.25f * loudest) ++b;
    const int64_t start = (m_candidate + b) * kBlock;
    m_candidate = -1;
    const float* x = monoAt(start);
    const bool first = start <= m_inBase;
    float peak = 0;
    for (int k = 0; k < kBlock; ++k) peak = std::max(peak, std::fabs(x[k] - (k > 0 || !first ? x[k - 1] : x[k])));
    int k = 0;
    while (k < kBlock - 1 && std::fabs(x[k] - (k > 0 || !first ? x[k - 1] : x[k])) < 0.3f * peak) ++k;
    m_lastFound = start + k;
    if (m_onsetCount == kOnsets) m_onsetFirst = (m_onsetFirst + 1) % kOnsets, --m_onsetCount;
    m_onsets[(m_onsetFirst + m_onsetCount) % kOnsets] = m_lastFound;
    ++m_onsetCount;
}

// The segment start in [lo, hi] whose first `length` frames best match how the
// last segment would go on: normalised cross-correlation of the mono mix, on a
// coarse grid first and then around the best.
int64_t StretchScaler::search(int64_t lo, int64_t hi, int length) const {
    assert(lo >= m_inBase && hi + length <= m_inEnd && m_next >= m_inBase && m_next + length <= m_inEnd);
    const float* ref = monoAt(m_next);
    const int vectors = length / 8;
    auto score = [&](int64_t p) {
        const float* x = monoAt(p);
        v8sf dot = {}, norm = {};
        for (int v = 0; v < vectors; ++v) {
            v8sf a, b;
            __builtin_memcpy(&a, ref + 8 * v, sizeof a);
            __builtin_memcpy(&b, x + 8 * v, sizeof b);
            dot += a * b;
            norm += b * b;
        }
        float d = 0, n = 0;
        for (int k = 0; k < 8; ++k) d += dot[k], n += norm[k];
        return d / std::sqrt(n + 1e-9f);
    };
    constexpr int kCoarse = 4;
    int64_t best = lo;
    float bestScore = -1e30f;
    // The plain continuation first: a noisy passage's match is one frame
    // wide, which the coarse grid can miss, and at 0 % it is the exact one.
    if (m_next >= lo && m_next <= hi) best = m_next, bestScore = score(m_next);
    for (int64_t p = lo; p <= hi; p += kCoarse) {
        const float sc = score(p);
        if (sc > bestScore) bestScore = sc, best = p;
    }
    const int64_t centre = best;
    for (int64_t p = std::max(lo, centre - kCoarse + 1); p <= std::min(hi, centre + kCoarse - 1); ++p) {
        if (p == centre) continue;
        const float sc = score(p);
        if (sc > bestScore) bestScore = sc, best = p;
    }
    return best;
}

// Lays down the next segment: where it starts in the track, how long it plays
// and how it fades in from the last one.
void StretchScaler::makeSegment(FrameSource& src) {
    const double ideal = m_ideal;
    fill(src, int64_t(ideal) + m_reach);
    // Output frames until a segment at onset `t` is due: it starts m_lead
    // frames before the onset, so that the onset itself lands on its time.
    auto due = [&](int64_t t) { return (double(t) - ideal) / m_tempo - m_lead; };
    const double now = std::max(m_lead, m_fade + 1);
    auto dropStale = [&] {
        while (m_onsetCount > 0) {
            const int64_t t = m_onsets[m_onsetFirst];
            if (t - m_lastOnset >= m_gap && due(t) >= -now) break;  // kept: still to come
            m_onsetFirst = (m_onsetFirst + 1) % kOnsets, --m_onsetCount;
        }
    };
    dropStale();
    bool atOnset = false;
    int64_t onset = 0;
    if (m_onsetCount > 0 && due(m_onsets[m_onsetFirst]) < now) {
        atOnset = true;
        onset = m_onsets[m_onsetFirst];
        m_lastOnset = onset;
        dropStale();
    }
    const int64_t nextOnset = m_onsetCount > 0 ? m_onsets[m_onsetFirst] : -1;

    int hop = m_segment;
    bool nextAtOnset = false;
    if (nextOnset >= 0 && due(nextOnset) <= 1.5 * m_segment) {
        hop = std::max(int(std::lround(due(nextOnset))), int(now));
        nextAtOnset = true;
    }
    // What the last segment plays on with while the next fades in must not
    // reach the next onset either.
    const int nextFade = nextAtOnset ? m_fade : m_overlap;
    int64_t p;
    int fadeIn;
    if (m_next < 0 || atOnset) {
        p = atOnset ? onset - m_lead : int64_t(ideal);
        fadeIn = m_next < 0 ? 0 : m_fade;
    } else {
        const int64_t centre = std::llround(ideal);
        int64_t lo = centre - m_seek, hi = centre + m_seek;
        if (nextOnset >= 0) hi = std::min(hi, nextOnset - hop - nextFade);
        // Past an onset's first moments, so no part of it is heard twice.
        lo = std::max(lo, m_lastOnset + m_lead + m_overlap);
        if (hi < lo) lo = hi - m_seek;  // the onset ahead comes first
        lo = std::max(lo, m_inBase);
        hi = std::max(hi, lo);
        fill(src, hi + m_overlap + 1);
        p = search(lo, hi, m_overlap);
        fadeIn = m_overlap;
    }
    p = std::max(p, m_inBase);
    if (nextOnset >= 0) hop = int(std::min<int64_t>(hop, nextOnset - nextFade - p));
    hop = std::max(hop, fadeIn + 1);
    fill(src, p + hop + m_overlap + 1);
    hop = int(std::clamp<int64_t>(m_inEnd - m_overlap - 1 - p, 1, hop));  // never past what is held

    if (m_outFirst + m_outCount + hop > kOutCapacity) {
        std::memmove(m_out, m_out + 2 * m_outFirst, sizeof(float) * 2 * size_t(m_outCount));
        m_outFirst = 0;
    }
    // Every frame read below is held (checked in debug builds).
    assert(p >= m_inBase && p + hop <= m_inEnd && m_outFirst + m_outCount + hop <= kOutCapacity);
    assert(fadeIn == 0 || (m_next >= m_inBase && m_next + fadeIn <= m_inEnd));
    float* o = m_out + 2 * (m_outFirst + m_outCount);
    const float* seg = at(p);
    if (fadeIn > 0) {
        const float* last = at(m_next);
        const float step = 1.0f / float(fadeIn);
        for (int i = 0; i < fadeIn; ++i) {
            const float w = (float(i) + 0.5f) * step;
            o[2 * i] = last[2 * i] + (seg[2 * i] - last[2 * i]) * w;
            o[2 * i + 1] = last[2 * i + 1] + (seg[2 * i + 1] - last[2 * i + 1]) * w;
        }
    }
    std::memcpy(o + 2 * fadeIn, seg + 2 * fadeIn, sizeof(float) * 2 * size_t(hop - fadeIn));
    m_outCount += hop;
    m_next = p + hop;
    m_ideal += m_tempo * hop;
}

}  // namespace velmora::rt
