#pragma once
#include <cstdint>

#include "audio/TimeText.h"

namespace velmora {

namespace rt {
struct PlayerPublished;
}

// Nanoseconds on the monotonic clock the audio thread stamps its readings with.
int64_t monotonicNs();

// What the UI side knows of a player when it asks where the player is.
struct PositionQuery {
    int64_t totalFrames = 0;
    uint32_t jumpSeq = 0;     // the command that last set the position
    int64_t jumpTarget = 0;   // the position it set, in track frames
    bool playing = false;
    bool realTime = true;     // the output plays in real time (not offline)
};

// The track frame being heard now. Until the audio thread has applied the last
// jump, the jump's target; while the player plays on a real-time output, the
// audio thread's last reading of what is heard, moved on by the time since (the
// clock is read after the reading, so the time since is never negative) and
// never past what was rendered; otherwise what was rendered.
int64_t heardFrame(const rt::PlayerPublished& published, const PositionQuery& query);

// Keeps a playing position from stepping back by the jitter of the output's
// timing: the sound server's latency reading wavers, and a reading moved on by
// the time since it was taken runs ahead when the next one comes late, so two
// answers in a row could read a few milliseconds backwards. Within one run of
// play from one jump, a step back shorter than `heldBackFrames` answers the
// last position instead; a longer one (a loop going round) is taken as it is.
class ForwardHold {
public:
    int64_t answer(int64_t frame, uint32_t jumpSeq, const void* track, bool playing, int64_t heldBackFrames) {
        const bool sameRun = playing && m_playing && jumpSeq == m_jumpSeq && track == m_track;
        if (sameRun && frame < m_last && m_last - frame < heldBackFrames) return m_last;
        m_last = frame, m_jumpSeq = jumpSeq, m_track = track, m_playing = playing;
        return frame;
    }

private:
    int64_t m_last = 0;
    uint32_t m_jumpSeq = 0;
    const void* m_track = nullptr;
    bool m_playing = false;
};

// The console reads the four position parts (hours, minutes, seconds, tenths)
// one after another while the track plays; answering each from its own reading
// could give 0:59 then 1:00 as "0:00". A round of parts shares one reading: a
// part asked a second time, a reading older than a second, or a jump (restart())
// starts a new one.
class PositionRound {
public:
    enum Part { Hours, Minutes, Seconds, Tenths };
    template <typename Read>
    int part(Part which, int64_t nowNs, Read readMs) {
        if ((m_read & (1 << which)) || nowNs - m_takenNs > 1'000'000'000) {
            m_parts = audiotext::splitTime(readMs());
            m_read = 0;
            m_takenNs = nowNs;
        }
        m_read |= 1 << which;
        const int parts[4] = {m_parts.hours, m_parts.minutes, m_parts.seconds, m_parts.tenths};
        return parts[which];
    }
    void restart() { m_read = 0xF; }

private:
    audiotext::TimeParts m_parts{};
    int m_read = 0xF;  // bit per part already answered from this reading
    int64_t m_takenNs = 0;
};

}  // namespace velmora
