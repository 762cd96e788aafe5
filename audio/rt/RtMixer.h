#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <type_traits>
#include <variant>

#include "audio/engine/DecodedTrack.h"
#include "audio/rt/Equaliser.h"
#include "audio/rt/Scaler.h"
#include "audio/rt/SpscRing.h"

namespace velmora::rt {

constexpr int kPlayers = 4;
constexpr int kSlots = 8;        // device mixes: one per output in use
constexpr int kMaxBlock = 1024;  // frames mixed in one pass
constexpr int kVisualFrames = 4096;
constexpr int kMaxFade = 512;    // frames of an edge ramp, at most

enum class SpeedMode : uint8_t { Normal, Pitch, Tempo };

// The values each type of command carries, one plain struct per type. They
// travel in a variant, which holds them in place: a command stays a fixed-size
// value, so the ring never allocates.
struct NoArgs {};                                    // Play, Resume, Pause, Stop
struct TrackArgs {                                   // SetTrack
    DecodedTrack* track = nullptr;                   // null unloads
};
struct SeekArgs {                                    // Seek
    int64_t frame = 0;                               // track frames
};
struct RangeArgs {                                   // Range: play from `from`, end at `to`
    int64_t from = 0, to = 0;                        // track frames
};
struct GainArgs {                                    // Gain
    double gain = 0;
};
struct SpeedArgs {                                   // Speed
    SpeedMode mode = SpeedMode::Normal;
    double factor = 1;
};
struct EqBandArgs {                                  // EqBand
    int band = 0;
    BandCoefficients coefficients{};
};
struct RouteArgs {                                   // Route
    int slot = 0;                                    // the device mix it moves to
};
struct SwitchArgs {                                  // Loop, Levels
    bool on = false;
};
using CommandArgs = std::variant<NoArgs, TrackArgs, SeekArgs, RangeArgs, GainArgs, SpeedArgs, EqBandArgs, RouteArgs, SwitchArgs>;

// A command from the UI thread, a plain value so the ring never allocates.
struct Command {
    enum Type : uint8_t { SetTrack, Play, Resume, Pause, Stop, Seek, Range, Gain, Speed, EqBand, Route, Loop, Levels };
    Type type = Play;
    int player = 0;
    uint32_t seq = 0;        // global order, acknowledged per player
    uint32_t gen = 0;        // the player's transport generation this command starts
    CommandArgs args;
};
static_assert(std::is_trivially_copyable_v<Command>, "a command is copied into the ring as a plain value");

// What the audio thread reports; the UI timer turns these into signals.
struct Event {
    enum Type : uint8_t { Done, Levels };
    Type type = Done;
    int player = 0;
    uint32_t gen = 0;
    int left = 0, right = 0;
};

// What the audio thread publishes for each player, read by the UI and the worker.
struct PlayerPublished {
    std::atomic<int64_t> position{0};    // track frames (what is heard now, before output latency)
    std::atomic<int64_t> readFrame{0};   // where the decoder should stay ahead of
    std::atomic<uint32_t> ackSeq{0};     // last command applied
    // The last SetTrack applied: a track it replaced is no longer read.
    std::atomic<uint32_t> trackSeq{0};
    std::atomic<uint32_t> endedGen{0};   // transport generation that reached its end (+1)
    std::atomic<bool> playing{false};
    std::atomic<uint64_t> visualWrite{0};
    std::array<std::atomic<float>, kVisualFrames> visual{};

    // What is heard now, behind `position` by the output's latency: track frame
    // `audibleFrame` at monotonic time `audibleNs`, moving at `audibleRate`
    // track frames per second (0 while it holds, e.g. at a jump target not yet
    // heard). Written by the audio thread under a sequence lock.
    std::atomic<uint32_t> audibleSeq{0};  // odd while being written
    std::atomic<int64_t> audibleNs{0};
    std::atomic<double> audibleFrame{0};
    std::atomic<double> audibleRate{0};
    std::atomic<bool> audibleValid{false};
    std::atomic<uint32_t> audibleAck{0};  // the last command applied when this reading was made
};

// Marks the calling thread as running the mixer's real-time work while it
// lives (scopes nest): renderSlot, drainCommands and publishAudible open one.
// Nothing inside may allocate, free or lock; tests count what happens inside.
class RealTimeScope {
public:
    RealTimeScope() { ++t_depth; }
    ~RealTimeScope() { --t_depth; }
    RealTimeScope(const RealTimeScope&) = delete;
    RealTimeScope& operator=(const RealTimeScope&) = delete;
    static bool active() { return t_depth > 0; }

private:
    static inline thread_local int t_depth = 0;
};

// One reading of a player's audible position (see PlayerPublished).
struct AudibleSnapshot {
    bool valid = false;
    int64_t ns = 0;
    double frame = 0;
    double rate = 0;
    uint32_t ack = 0;  // readings made before a command was applied do not reflect it
};
// Reads the audible position consistently (retries while the audio thread writes it).
AudibleSnapshot readAudible(const PlayerPublished& pub);

// The mixing core shared by every backend: it applies commands, renders each
// player (scale, EQ, volume, route fade), sums them into device mixes and soft
// clips the sum. renderSlot runs on the audio thread; it never locks, allocates,
// logs or does I/O.
class RtMixer {
public:
    explicit RtMixer(int mixRate);
    RtMixer(const RtMixer&) = delete;
    RtMixer& operator=(const RtMixer&) = delete;

    int mixRate() const { return m_rate; }

