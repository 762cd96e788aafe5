#pragma once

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

}  // namespace velmora::rt
