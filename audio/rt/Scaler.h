#pragma once
#include <cstdint>

namespace soundtouch {
class SoundTouch;
}

namespace velmora::rt {

// Where a scaler pulls its input from: a player's track at the file's rate.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual void pull(float* interleaved, int frames) = 0;
};

// One interface for every way a player turns track frames into mix frames
// (plain copy, varispeed resampling, time-stretch), so the mixer never knows
// which one runs. All three are real-time safe once constructed.
class Scaler {
public:
    virtual ~Scaler() = default;
    // Forgets buffered audio (after a jump or a change of scaler); the next
    // output frame is `fraction` (0..1) of a frame past the first one pulled
    // after the history() frames of lead-in.
    virtual void reset(double fraction = 0) = 0;
    // Frames the scaler reads before its position (filter taps that look back):
    // its source starts that much early, so a restart sounds seamless.
    virtual int history() const { return 0; }
    // `step`: track frames per output frame; `speed`: the player's speed factor.
    virtual void configure(double fileToMixRatio, double speed) = 0;
    virtual void render(FrameSource& src, float* out, int frames) = 0;
};

class DirectScaler final : public Scaler {
public:
    void reset(double) override {}
    void configure(double, double) override {}
    void render(FrameSource& src, float* out, int frames) override { src.pull(out, frames); }
};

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

// Time-stretch (pitch kept) with rate conversion, on SoundTouch. The tempo is
// never set below -90 %, where the library misbehaves.
class StretchScaler final : public Scaler {
public:
    StretchScaler();
    ~StretchScaler() override;
    void reset(double fraction = 0) override;
    void configure(double fileToMixRatio, double speed) override;
    void render(FrameSource& src, float* out, int frames) override;

private:
    static constexpr int kInFrames = 1024;
    soundtouch::SoundTouch* m_st;
    float m_in[kInFrames * 2];
};

}  // namespace velmora::rt
