#pragma once
#include <cstdint>

#include "audio/rt/SpectralFlux.h"
#include "audio/rt/StretchTuning.h"

namespace velmora::rt {

class StretchInput;

// Finds the onsets (a drum hit, a click, a note) in the time-stretcher's
// input as it comes in, and keeps those still to come in order. Two finders
// feed it: one band by band, so a hit inside another's tail is seen too, and
// one by the spectrum (SpectralFlux), so a soft note over others still
// ringing is too; each onset is placed on its attack's first sample.
class OnsetFinder {
public:
    static constexpr int kBlock = 32;           // frames per energy block
    static constexpr int kConfirmBlocks = 24;   // blocks looked through for an onset's true start
    // How far past a block the input must be held before its onset is known.
    static constexpr int kPlacingFrames = (kConfirmBlocks + 2) * kBlock;

    explicit OnsetFinder(const StretchInput& input) : m_input(input) {}
    void configure(const StretchTuning& tuning, const StretchSizes& sizes, int rate);
    void reset();
    // Examines every whole block of the input not examined yet.
    void examine();

    int pending() const { return m_count; }
    int64_t first() const { return m_onsets[m_first]; }  // the earliest still to come (pending() > 0)
    // The attack of its segment timed to land on its time: the onset, or a
    // stronger one close behind it, in its segment too.
    int64_t firstAnchor() const { return m_anchors[m_first]; }
    void dropFirst() { m_first = (m_first + 1) % kOnsets, --m_count; }

private:
    static constexpr int kBands = 4;          // low, middle, high band, and the change from sample to sample
    static constexpr int kHistoryRing = 64;   // block energies kept per band (a power of two)
    static constexpr int kOnsets = 64;

    void findApart(int slot, float quietest, float rise);
    void findClose(float quietest);
    bool closeRiseAt(int64_t block, float quietest, float rise);
    void placeOnset();
    int64_t attackStart(int64_t candidate, int blocks, float background) const;
    void queue(int64_t onset, bool soft, bool apart = false);
    void unqueueSoft(int64_t onset);
    void anchorLast(int64_t attack);
    int64_t sharpestStart(int64_t start) const;
    int64_t placeSpectralOnset(int64_t estimate) const;
    float bandEnergy(int band, int64_t block) const { return m_energies[band][block & (kHistoryRing - 1)]; }

    const StretchInput& m_input;
    // The tuning it uses.
    int m_gap = 0;
    int m_closeGap = 0;  // frames: the energy finder's onsets closer than this to the last are one
    float m_closeRise = 0;
    int m_lookedApart = 0;  // frames: a second attack this far behind, among the blocks looked through for the first, is parted (0: none)
    float m_rise = 0, m_floor = 0, m_bandShare = 0, m_attackLevel = 0, m_attackShareDb = 0, m_sharpness = 0, m_spectralRise = 0;
    int m_spectralBefore = 0, m_spectralAfter = 0, m_spectralBackground = 0;
    float m_lowCoef = 0, m_midCoef = 0;

    // Blocks examined so far, the band filters' state, each band's recent block energies.
    int64_t m_blocksDone = 0;
    float m_lowState = 0, m_midState = 0;     // one-pole low-passes at lowBandHz and brightHz
    float m_energies[kBands][kHistoryRing] = {};
    int64_t m_lastFound = INT64_MIN / 2;
    int64_t m_candidate = -1;                 // the block that rose, while its true start is looked for
    int m_candidateBand = 0;
    float m_candidateBackground = 0;          // that band's recent mean when it rose
    float m_candidateEnergy[kConfirmBlocks] = {};
    SpectralFlux m_flux;                      // finds the onsets no band's energy shows
    int64_t m_onsets[kOnsets] = {};           // onsets still to come, in order
    bool m_onsetSoft[kOnsets] = {};           // found by their spectrum only
    int64_t m_anchors[kOnsets] = {};          // the attack each one's segment is timed by
    int m_first = 0, m_count = 0;
    int64_t m_lastSpectral = -1;              // where the spectrum's last onset was placed
};

}  // namespace velmora::rt
