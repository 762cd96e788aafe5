#pragma once
#include <cstdint>
#include <memory>

namespace velmora {
class RealFft;
}

namespace velmora::rt {

// Finds onsets that no band's energy shows: a soft note entering while
// louder ones still ring, whose new partials change the spectrum more than
// its level. Every hop it takes the spectrum of the last kWindow frames
// (log magnitudes) and sums how far each bin rose above the loudest of its
// neighbours two hops before, so a gliding or wavering tone barely counts;
// an onset is a peak of that sum well above its recent mean. Made on the UI
// thread (it plans its transform there); pushing frames to it never
// allocates, locks or waits.
class SpectralFlux {
public:
    static constexpr int kWindow = 1024;
    static constexpr int kHop = 128;

    SpectralFlux();
    ~SpectralFlux();
    SpectralFlux(const SpectralFlux&) = delete;
    SpectralFlux& operator=(const SpectralFlux&) = delete;

    // `apartFrames`, `apartShare`: a peak this far or further behind the last
    // onset, within the gap, and at least this share of its strength, is an
    // attack of its own (0: none). `withinShare`: a closer one this many times
    // as strong or more is the stronger attack inside the last one (0: none).
    void configure(int rate, int apartFrames = 0, float apartShare = 0, float withinShare = 0);
    void reset();
    // The kWindow mono frames that end at frame `end` (a whole number of hops
    // since the last reset). Answers the frame an onset began at when this
    // hop confirms one (two hops after its peak), else -1.
    int64_t push(const float* window, int64_t end);
    // Whether the onset push last answered takes the place of the one before
    // it: a far stronger attack within the gap, that one only its precursor.
    bool replacesLast() const { return m_replaces; }
    // Whether it is a second attack within the gap, far enough behind the
    // last and nearly as strong: the two are kept apart.
    bool keptApart() const { return m_apart; }
    // Whether it is a stronger attack close behind the last onset, not far
    // stronger: the last one is no mere precursor, and both are heard.
    bool within() const { return m_within; }

private:
    static constexpr int kBins = kWindow / 2 + 1;
    static constexpr int kLag = 2;       // hops back the spectrum is compared with
    static constexpr int kHistory = 32;  // flux values kept (a power of two)
    static constexpr int kMeanFrom = 3, kMeanTo = 30;  // the recent mean: that many hops back
    std::unique_ptr<RealFft> m_fft;
    float m_hann[kWindow];
    float m_spectra[kLag + 1][kBins] = {};  // the latest log spectra, by hop count modulo kLag + 1
    float m_flux[kHistory] = {};
    int64_t m_hops = 0;
    int64_t m_lastOnset = INT64_MIN / 2;
    float m_lastStrength = 0;  // how far its peak stood above the mean
    bool m_replaces = false;
    bool m_apart = false;
    bool m_within = false;
    float m_withinShare = 0;
    int m_apartFrames = 0;
    float m_apartShare = 0;
    int m_gap = 0;     // frames: onsets closer than this to the last are one
    int m_offset = 0;  // frames from the end of the window that peaks to the onset's start
};

}  // namespace velmora::rt
