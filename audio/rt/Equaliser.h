#pragma once
#include <array>

namespace velmora::rt {

// Coefficients of one peaking band, normalised (a0 = 1). A band whose gain is
// 0 dB is marked inactive and skipped, so a flat equaliser is an exact bypass.
struct BandCoefficients {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    bool active = false;
};

// Computes a peaking band (audio-EQ cookbook) at `rate`: centre in Hz, width in
// octaves, gain in dB. Runs on the UI thread; the result is sent to the mixer.
BandCoefficients peakingBand(double rate, double centreHz, double octaves, double gainDb);

// Ten biquads in series for one stereo player. Real-time safe: fixed storage.
// The active bands run as a pipeline (band k works on frame n - k while the
// first works on frame n), so the bands of one step do not wait for each
// other; the left and right channel of a band share one two-lane vector.
class Equaliser {
public:
    static constexpr int kBands = 10;
    Equaliser();
    void setBand(int band, const BandCoefficients& c);  // band 0..9
    void process(float* interleaved, int frames);
    bool flat() const;
    // Runs the two-lane kernel even where the four-lane one could run (tests
    // compare both against a plain cascade).
    void useBaselineKernel() { m_wide = false; }

    // One band, in double precision (transposed direct form II).
    struct Stage {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double s1[2] = {0, 0}, s2[2] = {0, 0};  // state, left and right
    };

private:
    std::array<BandCoefficients, kBands> m_coef{};
    std::array<Stage, kBands> m_stage{};  // in band order
    bool m_wide;                          // four-lane kernel (AVX2 and FMA present)
};

}  // namespace velmora::rt
