#include "audio/rt/OnsetFinder.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <numbers>

#include "audio/rt/StretchInput.h"

namespace velmora::rt {

namespace {
// Per band (low, middle, high, change from sample to sample), in blocks:
// the span whose energy is weighed, the gap left out before it and the
// blocks whose mean it is weighed against, and how much more than the
// tuning's rise it must be.
constexpr int kSpan[] = {12, 12, 12, 1};
constexpr int kGap[] = {2, 2, 2, 0};
constexpr int kHistory[] = {16, 16, 16, 63};
constexpr float kRiseScale[] = {2, 1, 1, 2};
// A close onset's tail before it: these blocks, after skipping the two just before.
constexpr int kCloseSkip = 2, kCloseBlocks = 8;
// A second attack rising while the first one's start is looked for stands this
// many times further above the first than a close attack after it must.
constexpr float kLookedRise = 3;
// A band silent before an attack counts as this far under its loudest (40 dB).
constexpr float kQuietestBackground = 1e-4f;
}  // namespace

void OnsetFinder::configure(const StretchTuning& tuning, const StretchSizes& sizes, int rate) {
    m_gap = sizes.gap;
    m_closeGap = sizes.closeGap;
    m_closeRise = float(tuning.closeRise);
    m_rise = float(tuning.onsetRise);
    m_floor = float(tuning.onsetFloor);
    m_bandShare = float(tuning.onsetBandShare);
    m_attackLevel = float(tuning.attackLevel);
    m_attackShareDb = float(tuning.attackShareDb);
    m_sharpness = float(tuning.attackSharpness);
    m_spectralRise = float(tuning.spectralRise);
    m_spectralBefore = int(tuning.spectralBlocksBefore);
    m_spectralAfter = int(tuning.spectralBlocksAfter);
    m_spectralBackground = int(tuning.spectralBlocksBackground);
    m_lowCoef = sizes.lowCoef;
    m_midCoef = sizes.brightCoef;
    // Close attacks are parted, or their segment timed by the stronger, only
    // slowing down. Speeding up, a second attack played inside the first one's
    // segment lands late by less than the distance between them shrinks: the
    // two are kept together, timed by the first, and the first one's ring is
    // not cut short for the second.
    const bool slowing = sizes.tempo < 1;
    m_lookedApart = slowing && tuning.lookedApartMs > 0 ? std::max(m_closeGap, int(std::lround(tuning.lookedApartMs * rate / 1000))) : 0;
    m_flux.configure(rate, slowing ? int(std::lround(tuning.apartMs * rate / 1000)) : 0, slowing ? float(tuning.apartShare) : 0,
                     slowing ? float(tuning.withinShare) : 0);
}

void OnsetFinder::reset() {
    m_lastFound = INT64_MIN / 2;
    m_candidate = -1;
    m_blocksDone = 0;
    m_flux.reset();
    m_lowState = m_midState = 0;
    for (auto& band : m_energies) std::fill(std::begin(band), std::end(band), 0.0f);
    m_first = m_count = 0;
    m_lastSpectral = -1;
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
void OnsetFinder::examine() {
    const float kFloor = m_floor * kBlock;  // quiet passages have no onsets
    const float rise = m_rise;
    for (; (m_blocksDone + 1) * kBlock <= m_input.end(); ++m_blocksDone) {
        const int64_t start = m_blocksDone * kBlock;
        const float* x = m_input.monoAt(start);
        float e[kBands] = {};
        // Each band's energy is weighed over a span of blocks that holds a
        // cycle of its lowest tones, so a steady chord or a voice's pulses do
        // not swing, against its mean over the blocks before (a short gap
        // left out). The fourth band, the change from sample to sample over
        // one block against the last 46 ms, sees a sharp attack at once,
        // while low tones barely count in it.
        float before = start > m_input.base() ? x[-1] : x[0];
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
        if (end % SpectralFlux::kHop == 0 && end - SpectralFlux::kWindow >= m_input.base()) {
            const int64_t onset = m_flux.push(m_input.monoAt(end - SpectralFlux::kWindow), end);
            if (onset >= 0) {
                // A far stronger attack just after the spectrum's last onset
                // takes its place while it is still to come: played from
                // there, the attack would land early, at the track's pace. A
                // stronger one, not far stronger, times the last one's segment;
                // one nearly as strong further behind is an onset of its own.
                if (m_flux.within()) {
                    anchorLast(placeSpectralOnset(onset));
                } else {
                    if (m_flux.replacesLast()) unqueueSoft(m_lastSpectral);
                    m_lastSpectral = placeSpectralOnset(onset);
                    queue(m_lastSpectral, true, m_flux.keptApart());
                }
            }
        }
        if (m_candidate >= 0) {
            m_candidateEnergy[m_blocksDone - m_candidate] = e[m_candidateBand];
            if (m_blocksDone - m_candidate == kConfirmBlocks - 1) placeOnset();
        } else if (m_blocksDone >= kHistoryRing && start - m_lastFound >= m_gap) {
            findApart(slot, kFloor, rise);
        } else if (m_blocksDone >= kHistoryRing && m_closeGap < m_gap && start - m_lastFound >= m_closeGap) {
            findClose(kFloor);
        }
    }
}

// A rise well above a band's mean over the blocks before: an onset apart from the last.
void OnsetFinder::findApart(int slot, float quietest, float rise) {
    auto energy = [&](int band, int blocksBack) { return m_energies[band][(slot - blocksBack) & (kHistoryRing - 1)]; };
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
        if (level > quietest && (band == 3 || level > m_bandShare * total) && level > kRiseScale[band] * rise * mean) {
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

// Within onsetGapMs of the last onset (a flam's second stroke, a hat right
// behind a kick), a band's mean still holds the last onset: a second attack
// is a block of the high band, or of the change from sample to sample, far
// above every block of the last one's decaying tail just before it.
void OnsetFinder::findClose(float quietest) {
    if (closeRiseAt(m_blocksDone, quietest, m_closeRise)) {
        m_candidate = m_blocksDone - 1;
        m_candidateEnergy[0] = bandEnergy(m_candidateBand, m_candidate), m_candidateEnergy[1] = bandEnergy(m_candidateBand, m_blocksDone);
    }
}

// Whether `block` and the one before rise as a close second attack does (see
// findClose); if so, the band it rises in and that band's tail before it
// become the candidate's.
bool OnsetFinder::closeRiseAt(int64_t block, float quietest, float rise) {
    float best = 0;
    for (const int band : {2, 3}) {
        const float level = 0.5f * (bandEnergy(band, block) + bandEnergy(band, block - 1));
        float before = 0;
        for (int h = kCloseSkip; h < kCloseSkip + kCloseBlocks; ++h) before = std::max(before, bandEnergy(band, block - h));
        if (level > quietest && level > rise * before) {
            const float ratio = level / (before + 1e-12f);
            if (ratio > best) best = ratio, m_candidateBand = band, m_candidateBackground = before;
        }
    }
    return best > 0;
}

// The candidate's onset: the first of its blocks whose band energy comes half
// the way, in decibels, from the band's recent mean to its loudest, and in it
// the first sample that changes by nearly as much as its largest change. An
// attack is heard from its first rise, well before it reaches a quarter of its
// power: placed there, its segment holds that rise, which before it was played
// ahead of the segment at the track's pace (early, clicking at the seam) or
// held back by the sound before it (late).
void OnsetFinder::placeOnset() {
    const int64_t candidate = m_candidate;
    m_candidate = -1;
    // Slowing down, a second attack closer than the blocks looked through (a
    // hat 15 ms behind a kick) rises among them: weighed with the first, the
    // louder of the two would place the onset, and the other would play inside
    // its segment or ahead of it, off its time. The first is placed from the
    // blocks before the second one rises, and the second looked through as a
    // close onset of its own.
    const int band = m_candidateBand;
    const float background = m_candidateBackground;
    for (int rise = 2; m_lookedApart > 0 && rise < kConfirmBlocks; ++rise) {
        const int64_t first = attackStart(candidate, rise - 1, background);
        if ((candidate + rise - 1) * kBlock - first < m_lookedApart) continue;
        const float loudest = *std::max_element(m_candidateEnergy, m_candidateEnergy + rise - 1);
        if (loudest < kRiseScale[band] * m_rise * background || !closeRiseAt(candidate + rise, m_floor * kBlock, kLookedRise * m_closeRise)) continue;
        queue(m_lastFound = first, false);
        m_candidate = candidate + rise - 1;
        for (int64_t b = m_candidate; b <= m_blocksDone; ++b) m_candidateEnergy[b - m_candidate] = bandEnergy(m_candidateBand, b);
        return;
    }
    m_lastFound = attackStart(candidate, kConfirmBlocks, background);
    queue(m_lastFound, false);
}

// Where the attack in the first `blocks` blocks looked through from block
// `candidate` begins (see placeOnset).
int64_t OnsetFinder::attackStart(int64_t candidate, int blocks, float background) const {
    const float loudest = *std::max_element(m_candidateEnergy, m_candidateEnergy + blocks);
    const float from = std::max(background, loudest * kQuietestBackground);
    const float level = m_attackShareDb > 0 ? std::min(loudest, from * std::pow(loudest / from, m_attackShareDb))
                                            : background + m_attackLevel * (loudest - background);
    int b = 0;
    while (m_candidateEnergy[b] < level) ++b;
    return sharpestStart((candidate + b) * kBlock);
}

// In the block from `start`, the first sample that changes by nearly as much
// as the block's largest change: where an attack begins.
int64_t OnsetFinder::sharpestStart(int64_t start) const {
    const float* x = m_input.monoAt(start);
    const bool first = start <= m_input.base();
    float peak = 0;
    for (int k = 0; k < kBlock; ++k) peak = std::max(peak, std::fabs(x[k] - (k > 0 || !first ? x[k - 1] : x[k])));
    int k = 0;
    while (k < kBlock - 1 && std::fabs(x[k] - (k > 0 || !first ? x[k - 1] : x[k])) < m_sharpness * peak) ++k;
    return start + k;
}

// An onset the spectrum found is placed from where its window's spectrum
// changed most, a few milliseconds either way. Where the high band or the
// change from sample to sample clearly rises near it (a hi-hat under a voice
// that hides it from the energy finder), the attack is placed there instead,
// as the energy finder places its own.
int64_t OnsetFinder::placeSpectralOnset(int64_t estimate) const {
    const int64_t first = estimate / kBlock - m_spectralBefore;
    const int64_t last = std::min<int64_t>(estimate / kBlock + m_spectralAfter, m_blocksDone);
    if (first - m_spectralBackground <= m_blocksDone - kHistoryRing || first * kBlock <= m_input.base()) return estimate;
    for (const int band : {3, 2}) {
        float background = 0, loudest = 0;
        for (int64_t b = first - m_spectralBackground; b < first; ++b) background += bandEnergy(band, b);
        background /= float(m_spectralBackground);
        for (int64_t b = first; b <= last; ++b) loudest = std::max(loudest, bandEnergy(band, b));
        if (loudest < m_spectralRise * background || loudest < m_floor * kBlock) continue;
        const float level = background + m_attackLevel * (loudest - background);
        int64_t b = first;
        while (bandEnergy(band, b) < level) ++b;
        return sharpestStart(b * kBlock);
    }
    return estimate;
}

// Takes a soft onset out of those still to come, if it is there.
void OnsetFinder::unqueueSoft(int64_t onset) {
    for (int i = 0; i < m_count; ++i) {
        const int at = (m_first + i) % kOnsets;
        if (m_onsets[at] != onset || !m_onsetSoft[at]) continue;
        for (int j = i; j + 1 < m_count; ++j) {
            const int to = (m_first + j) % kOnsets, from = (m_first + j + 1) % kOnsets;
            m_onsets[to] = m_onsets[from], m_onsetSoft[to] = m_onsetSoft[from], m_anchors[to] = m_anchors[from];
        }
        --m_count;
        return;
    }
}

// A stronger attack close behind the last onset still to come, but not far
// stronger (so that one is no mere precursor): the two play in one segment,
// timed so this one lands on its time. Played from the first, slowed down, a
// second attack lands early by the tempo's change over the distance between
// them; parted, the two would be heard as two hits where the track has one.
void OnsetFinder::anchorLast(int64_t attack) {
    for (int i = m_count - 1; i >= 0; --i) {
        const int at = (m_first + i) % kOnsets;
        if (std::llabs(m_onsets[at] - attack) < m_closeGap) return;  // an onset of its own already
        if (m_onsets[at] > attack) continue;
        if (attack - m_onsets[at] < m_gap) m_anchors[at] = attack;
        return;
    }
}

// Adds an onset to those still to come, in order. One found by the spectrum
// near one found by a band's energy is the same onset: the energy places it
// more exactly, so it is kept (or takes the other's place).
void OnsetFinder::queue(int64_t onset, bool soft, bool apart) {
    const int gap = soft && !apart ? m_gap : m_closeGap;
    for (int i = 0; i < m_count; ++i) {
        const int at = (m_first + i) % kOnsets;
        if (std::llabs(m_onsets[at] - onset) >= gap) continue;
        if (!soft && m_onsetSoft[at]) m_onsets[at] = onset, m_onsetSoft[at] = false, m_anchors[at] = std::max(m_anchors[at], onset);
        return;
    }
    if (soft) {
        if (std::llabs(onset - m_lastFound) < gap) return;
        // A band's rise still being placed may be this onset.
        if (m_candidate >= 0 && std::llabs(onset - m_candidate * kBlock) < gap + (apart ? 0 : kConfirmBlocks * kBlock)) return;
    }
    if (m_count == kOnsets) m_first = (m_first + 1) % kOnsets, --m_count;
    int i = m_count;
    for (; i > 0 && m_onsets[(m_first + i - 1) % kOnsets] > onset; --i) {
        const int from = (m_first + i - 1) % kOnsets, to = (m_first + i) % kOnsets;
        m_onsets[to] = m_onsets[from], m_onsetSoft[to] = m_onsetSoft[from], m_anchors[to] = m_anchors[from];
    }
    const int at = (m_first + i) % kOnsets;
    m_onsets[at] = onset, m_onsetSoft[at] = soft, m_anchors[at] = onset;
    // The onset before no longer plays an attack at or past this one in its segment.
    if (const int before = (at + kOnsets - 1) % kOnsets; i > 0 && m_anchors[before] > onset - m_closeGap)
        m_anchors[before] = m_onsets[before];
    ++m_count;
}

}  // namespace velmora::rt
