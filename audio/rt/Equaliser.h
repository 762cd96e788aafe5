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
class Equaliser {
public:
    static constexpr int kBands = 10;
    void setBand(int band, const BandCoefficients& c);  // band 0..9
    void process(float* interleaved, int frames);
    bool flat() const;

private:
    struct State {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    std::array<BandCoefficients, kBands> m_coef{};
    std::array<std::array<State, 2>, kBands> m_state{};
};

}  // namespace velmora::rt
