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

// The sum of squares of 8 * `vectors` samples.
float sumOfSquares(const float* x, int vectors) {
    v8sf acc = {};
    for (int v = 0; v < vectors; ++v) {
        v8sf a;
        __builtin_memcpy(&a, x + 8 * v, sizeof a);
        acc += a * a;
    }
    float sum = 0;
    for (int k = 0; k < 8; ++k) sum += acc[k];
    return sum;
}

// The normalised cross-correlation of 8 * `vectors` samples of `ref` (whose
// sum of squares is `refNorm`) and `x`.
float correlation(const float* ref, float refNorm, const float* x, int vectors) {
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
    return d / std::sqrt(n * refNorm + 1e-18f);
}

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
    // Within a segment the output runs at the track's pace, so its two ends
    // are off their time by the tempo's change over half a segment: the
    // further the tempo is from the track's, the shorter a tone's segments,
    // or a voice's vibrato is heard off its time. (Noise and drums keep the
    // long ones: each seam in them is a small change of sound.)
    const double change = std::fabs(m_tempo - 1);
    const double toneMs = change * m_tuning.segmentMs > m_tuning.driftMs
                              ? std::max(m_tuning.driftMs / change, std::min(m_tuning.shortestSegmentMs, m_tuning.segmentMs))
                              : m_tuning.segmentMs;
    m_toneSegment = std::min(std::max(frames(toneMs), 64), m_segment);
    m_seek = frames(m_tuning.seekMs);
    m_noiseSeek = std::min(frames(m_tuning.noiseSeekMs), m_seek);
    m_overlap = std::min({frames(m_tuning.overlapMs) / 8 * 8 + 8, m_segment / 2, kMaxFade});
    m_noiseFade = std::min({frames(m_tuning.noiseFadeMs), kMaxFade});
    m_toneFade = m_tuning.toneFadeMs > 0 ? std::min({frames(m_tuning.toneFadeMs), kMaxFade}) : 0;
    m_recover = float(std::pow(10.0, m_tuning.levelRecoverDbPerMs / 20 * 1000 / rate));
    m_taps = std::clamp(int(m_tuning.fractionTaps) / 2 * 2, 0, kMaxFractionTaps);
    m_shortestPeriod = frames(1.0);  // 1 kHz
    m_lead = frames(m_tuning.onsetLeadMs);
    m_fade = std::min(frames(m_tuning.onsetFadeMs), m_lead);
    m_gap = frames(m_tuning.onsetGapMs);
    m_flux.configure(rate);
    m_lowCoef = float(1 - std::exp(-2 * std::numbers::pi * 200 / rate));
    m_midCoef = float(1 - std::exp(-2 * std::numbers::pi * 4000 / rate));
    // How far past the tempo's place the input must be known: the furthest a
    // segment and the cross-fade after it can reach, and where an onset due
    // within the next segment and a half lies, plus a block of the finder.
    const double ahead = 1.5 * m_segment * std::max(1.0, m_tempo);
    m_reach = int(ahead) + m_seek + 2 * m_overlap + m_lead + m_taps + (kConfirmBlocks + 2) * kBlock;
}

