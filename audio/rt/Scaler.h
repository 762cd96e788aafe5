#pragma once
#include <cstdint>

typedef struct SRC_STATE_tag SRC_STATE;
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
    // Forgets buffered audio (after a jump).
    virtual void reset() = 0;
    // `step`: track frames per output frame; `speed`: the player's speed factor.
    virtual void configure(double fileToMixRatio, double speed) = 0;
    virtual void render(FrameSource& src, float* out, int frames) = 0;
};

class DirectScaler final : public Scaler {
public:
    void reset() override {}
    void configure(double, double) override {}
    void render(FrameSource& src, float* out, int frames) override { src.pull(out, frames); }
};

// Varispeed and rate conversion in one resampler (speed and pitch change together).
class ResampleScaler final : public Scaler {
public:
    ResampleScaler();
    ~ResampleScaler() override;
    void reset() override;
    void configure(double fileToMixRatio, double speed) override;
    void render(FrameSource& src, float* out, int frames) override;

private:
    static constexpr int kInFrames = 1024;
    SRC_STATE* m_state = nullptr;
    double m_ratio = 1.0;  // output frames per input frame
    float m_in[kInFrames * 2];
    int m_inPos = 0;
    int m_inAvail = 0;
};

// Time-stretch (pitch kept) with rate conversion, on SoundTouch. The tempo is
// never set below -90 %, where the library misbehaves.
class StretchScaler final : public Scaler {
public:
    StretchScaler();
    ~StretchScaler() override;
    void reset() override;
    void configure(double fileToMixRatio, double speed) override;
    void render(FrameSource& src, float* out, int frames) override;

private:
    static constexpr int kInFrames = 1024;
    soundtouch::SoundTouch* m_st;
    float m_in[kInFrames * 2];
};

}  // namespace velmora::rt
