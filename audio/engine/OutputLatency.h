#pragma once
#include <array>
#include <cstdint>

namespace velmora {

// How long the outputs' buffers are: the configured length at the start, grown
// at an underflow (the system stalled longer than the buffer), and stepped back
// toward the configured length after a quiet spell, so one stall does not leave
// a DJ cueing half a second late for the rest of the session. Every stall the
// outputs live through is remembered for ten minutes, the ones the buffer
// absorbed too, and the length always holds the longest of them with room to
// spare (as much as a growth leaves): a stall that comes close grows the buffer
// before one is heard, a step back never goes below that length, and a machine
// that stalls every few minutes keeps the buffer that holds its stalls and is
// heard once, not at each stall.
// The length is what the sound server is asked for; it keeps about half of it
// in the output's own buffer, and only the rest, the stream's buffer, carries
// the output through a stall of the whole machine. So room for four times a
// stall holds one twice as long.
// It keeps no clock of its own: the caller says what time it is (monotonic ns),
// so tests step time by hand.
class OutputLatency {
public:
    // Holds a stall of about a quarter of a second (see above): virtual
    // machines and loaded desktops stall that long now and then.
    static constexpr int kMaxMs = 500;
    // No underflow for this long since the last change: one step back.
    static constexpr int64_t kQuietSpellNs = 30'000'000'000;
    // Underflows this soon after a growth are the same stall heard on another
    // output (each open stream reports its own): the buffer grows once for it.
    static constexpr int64_t kSameStallNs = 1'000'000'000;
    // How long a stall is remembered: a machine calm for this long gets the
    // start length back.
    static constexpr int64_t kMemoryNs = 600'000'000'000;
    // A growth, and a step back, leave room for this many times a stall: one
    // twice as long as the longest seen, and the interval the outputs are fed
    // at, are not heard either.
    static constexpr int kRoomForStall = 4;

    explicit OutputLatency(int startMs);

    int startMs() const { return m_startMs; }
    int currentMs() const { return m_currentMs; }

    // An underflow at `nowNs`, the longest stall since the last report
    // `stallMs`: the stall counts as at least the buffer's length (it ran the
    // buffer dry), and the buffer makes room for it (kRoomForStall times it),
    // up to kMaxMs. Answers the new length (the same when already at the most).
    int underflow(int64_t nowNs, int stallMs);
    // The longest stall the outputs lived through since the last report,
    // heard or not (reported now and then, an underflow reports its own).
    void stalled(int64_t nowNs, int stallMs);
    // Called now and then: a stall remembered since the last call that needs
    // more room than the length leaves grows it to floorMs at once (an
    // underflow reports the stall as far as it has lasted, the next feed its
    // whole length); otherwise, after a quiet spell, one step back (half the
    // length, not below the start nor below floorMs). Answers the length.
    int tick(int64_t nowNs);
    // The length that holds the stalls of the last kMemoryNs: the start, or
    // room for the longest of them when that needs more (up to kMaxMs).
    int floorMs(int64_t nowNs) const;
    // The longest stall of the last kMemoryNs (0 when there was none).
    int longestStallMs(int64_t nowNs) const;

private:
    // The longest stall of each minute, for the last ten minutes and this one.
    struct Minute {
        int64_t index = -1;
        int longestMs = 0;
    };
    static constexpr int64_t kMinuteNs = 60'000'000'000;

    int m_startMs;
    int m_currentMs;
    int64_t m_changedNs = 0;  // the last growth or step back
    bool m_grown = false;     // and when the last growth was, once there was one
    int64_t m_grownNs = 0;
    std::array<Minute, kMemoryNs / kMinuteNs + 1> m_minutes{};
};

}  // namespace velmora