void StretchScaler::reset(double fraction) {
    m_resample.reset(fraction);
    m_inBase = m_inEnd = 0;
    m_ideal = 0;
    m_next = -1;
    m_nextFraction = 0;
    m_tonal = false;
    m_carry = m_carryBright = 1;
    m_lastOnset = m_lastFound = INT64_MIN / 2;
    m_candidate = -1;
    m_blocksDone = 0;
    m_flux.reset();
    m_lowState = m_midState = 0;
    for (auto& band : m_energies) std::fill(std::begin(band), std::end(band), 0.0f);
    m_onsetFirst = m_onsetCount = 0;
    m_outFirst = m_outCount = 0;
    m_vocoding = false;
    m_vocodedCount = 0;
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

// Examines each new block, split into a low (below about 200 Hz), a middle
// and a high band (above about 4 kHz): an onset is a block whose energy in a
// band rises well above that band's mean over the blocks just before it. A
// band's own recent past is the measure, so a hi-hat inside a snare's loud
// tail or a soft note over a held chord stands out as well as a hit after
// silence, while steady and slowly gliding tones do not. An encoded file
// smears a hit's first moments a little ahead of it (pre-echo) at a much
// lower level, so the rise is only a candidate: the onset is placed where the
// band first comes near its loudest (placeOnset).
void StretchScaler::findOnsets() {
    constexpr float kFloor = 1e-6f * kBlock;  // quiet passages have no onsets
    const float rise = float(m_tuning.onsetRise);
    for (; (m_blocksDone + 1) * kBlock <= m_inEnd; ++m_blocksDone) {
        const int64_t start = m_blocksDone * kBlock;
        const float* x = monoAt(start);
        float e[kBands] = {};
        // Each band's energy is weighed over a span of blocks that holds a
        // cycle of its lowest tones, so a steady chord or a voice's pulses do
        // not swing, against its mean over the blocks before (a short gap
        // left out). The fourth band, the change from sample to sample over
        // one block against the last 46 ms, sees a sharp attack at once,
        // while low tones barely count in it.
        static constexpr int kSpan[kBands] = {12, 12, 12, 1};
        static constexpr int kGap[kBands] = {2, 2, 2, 0};
        static constexpr int kHistory[kBands] = {16, 16, 16, 63};
        static constexpr float kRiseScale[kBands] = {2, 1, 1, 2};
        for (int band = 0; band < kBands; ++band) assert(kSpan[band] + kGap[band] + kHistory[band] <= kHistoryRing);
        float before = start > m_inBase ? x[-1] : x[0];
        for (int k = 0; k < kBlock; ++k) {
            m_lowState += m_lowCoef * (x[k] - m_lowState);
            m_midState += m_midCoef * (x[k] - m_midState);
            const float low = m_lowState, mid = m_midState - m_lowState, high = x[k] - m_midState, change = x[k] - before;
            before = x[k];
            e[0] += low * low, e[1] += mid * mid, e[2] += high * high, e[3] += change * change;
        }
        const int slot = int(m_blocksDone % kHistoryRing);
        for (int band = 0; band < kBands; ++band) m_energies[band][slot] = e[band];
        // The spectrum every hop, once a whole window is held.
        const int64_t end = start + kBlock;
        if (end % SpectralFlux::kHop == 0 && end - SpectralFlux::kWindow >= m_inBase) {
            const int64_t onset = m_flux.push(monoAt(end - SpectralFlux::kWindow), end);
            if (onset >= 0) queueOnset(placeSpectralOnset(onset), true);
        }
        auto energy = [&](int band, int blocksBack) { return m_energies[band][(slot - blocksBack) & (kHistoryRing - 1)]; };
        if (m_candidate >= 0) {
            m_candidateEnergy[m_blocksDone - m_candidate] = e[m_candidateBand];
            if (m_blocksDone - m_candidate == kConfirmBlocks - 1) placeOnset();
        } else if (m_blocksDone >= kHistoryRing && start - m_lastFound >= m_gap) {
            float now[kBands] = {}, total = 0;
            for (int band = 0; band < kBands; ++band) {
                for (int h = 0; h < kSpan[band]; ++h) now[band] += energy(band, h);
                if (band < 3) total += now[band] / float(kSpan[band]);
            }
            float best = 0;
            for (int band = 0; band < kBands; ++band) {
                float mean = 0;
                for (int h = kSpan[band] + kGap[band]; h < kSpan[band] + kGap[band] + kHistory[band]; ++h) mean += energy(band, h);
                mean *= 1.0f / float(kHistory[band]);
                const float level = now[band] / float(kSpan[band]);
                // A band that holds little of the sound does not count: its
                // energy swings widely from block to block.
                if (level > kFloor && (band == 3 || level > 0.05f * total) && level > kRiseScale[band] * rise * mean) {
                    const float ratio = level / (mean + 1e-12f);
                    if (ratio > best) best = ratio, m_candidateBand = band, m_candidateBackground = mean;
                }
            }
            if (best > 0) {
                // The rise may have begun anywhere in the band's span.
                const int span = kSpan[m_candidateBand];
                m_candidate = m_blocksDone - span + 1;
                for (int h = 0; h < span; ++h) m_candidateEnergy[span - 1 - h] = energy(m_candidateBand, h);
            }
        }
    }
}

// The candidate's onset: the first of its blocks whose band energy comes a
// quarter of the way from the band's recent mean to its loudest, and in it the
// first sample that changes by nearly as much as its largest change.
void StretchScaler::placeOnset() {
    const float loudest = *std::max_element(std::begin(m_candidateEnergy), std::end(m_candidateEnergy));
    const float level = m_candidateBackground + 0.25f * (loudest - m_candidateBackground);
    int b = 0;
    while (m_candidateEnergy[b] < level) ++b;
    const int64_t start = (m_candidate + b) * kBlock;
    m_candidate = -1;
    m_lastFound = sharpestStart(start);
    queueOnset(m_lastFound, false);
}

// In the block from `start`, the first sample that changes by nearly as much
// as the block's largest change: where an attack begins.
int64_t StretchScaler::sharpestStart(int64_t start) const {
    const float* x = monoAt(start);
    const bool first = start <= m_inBase;
    float peak = 0;
    for (int k = 0; k < kBlock; ++k) peak = std::max(peak, std::fabs(x[k] - (k > 0 || !first ? x[k - 1] : x[k])));
    int k = 0;
    while (k < kBlock - 1 && std::fabs(x[k] - (k > 0 || !first ? x[k - 1] : x[k])) < 0.3f * peak) ++k;
    return start + k;
}

// An onset the spectrum found is placed from where its window's spectrum
// changed most, a few milliseconds either way. Where the high band or the
// change from sample to sample clearly rises near it (a hi-hat under a voice
// that hides it from the energy finder), the attack is placed there instead,
// as the energy finder places its own.
int64_t StretchScaler::placeSpectralOnset(int64_t estimate) const {
    constexpr int kBefore = 12, kAfter = 6, kBackground = 8;  // blocks
    const int64_t first = estimate / kBlock - kBefore, last = std::min<int64_t>(estimate / kBlock + kAfter, m_blocksDone);
    if (first - kBackground <= m_blocksDone - kHistoryRing || first * kBlock <= m_inBase) return estimate;
    auto energy = [&](int band, int64_t block) { return m_energies[band][block & (kHistoryRing - 1)]; };
    for (const int band : {3, 2}) {
        float background = 0, loudest = 0;
        for (int64_t b = first - kBackground; b < first; ++b) background += energy(band, b);
        background /= float(kBackground);
        for (int64_t b = first; b <= last; ++b) loudest = std::max(loudest, energy(band, b));
        if (loudest < 4 * background || loudest < 1e-6f * kBlock) continue;
        const float level = background + 0.25f * (loudest - background);
        int64_t b = first;
        while (energy(band, b) < level) ++b;
        return sharpestStart(b * kBlock);
    }
    return estimate;
}

// Adds an onset to those still to come, in order. One found by the spectrum
// near one found by a band's energy is the same onset: the energy places it
// more exactly, so it is kept (or takes the other's place).
void StretchScaler::queueOnset(int64_t onset, bool soft) {
    for (int i = 0; i < m_onsetCount; ++i) {
        const int at = (m_onsetFirst + i) % kOnsets;
        if (std::llabs(m_onsets[at] - onset) >= m_gap) continue;
        if (!soft && m_onsetSoft[at]) m_onsets[at] = onset, m_onsetSoft[at] = false;
        return;
    }
    if (soft) {
        if (std::llabs(onset - m_lastFound) < m_gap) return;
        // A band's rise still being placed may be this onset.
        if (m_candidate >= 0 && std::llabs(onset - m_candidate * kBlock) < m_gap + kConfirmBlocks * kBlock) return;
    }
    if (m_onsetCount == kOnsets) m_onsetFirst = (m_onsetFirst + 1) % kOnsets, --m_onsetCount;
    int i = m_onsetCount;
    for (; i > 0 && m_onsets[(m_onsetFirst + i - 1) % kOnsets] > onset; --i) {
        const int from = (m_onsetFirst + i - 1) % kOnsets, to = (m_onsetFirst + i) % kOnsets;
        m_onsets[to] = m_onsets[from], m_onsetSoft[to] = m_onsetSoft[from];
    }
    const int at = (m_onsetFirst + i) % kOnsets;
    m_onsets[at] = onset, m_onsetSoft[at] = soft;
    ++m_onsetCount;
}

// The segment start in [lo, hi] whose first `length` frames best match how
// the last segment would go on (normalised cross-correlation of the mono mix),
// less a little for each frame away from `centre`, the tempo's place: of the
// near-equal matches a tone offers, one period apart, the nearest wins, so the
// output never drifts off its time. A coarse grid first, then around the best,
// then the fraction of a frame where the correlation peaks (a parabola through
// the best frame and its neighbours): a tone's period is rarely a whole number
// of frames, and a seam half a frame out of phase is heard as a faint buzz.
// Answers the start, with the fraction, in input frames.
double StretchScaler::search(int64_t lo, int64_t hi, int length, int64_t centre) const {
    assert(lo >= m_inBase && hi + length <= m_inEnd && m_next >= m_inBase && m_next + length <= m_inEnd);
    const float* ref = monoAt(m_next);
    const int vectors = length / 8;
    const float rn = sumOfSquares(ref, vectors);
    const float perFrame = float(m_tuning.seekPenalty) / float(std::max(1, m_seek));
    auto similarity = [&](int64_t p) { return correlation(ref, rn, monoAt(p), vectors); };
    auto score = [&](int64_t p) { return similarity(p) - perFrame * float(std::llabs(p - centre)); };
    constexpr int kCoarse = 4;
    int64_t best = lo;
    float bestScore = -1e30f;
    // The plain continuation too: a noisy passage's match is one frame wide,
    // which the coarse grid can miss, and at 0 % it is the exact one.
    if (m_next >= lo && m_next <= hi) best = m_next, bestScore = score(m_next);
    for (int64_t p = lo; p <= hi; p += kCoarse) {
        const float sc = score(p);
        if (sc > bestScore) bestScore = sc, best = p;
    }
    const int64_t around = best;
    for (int64_t p = std::max(lo, around - kCoarse + 1); p <= std::min(hi, around + kCoarse - 1); ++p) {
        if (p == around) continue;
        const float sc = score(p);
        if (sc > bestScore) bestScore = sc, best = p;
    }
    // The plain continuation is the exact match: nothing to refine.
    double shift = 0;
    if (m_taps > 0 && best != m_next && best - 1 >= m_inBase && best + 1 + length <= m_inEnd) {
        const float a = similarity(best - 1), b = similarity(best), c = similarity(best + 1);
        const float curve = a - 2 * b + c;
        if (curve < 0) shift = std::clamp(0.5 * double(a - c) / double(curve), -0.5, 0.5);
    }
    return double(best) + shift;
}

// The period of the sound going on from the last segment, in frames with a
// fraction: the shortest lag at which it repeats nearly as well as at its best
// within the seek width (a voice's fundamental, not a multiple of it); 0 when
// it does not repeat (noise, a drum).
double StretchScaler::tonePeriod(FrameSource& src) {
    constexpr int kLags = 512;
    const int length = m_overlap, vectors = length / 8;
    const int minLag = m_shortestPeriod, maxLag = std::min(m_seek, minLag + 2 * (kLags - 1));
    fill(src, m_next + maxLag + length + 2);
    if (m_next < m_inBase || m_next + maxLag + length + 2 > m_inEnd || maxLag - minLag < 8) return 0;
    const float* ref = monoAt(m_next);
    const float rn = sumOfSquares(ref, vectors);
    auto similarity = [&](int lag) { return correlation(ref, rn, monoAt(m_next + lag), vectors); };
    // Every second lag first: a period's peak is wider than that.
    float c[kLags];
    const int count = (maxLag - minLag) / 2 + 1;
    float best = -1;
    for (int i = 0; i < count; ++i) c[i] = similarity(minLag + 2 * i), best = std::max(best, c[i]);
    if (best < float(m_tuning.toneLikeness)) return 0;
    int i = 1;
    while (i < count - 1 && !(c[i] >= best - 0.05f && c[i] >= c[i - 1] && c[i] >= c[i + 1])) ++i;
    if (i >= count - 1) return 0;
    int lag = minLag + 2 * i;
    const float before = similarity(lag - 1), after = similarity(lag + 1);
    if (before > c[i] && before >= after) --lag;
    else if (after > c[i]) ++lag;
    const float a = similarity(lag - 1), b = similarity(lag), d = similarity(lag + 1);
    const float curve = a - 2 * b + d;
    return double(lag) + (curve < 0 ? std::clamp(0.5 * double(a - d) / double(curve), -0.5, 0.5) : 0.0);
}

// Writes `frames` interleaved frames of the input from `frame` plus
// `fraction` (0..1) on into `dst`: a plain copy on a whole frame, else a
// Kaiser-windowed sinc of m_taps taps centred between the frames (its
// coefficients made once per call: the fraction holds for a whole segment).
void StretchScaler::read(int64_t frame, float fraction, int frames, float* dst) const {
    if (m_taps == 0 || fraction == 0) {
        std::memcpy(dst, at(frame), sizeof(float) * 2 * size_t(frames));
        return;
    }
    const int half = m_taps / 2;
    assert(frame - (half - 1) >= m_inBase && frame + frames + half <= m_inEnd);
    float h[kMaxFractionTaps];
    double sum = 0;
    const double beta = 6.0, i0Beta = besselI0(beta);
    for (int j = 0; j < m_taps; ++j) {
        const double d = j - (half - 1) - double(fraction);
        const double r = d / half;
        const double window = r * r >= 1 ? 0 : besselI0(beta * std::sqrt(1 - r * r)) / i0Beta;
        const double x = std::numbers::pi * d;
        const double v = (std::fabs(x) < 1e-12 ? 1.0 : std::sin(x) / x) * window;
        h[j] = float(v);
        sum += v;
    }
    for (int j = 0; j < m_taps; ++j) h[j] = float(h[j] / sum);
    const float* x = at(frame - (half - 1));
    int i = 0;
    // Four frames at a time: eight interleaved samples against each tap.
    for (; i + 4 <= frames; i += 4) {
        v8sf acc = {};
        for (int j = 0; j < m_taps; ++j) {
            v8sf v;
            __builtin_memcpy(&v, x + 2 * (i + j), sizeof v);
            acc += h[j] * v;
        }
        __builtin_memcpy(dst + 2 * i, &acc, sizeof acc);
    }
    for (; i < frames; ++i) {
        float l = 0, r = 0;
        for (int j = 0; j < m_taps; ++j) l += h[j] * x[2 * (i + j)], r += h[j] * x[2 * (i + j) + 1];
        dst[2 * i] = l, dst[2 * i + 1] = r;
    }
}

// How alike two runs of interleaved frames are: their normalised
// correlation, 0 for unrelated or opposite ones, 1 for the same waveform.
float StretchScaler::likeness(const float* a, const float* b, int frames) {
    float cross = 0, aa = 0, bb = 0;
    for (int i = 0; i < 2 * frames; ++i) cross += a[i] * b[i], aa += a[i] * a[i], bb += b[i] * b[i];
    return std::clamp(cross / std::sqrt(aa * bb + 1e-30f), 0.0f, 1.0f);
}

// Fades `from` out and `into` (in place) in over `frames` interleaved frames.
// Two matching waveforms add up to the same level under straight ramps, but
// two unrelated ones (noise, a cymbal's wash) dip by 3 dB half way, and the
// return from the dip is heard as a hit: the ramps are raised by how little
// the two are `alike`, so the level holds whatever they are.
void StretchScaler::crossFade(const float* from, float* into, int frames, float alike) const {
    // Near-equal waveforms take straight ramps as they are (the same
    // waveform then comes out unchanged, to the bit).
    if (m_tuning.powerFade == 0 || alike > 0.99f) alike = 1;
    const float step = 1.0f / float(frames);
    for (int i = 0; i < frames; ++i) {
        const float w = (float(i) + 0.5f) * step, v = 1 - w;
        const float gain = alike == 1 ? 1.0f : 1 / std::sqrt(v * v + w * w + 2 * alike * v * w);
        into[2 * i] = gain * (from[2 * i] + (into[2 * i] - from[2 * i]) * w);
        into[2 * i + 1] = gain * (from[2 * i + 1] + (into[2 * i + 1] - from[2 * i + 1]) * w);
    }
}

// A segment taken from further back in a fading sound (a kick's or a
// snare's tail, when slowing down) starts louder than the sound it takes
// over from, and that swell is heard as the hit again. Such a segment starts
// at the level the last one ended at and comes back to its own no faster
// than a fading sound may seem to swell unheard; what is still missing then
// carries into the next segment, so a tail cut again and again fades on
// without rising at any seam. The bright part (above about 4 kHz) is matched
// on its own too, and only it is turned down for it: a hi-hat's wash fades
// faster than the kick's tail or the voice under it, which the whole sound's
// level would hide, and turning the whole down for the wash would duck the
// voice with it. A segment is never made louder than it is, and a steady
// tone, equally loud everywhere, is left as it is.
void StretchScaler::matchLevel(int64_t p, int length, int hop, float* o) {
    if (m_tuning.levelMatch <= 0) return;
    struct Level {
        float whole = 0, bright = 0;
    };
    auto levelAt = [&](int64_t from, int frames) {
        frames = int(std::min<int64_t>(frames, m_inEnd - from));
        const float* x = monoAt(from);
        Level l;
        float low = x[0];
        for (int i = 0; i < frames; ++i) {
            low += m_midCoef * (x[i] - low);
            const float high = x[i] - low;
            l.whole += x[i] * x[i], l.bright += high * high;
        }
        return l;
    };
    const Level was = levelAt(m_next, length), now = levelAt(p, length);
    float whole = heldGain(m_carry * m_carry * was.whole, now.whole);
    float bright = std::min(1.0f, heldGain(m_carry * m_carry * m_carryBright * m_carryBright * was.bright, now.bright) / whole);
    if (whole >= 1 && bright >= 1) {
        m_carry = m_carryBright = 1;
        return;
    }
    turnDown(o, hop, whole, bright, m_recover);
    m_carry = whole, m_carryBright = bright;
}

// The gain that brings a power of `own` down to `wanted`; 1 when it is not
// louder than that by more than 1 / levelMatch.
float StretchScaler::heldGain(float wanted, float own) const {
    const float limit = float(m_tuning.levelMatch);
    return own > 0 && wanted < limit * limit * own ? std::max(0.25f, std::sqrt(wanted / own)) : 1.0f;
}

// Turns `frames` interleaved frames down by `whole`, and their bright part by
// `bright` more, each gain rising by `recover` a frame up to 1; leaves in the
// two the gains reached at the end.
void StretchScaler::turnDown(float* x, int frames, float& whole, float& bright, float recover) const {
    if (whole >= 1 && bright >= 1) return;
    float low[2] = {x[0], x[1]};
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            float& v = x[2 * i + c];
            low[c] += m_midCoef * (v - low[c]);
            v = whole * (low[c] + bright * (v - low[c]));
        }
        whole = std::min(1.0f, whole * recover), bright = std::min(1.0f, bright * recover);
    }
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
    if (m_vocoding && !atOnset) {
        vocode(src, nextOnset);
        return;
    }
    // Past an onset's segment the sound goes on through the phase vocoder
    // until the next onset, if that is far enough off for it to start: the
    // sound it goes on from, a window of it, must end short of that onset.
    if (!m_vocoding && !atOnset && m_tuning.vocoder > 0 && m_next >= 0 && std::fabs(m_tempo - 1) > 0.01 &&
        (nextOnset < 0 || (due(nextOnset) > PhaseVocoder::kWindow &&
                           nextOnset - m_lead - m_next > PhaseVocoder::kWindow + m_taps))) {
        constexpr int kStart = PhaseVocoder::kWindow + PhaseVocoder::kHop;
        const int half = m_taps / 2;
        fill(src, m_next + PhaseVocoder::kWindow + half + 1);
        if (m_next - PhaseVocoder::kHop - half >= m_inBase && m_next + PhaseVocoder::kWindow + half < m_inEnd) {
            // The last segment went on from a fraction of a frame past m_next: so does the vocoder.
            read(m_next - PhaseVocoder::kHop, m_nextFraction, kStart, m_vocoderStart);
            m_vocoder.begin(m_vocoderStart + 2 * PhaseVocoder::kHop, m_tempo);
            m_vocoding = true;
            m_vocodedIdeal = m_ideal;
            m_vocodedCount = 0;
            m_vocodedDone = 0;
            m_vocodedLow[0] = m_vocoderStart[2 * PhaseVocoder::kHop], m_vocodedLow[1] = m_vocoderStart[2 * PhaseVocoder::kHop + 1];
            vocode(src, nextOnset);
            return;
        }
    }

    // Up to an onset due within two segments: one or two equal segments that
    // end where its own begins.
    int hop = m_tonal ? m_toneSegment : m_segment;
    bool nextAtOnset = false;
    if (nextOnset >= 0 && due(nextOnset) <= 2.0 * m_segment) {
        const double left = due(nextOnset);
        hop = std::max(int(std::lround(left > m_segment ? left / 2 : left)), int(now));
        nextAtOnset = left <= m_segment;
    }
    // What the last segment plays on with while the next fades in must not
    // reach the next onset either.
    const int nextFade = nextAtOnset ? m_fade : m_overlap;
    int64_t p;
    float fraction = 0;
    int fadeIn;
    if (m_next < 0 || atOnset) {
        p = atOnset ? onset - m_lead : int64_t(ideal);
        fadeIn = m_next < 0 ? 0 : m_fade;
    } else {
        fadeIn = m_overlap;
        // In a tone, away from onsets: each seam steps on by a whole number of
        // the tone's periods (one, or as few as make a segment long enough to
        // cross-fade), and a segment lasts as long as the tempo's change takes
        // to add up to that step, so the output is never further off its time
        // than half the step, and on average on it.
        const double change = std::fabs(m_tempo - 1);
        double period = 0, step = 0;
        if (m_tuning.periodSync > 0 && m_tonal && change > 0.01 && (nextOnset < 0 || due(nextOnset) > 2.0 * m_segment)) {
            period = tonePeriod(src);
            step = period > 0 ? period * std::ceil(m_overlap * change / period) : 0;
            if (step > 0 && step / change <= m_segment) hop = int(std::lround(step / change));
            else period = 0;
        }
        // The start that puts the segment's middle on its time: the output
        // runs at the track's pace within a segment, ahead of the tempo's
        // place or behind it by the same at its two ends.
        const int64_t centre = std::llround(ideal + (m_tempo - 1) * hop / 2);
        // Unlike sounds match nowhere much better than anywhere else: the
        // search stays nearer the tempo's place, so a drum's tail is not
        // taken from far back (its louder part heard as the hit again).
        const int seek = m_tonal ? m_seek : m_noiseSeek;
        int64_t lo = centre - seek, hi = centre + seek;
        // Of the tone's periods, the one nearest that start.
        if (period > 0) {
            const int64_t half = std::llround(period / 2) + 1;
            lo = std::max(lo, centre - half), hi = std::min(hi, centre + half);
        }
        // Past the last onset's attack, so none of it is heard twice.
        lo = std::max(lo, m_lastOnset + m_lead + m_overlap);
        if (nextOnset >= 0) hi = std::min(hi, nextOnset - hop - nextFade);
        if (hi < lo) {
            // The tempo's place is still in the last attack, or there is no
            // room for the whole segment before the next onset: a segment
            // from just past the attack, shortened to end before the onset
            // (the next turn plays that tail on until the onset is due).
            period = 0;
            if (nextOnset >= 0) hop = int(std::clamp<int64_t>(nextOnset - nextFade - lo, fadeIn + 1, hop));
            hi = lo = nextOnset >= 0 ? std::min<int64_t>(lo, nextOnset - nextFade - hop) : lo;
        }
        // Near the start of the track a narrow search may lie wholly before it.
        hi = std::max(hi, m_inBase);
        lo = std::clamp(lo, m_inBase, hi);
        fill(src, hi + m_overlap + 2);
        // The match was made against the continuation's whole frame; its
        // fraction carries over.
        const double start = search(lo, hi, m_overlap, centre) + double(m_nextFraction);
        p = int64_t(std::floor(start));
        fraction = float(start - double(p));
        // The segment ends where the output is as far off its time the other
        // way as half a step: the next seam, a step on, is then that far off
        // the first way again.
        if (period > 0) {
            const double off = (start - ideal) * (m_tempo > 1 ? 1 : -1);
            hop = int(std::clamp<double>(std::lround((off + step / 2) / change), fadeIn + 1, m_segment));
        }
    }
    p = std::max(p, m_inBase);
    if (nextOnset >= 0) hop = int(std::min<int64_t>(hop, nextOnset - nextFade - p));
    hop = std::max(hop, fadeIn + 1);
    const int half = m_taps / 2;
    fill(src, p + hop + m_overlap + half + 1);
    hop = int(std::clamp<int64_t>(m_inEnd - m_overlap - half - 1 - p, 1, hop));  // never past what is held
    // The filter's taps reach half its length either side; where they cannot
    // (the very first frames held), a whole frame is read.
    auto readable = [&](int64_t frame, int frames) { return frame - half >= m_inBase && frame + frames + half <= m_inEnd; };
    if (!readable(p, hop)) fraction = 0;

    if (m_outFirst + m_outCount + hop > kOutCapacity) {
        std::memmove(m_out, m_out + 2 * m_outFirst, sizeof(float) * 2 * size_t(m_outCount));
        m_outFirst = 0;
    }
    // Every frame read below is held (checked in debug builds).
    assert(p >= m_inBase && p + hop <= m_inEnd && m_outFirst + m_outCount + hop <= kOutCapacity);
    assert(fadeIn == 0 || (m_next >= m_inBase && m_next + fadeIn <= m_inEnd));
    float* o = m_out + 2 * (m_outFirst + m_outCount);
    read(p, fraction, hop, o);
    // The last segment's continuation is read at the gains it ended at, before the new one's are set.
    const float carried = m_carry, carriedBright = m_carryBright;
    auto readTail = [&](float from, int frames) {
        if (m_vocoding)  // the sound as the vocoder would have gone on with it
            std::memcpy(m_tail, m_vocoded, sizeof(float) * 2 * size_t(std::min(frames, m_vocodedCount)));
        else
            read(m_next, from, frames, m_tail);
        float whole = carried, bright = carriedBright;
        turnDown(m_tail, frames, whole, bright, 1.0f);
    };
    if (atOnset || fadeIn == 0) m_carry = m_carryBright = 1;
    else matchLevel(p, fadeIn, hop, o);
    if (fadeIn > 0) {
        const float from = readable(m_next, fadeIn) ? m_nextFraction : 0;
        readTail(from, fadeIn);
        float alike = likeness(m_tail, o, fadeIn);
        // Unlike sounds (noise) fade into each other over longer, so the
        // change from one to the other is not heard as a new sound; so do
        // two places in a tone that are not quite alike (the partials of a
        // chord or a piano's notes never all repeat together), so the small
        // change of each is spread out. The sound faded out still stops short
        // of the next onset.
        const float seamAlike = alike;
        const bool unlike = alike < 0.5f, tone = alike > m_tuning.toneLikeness && alike < 0.999f;
        int longer = std::min(unlike ? m_noiseFade : tone ? m_toneFade : 0, hop - 1);
        if (nextOnset >= 0) longer = int(std::min<int64_t>(longer, nextOnset - m_lead - half - m_next));
        if (!atOnset && (unlike || tone) && longer > fadeIn) {
            fill(src, m_next + longer + half + 1);
            if (readable(m_next, longer)) {
                fadeIn = longer, readTail(from, fadeIn);
                alike = likeness(m_tail, o, fadeIn);
            }
        }
        crossFade(m_tail, o, fadeIn, alike);
        m_tonal = !atOnset && seamAlike > m_tuning.toneLikeness;
    }
    m_vocoding = false;
    m_vocodedCount = 0;
    m_outCount += hop;
    m_next = p + hop;
    m_nextFraction = fraction;
    m_ideal += m_tempo * hop;
}

