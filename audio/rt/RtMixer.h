#pragma once
#include <array>
#include <atomic>
#include <cstdint>

#include "audio/engine/DecodedTrack.h"
#include "audio/rt/Equaliser.h"
#include "audio/rt/Scaler.h"
#include "audio/rt/SpscRing.h"

namespace velmora::rt {

constexpr int kPlayers = 4;
constexpr int kSlots = 8;        // device mixes: one per output in use
constexpr int kMaxBlock = 1024;  // frames mixed in one pass
constexpr int kVisualFrames = 4096;

enum class SpeedMode : uint8_t { Normal, Pitch, Tempo };

// A command from the UI thread, a plain struct so the ring never allocates.
struct Command {
    enum Type : uint8_t { SetTrack, Play, Resume, Pause, Stop, Seek, Range, Gain, Speed, EqBand, Route, Loop, Levels };
    Type type = Play;
    int player = 0;
    uint32_t seq = 0;        // global order, acknowledged per player
    uint32_t gen = 0;        // the player's transport generation this command starts
    DecodedTrack* track = nullptr;
    int64_t a = 0, b = 0;    // frames
    double x = 0;            // gain, speed factor
    int index = 0;           // band, slot, mode, flag
    BandCoefficients band{};
};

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
    std::atomic<uint32_t> endedGen{0};   // transport generation that reached its end (+1)
    std::atomic<bool> playing{false};
    std::atomic<uint64_t> visualWrite{0};
    std::array<std::atomic<float>, kVisualFrames> visual{};
};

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
    PlayerPublished& published(int p) { return m_pub[size_t(p)]; }
    const PlayerPublished& published(int p) const { return m_pub[size_t(p)]; }
    const std::atomic<int64_t>* readFrames() const { return m_readFrames.data(); }
    const ReadHazard* hazards() const { return m_hazards.data(); }
    const std::atomic<uint32_t>* useClock() const { return &m_useClock; }
    // Set by the engine: called (from the audio thread) on a cache miss.
    void setMissCallback(void (*fn)(void*), void* ctx) { m_missFn = fn, m_missCtx = ctx; }

    // Audio thread: fills `out` (interleaved stereo) with the mix of `slot`.
    void renderSlot(int slot, float* out, int frames);
    // Audio thread: applies pending commands without rendering.
    void drainCommands();

private:
    struct Source final : FrameSource {
        DecodedTrack* track = nullptr;
        int64_t readFrame = 0;
        ReadHazard* hazard = nullptr;
        uint32_t stamp = 0;
        bool missed = false;
        void pull(float* dst, int frames) override;
    };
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
        float buf[kMaxBlock * 2];
    };
    void apply(const Command& c);
    void reconfigure(Player& pl, bool jumped);
    void renderPlayer(int p, float* out, int frames);
    void finish(int p);
    void publish(int p);

    int m_rate;
    int m_rampFrames;
    int m_routeFadeFrames;
    int m_vuPeriod;
    std::array<Player, kPlayers> m_players;
    std::array<PlayerPublished, kPlayers> m_pub;
    std::array<std::atomic<int64_t>, kPlayers> m_readFrames{};
    std::array<ReadHazard, kPlayers> m_hazards{};
    std::atomic<uint32_t> m_useClock{1};
    SpscRing<Command, 4096> m_commands;
    SpscRing<Event, 4096> m_events;
    void (*m_missFn)(void*) = nullptr;
    void* m_missCtx = nullptr;
};

// Limits a device mix that goes over full scale: untouched below the knee,
// bent smoothly towards 1 above it, never wrapped.
float softClip(float x);

}  // namespace velmora::rt
