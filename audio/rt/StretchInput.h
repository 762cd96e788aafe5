#pragma once
#include <cstdint>

#include "audio/rt/ScalerInterface.h"

namespace velmora::rt {

// The track frames the time-stretcher holds, counted from its last reset, with
// their mono mix (what onsets and matches are looked for in). Frames are
// pulled in blocks and dropped from the front when room is needed; a segment
// is read from them at a whole frame or a fraction past one. Fixed buffers,
// sized for the highest file rate: it never allocates once made.
class StretchInput {
public:
    static constexpr int kPull = 1024;          // frames pulled from the track at a time
    static constexpr int kCapacity = 1 << 15;   // frames held (about 680 ms at 48 kHz)
    static constexpr int kMaxFractionTaps = 32; // the longest fractional-delay filter

    // `taps`: of the filter that reads between two frames (even; 0: whole frames only).
    void configure(int taps, double beta) { m_taps = taps, m_beta = beta; }
    void reset() { m_base = m_end = 0; }

    int64_t base() const { return m_base; }  // the first frame held
    int64_t end() const { return m_end; }    // one past the last
    const float* at(int64_t frame) const { return m_in + 2 * (frame - m_base); }
    const float* monoAt(int64_t frame) const { return m_mono + (frame - m_base); }
    // Whether `frames` from `frame` can be read with the filter's taps either side.
    bool readable(int64_t frame, int frames) const {
        return frame - m_taps / 2 >= m_base && frame + frames + m_taps / 2 <= m_end;
    }

    // Whether another block fits without dropping frames.
    bool hasRoom() const { return m_end + kPull - m_base <= kCapacity; }
    // Drops the frames before `keep` (clamped to those held).
    void dropBefore(int64_t keep);
    // Appends the next kPull frames of the track.
    void pull(FrameSource& src);
    // Writes `frames` interleaved frames from `frame` plus `fraction` (0..1) on into `dst`.
    void read(int64_t frame, float fraction, int frames, float* dst) const;

private:
    int m_taps = 0;
    double m_beta = 6;
    int64_t m_base = 0, m_end = 0;  // m_in[0] is frame m_base
    float m_in[2 * kCapacity];
    float m_mono[kCapacity];
};

}  // namespace velmora::rt