    // UI thread.
    bool send(const Command& c) { return m_commands.push(c); }
    bool nextEvent(Event& e) { return m_events.pop(e); }
    bool eventsWaiting() const { return !m_events.empty(); }
    PlayerPublished& published(int p) { return m_pub[size_t(p)]; }
    const PlayerPublished& published(int p) const { return m_pub[size_t(p)]; }
    const std::atomic<int64_t>* readFrames() const { return m_readFrames.data(); }
    const ReadHazard* hazards() const { return m_hazards.data(); }
    const std::atomic<uint32_t>* useClock() const { return &m_useClock; }
    // Blocks of output `slot` in which a player had to play silence because its
    // decoded audio was not ready (a cache miss).
    uint32_t silentBlocks(int slot) const { return m_silentBlocks[size_t(slot)].load(std::memory_order_relaxed); }
    // Set by the engine: called (from the audio thread) on a cache miss.
    void setMissCallback(void (*fn)(void*), void* ctx) { m_missFn = fn, m_missCtx = ctx; }

    // Audio thread: fills `out` (interleaved stereo) with the mix of `slot`.
    void renderSlot(int slot, float* out, int frames);
    // Audio thread: applies pending commands without rendering, a bounded
    // number per call so one callback's work stays short however many wait: at
    // most kMaxCommandsPerPass commands, and of those at most kMaxTailsPerPass
    // that may render a fading tail through the scaler (a load, jump, range,
    // pause or stop: up to kMaxFade frames each). The rest wait for the next
    // call. True when commands still wait.
    bool drainCommands();
    static constexpr int kMaxCommandsPerPass = 1024;
    static constexpr int kMaxTailsPerPass = 8;
    // Audio thread, after rendering `slot`: the output will play what was
    // written last `latencyFrames` from now (`nowNs`, monotonic). Publishes,
    // for each player on that slot, the track position being heard.
    void publishAudible(int slot, int64_t latencyFrames, int64_t nowNs);

private:
    struct Source final : FrameSource {
        DecodedTrack* track = nullptr;
        int64_t readFrame = 0;
        ReadHazard* hazard = nullptr;
        uint32_t stamp = 0;
        bool missed = false;
        void pull(float* dst, int frames) override;
    };
    // A stretch of a player's output in a device mix: from mix frame
    // `mixFrame` on, `frames` frames that play track frames from `trackFrame`
    // on, `step` track frames per mix frame. A ring of these maps what the
    // output plays now back to track time.
    struct Segment {
        int64_t mixFrame = 0;
        int64_t frames = 0;
        double trackFrame = 0;
        double step = 1;
    };
    static constexpr int kSegments = 256;
    struct Player {
        DecodedTrack* track = nullptr;
        bool playing = false;
        uint32_t gen = 0;
        double pos = 0;        // track frames
        int64_t endFrame = 0;
        int64_t loopStart = 0;
        bool loop = false;
        bool levels = true;
        Source src;
        DirectScaler direct;
        ResampleScaler resample;
        StretchScaler stretch;
        Scaler* scaler = &direct;
        SpeedMode mode = SpeedMode::Normal;
        double speed = 1.0;
        double step = 1.0;
        float gain = 1.0f, targetGain = 1.0f;
        float route = 1.0f;
        int slot = -1, pendingSlot = -1;
        Equaliser eq;
        float peakL = 0, peakR = 0;
        int vuFrames = 0;
        // Edges are ramped: the voice fades in from `fadeK` (negative: still
        // silent) over the edge ramp, and what was heard before an edge goes on
        // for one ramp as a fading tail, so a cut never lands mid-cycle.
        int fadeK = 0;
        int tailLen = 0, tailPos = 0;
        float tail[kMaxFade * 2];
        std::array<Segment, kSegments> segments{};
        int segFirst = 0, segCount = 0;  // oldest segment, number held
        int segSlot = -1;                // the slot the segments belong to
        float buf[kMaxBlock * 2];
    };
    void apply(const Command& c);
    void reconfigure(Player& pl, bool jumped);
    void restartScaler(Player& pl);
    bool sounding(const Player& pl) const { return (pl.playing && pl.track) || pl.tailPos < pl.tailLen; }
    bool captureTail(Player& pl, bool pastEnd);
    void startVoice(Player& pl, bool afterSound);
    void shapeVoice(Player& pl, float* dst, int n, int64_t toEnd, bool endFade);
    int mixTail(Player& pl, float* dst, int n);
    void renderPlayer(int p, float* out, int frames);
    void finish(int p);
    void publish(int p);
    void forgetSegments(Player& pl);
    void addSegment(Player& pl, int64_t mixFrame, int64_t frames, double trackFrame, double step);

    int m_rate;
    int m_rampFrames;
    std::array<float, kMaxFade + 1> m_fade{};  // raised cosine, 0 .. 1
    float m_scratch[kMaxFade * 2];
    int m_routeFadeFrames;
    int m_fadeFrames;  // the edge ramp
    int m_fadeDelay;   // how far into the old sound's fade the new one starts at a jump
    int m_vuPeriod;
    std::array<Player, kPlayers> m_players;
    std::array<PlayerPublished, kPlayers> m_pub;
    std::array<std::atomic<int64_t>, kPlayers> m_readFrames{};
    std::array<ReadHazard, kPlayers> m_hazards{};
    std::atomic<uint32_t> m_useClock{1};
    std::array<int64_t, kSlots> m_slotWritten{};  // frames rendered into each slot (audio thread)
    std::array<std::atomic<uint32_t>, kSlots> m_silentBlocks{};
    bool m_missedInBlock = false;
    SpscRing<Command, 4096> m_commands;
    SpscRing<Event, 4096> m_events;
    void (*m_missFn)(void*) = nullptr;
    void* m_missCtx = nullptr;
};

// Limits a device mix that goes over full scale: untouched below the knee,
// bent smoothly towards 1 above it, never wrapped.
float softClip(float x);

}  // namespace velmora::rt