// The next stretch of sound through the phase vocoder: a hop of it, or up to
// where the next onset's segment is due. Each analysis frame lies where the
// tempo puts its output, but never reaches into that onset's attack: short of
// it, the sound before it is held.
void StretchScaler::vocode(FrameSource& src, int64_t nextOnset) {
    constexpr int kHalf = PhaseVocoder::kWindow / 2, kHop = PhaseVocoder::kHop;
    int hop = kHop;
    if (nextOnset >= 0) {
        // The onset's segment starts when it is due to the frame: the last hop
        // before it takes in what a whole hop would leave too short to wait for.
        const int left = std::max(1, int(std::lround((double(nextOnset) - m_ideal) / m_tempo - m_lead)));
        if (left <= kHop + std::max(m_lead, m_fade + 1)) hop = left;
    }
    while (m_vocodedCount < hop + m_fade) {
        int64_t centre = std::llround(m_vocodedIdeal + m_tempo * kHalf);
        if (nextOnset >= 0) centre = std::min(centre, nextOnset - m_lead - kHalf);
        centre = std::max(centre, m_inBase + kHalf + kHop);
        fill(src, centre + kHalf + 1);
        m_vocoder.next(at(centre), m_vocoded + 2 * m_vocodedCount, m_vocodedIdeal + m_tempo * kHalf - double(centre));
        m_vocodedCount += kHop;
        m_vocodedIdeal += m_tempo * kHop;
        m_next = centre;  // what the input must keep held
    }
    if (m_outFirst + m_outCount + hop > kOutCapacity) {
        std::memmove(m_out, m_out + 2 * m_outFirst, sizeof(float) * 2 * size_t(m_outCount));
        m_outFirst = 0;
    }
    float* o = m_out + 2 * (m_outFirst + m_outCount);
    std::memcpy(o, m_vocoded, sizeof(float) * 2 * size_t(hop));
    // Over its first window the vocoder's output is no louder than the sound
    // it took over would have gone on (a long window smears a fast decay,
    // such as a hi-hat's wash, forward: the tail would swell); from there,
    // and from a segment that was turned down, it comes back as a segment would.
    // The gains move in a straight line over the hop: a step would click.
    const float recovered = std::pow(m_recover, float(hop));
    float whole = std::min(1.0f, m_carry * recovered), bright = std::min(1.0f, m_carryBright * recovered);
    if (m_vocodedDone < PhaseVocoder::kWindow) {
        const int frames = std::min(hop, PhaseVocoder::kWindow - m_vocodedDone);
        holdToTakenOver(o, m_vocoderStart + 2 * (PhaseVocoder::kHop + m_vocodedDone), frames, whole, bright);
    }
    m_vocodedDone += hop;
    // The bright part is split off continuously from hop to hop, so a gain on it makes no step either.
    const float stepWhole = (whole - m_carry) / float(hop), stepBright = (bright - m_carryBright) / float(hop);
    for (int i = 0; i < hop; ++i) {
        const float w = m_carry + stepWhole * float(i + 1), b = m_carryBright + stepBright * float(i + 1);
        for (int c = 0; c < 2; ++c) {
            float& v = o[2 * i + c];
            m_vocodedLow[c] += m_midCoef * (v - m_vocodedLow[c]);
            v = w * (m_vocodedLow[c] + b * (v - m_vocodedLow[c]));
        }
    }
    m_carry = whole, m_carryBright = bright;
    m_vocodedCount -= hop;
    std::memmove(m_vocoded, m_vocoded + 2 * hop, sizeof(float) * 2 * size_t(m_vocodedCount));
    m_outCount += hop;
    m_ideal += m_tempo * hop;
}

// Lowers the gains `whole` and `bright` so `frames` of output are no louder
// than `was`, the whole and its bright part apart (as matchLevel does for a
// segment).
void StretchScaler::holdToTakenOver(const float* o, const float* was, int frames, float& whole, float& bright) const {
    if (m_tuning.levelMatch <= 0 || frames <= 0) return;
    auto level = [&](const float* x, float& all, float& high) {
        float low = 0.5f * (x[0] + x[1]);
        all = high = 0;
        for (int i = 0; i < frames; ++i) {
            const float v = 0.5f * (x[2 * i] + x[2 * i + 1]);
            low += m_midCoef * (v - low);
            all += v * v, high += (v - low) * (v - low);
        }
    };
    float wasWhole, wasBright, nowWhole, nowBright;
    level(was, wasWhole, wasBright);
    level(o, nowWhole, nowBright);
    const float held = heldGain(wasWhole, nowWhole);
    whole = std::min(whole, held);
    bright = std::min(bright, std::min(1.0f, heldGain(wasBright, nowBright) / held));
}

}  // namespace velmora::rt
