#pragma once
#include <cstdint>

namespace velmora {

// How long the outputs' buffers are: the configured length at the start, grown
// at an underflow (the system stalled longer than the buffer), and stepped back
// toward the configured length after a quiet spell, so one stall does not leave
// a DJ cueing a quarter of a second late for the rest of the session. It keeps
// no clock of its own: the caller says what time it is (monotonic ns), so tests
// step time by hand.
class OutputLatency {
public:
    static constexpr int kMaxMs = 250;
    // No underflow for this long since the last change: one step back.
    static constexpr int64_t kQuietSpellNs = 30'000'000'000;
    // An underflow that follows a step back doubles the spell, up to this: a
    // system that stalls every few minutes is not stepped back into each of
    // its stalls, one gap every few minutes.
    static constexpr int64_t kLongestQuietSpellNs = 480'000'000'000;
    // Underflows this soon after a growth are the same stall heard on another
    // output (each open stream reports its own): the buffer grows once for it.
    static constexpr int64_t kSameStallNs = 1'000'000'000;
    // This long at the start length with no underflow, and the spell is 30 s again.
    static constexpr int64_t kCalmNs = 600'000'000'000;

    explicit OutputLatency(int startMs);

    int startMs() const { return m_startMs; }
    int currentMs() const { return m_currentMs; }

    // An underflow at `nowNs`, the longest stall since the last one `stallMs`:
    // the buffer doubles or becomes four times the stall, whichever is more (room
    // for a stall twice as long as the one heard), up to kMaxMs. Answers the new
    // length (the same when already at the most).
    int underflow(int64_t nowNs, int stallMs);
    // Called now and then: after a quiet spell, one step back (half the length,
    // not below the start). Answers the length.
    int tick(int64_t nowNs);

private:
    int m_startMs;
    int m_currentMs;
    int64_t m_changedNs = 0;  // the last growth or step back
    int64_t m_quietSpellNs = kQuietSpellNs;
    bool m_steppedBack = false;  // since the last growth
    bool m_grown = false;        // and when the last growth was, once there was one
    int64_t m_grownNs = 0;
};

}  // namespace velmora
