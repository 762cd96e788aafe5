#pragma once
#include "audio/rt/ScalerInterface.h"

namespace velmora::rt {

// Varispeed and rate conversion in one resampler (speed and pitch change
// together): a 48-tap Kaiser-windowed sinc evaluated at the exact fractional
// read position, its cutoff lowered when the speed rises so nothing folds back
// below the output's Nyquist frequency. Input frames are consumed exactly in
// step with the player's position, with no delay: the output frame for track
// time t is centred on t. Filter tables are built once, on the first
// construction (UI thread); rendering only reads them.
class ResampleScaler final : public Scaler {
public:
    static constexpr int kTaps = 48;
    static constexpr int kHalf = kTaps / 2;
    static constexpr int kPhases = 128;  // table resolution; adjacent phases are interpolated

    ResampleScaler();
    void reset(double fraction = 0) override;
    int history() const override { return kHalf - 1; }
    void configure(double fileToMixRatio, double speed) override;
    void render(FrameSource& src, float* out, int frames) override;

private:
    static constexpr int kPullFrames = 1024;
    static constexpr int kCapacity = kPullFrames + kTaps + 8;
    void refill(FrameSource& src, int first);
    const float* m_table = nullptr;  // (kPhases + 1) x kTaps coefficients
    double m_step = 1.0;             // input frames per output frame
    double m_t = 0;                  // read position of the next output, in buffer frames
    int m_end = 0;                   // frames held in the buffer
    // The input split into its channels, so one coefficient row serves both
    // and a table fits the first-level cache.
    alignas(32) float m_left[kCapacity];
    alignas(32) float m_right[kCapacity];
    alignas(32) float m_pull[2 * kPullFrames];
};

}  // namespace velmora::rt
