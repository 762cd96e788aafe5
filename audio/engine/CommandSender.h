#pragma once
#include <cstdint>
#include <deque>
#include <functional>

#include "audio/rt/RtMixer.h"

namespace velmora {

// Builds the commands the UI thread sends to the audio thread, one builder per
// kind, and numbers them. Each answers the command's sequence number (what the
// audio thread acknowledges once it has applied it). A command that does not
// fit in the mixer's ring waits here, behind those already waiting, and goes
// in at the next chance (the next command, or the engine's timer calling
// flush), so the audio thread sees the commands in the order they were sent.
// None is dropped, but a waiting gain, speed or equaliser band gives way to a
// later value of the same player (and band), so the queue stays small while
// the audio thread stalls.
class CommandSender {
public:
    explicit CommandSender(rt::RtMixer& mixer) : m_mixer(mixer) {}
    // Runs after every command is queued (the engine applies it at once while
    // its outputs rest).
    std::function<void()> afterPush;

    uint32_t setTrack(int player, uint32_t gen, DecodedTrack* track) { return send(rt::Command::SetTrack, player, rt::TrackArgs{track}, gen); }
    uint32_t play(int player, uint32_t gen) { return send(rt::Command::Play, player, rt::NoArgs{}, gen); }
    uint32_t resume(int player, uint32_t gen) { return send(rt::Command::Resume, player, rt::NoArgs{}, gen); }
    uint32_t pause(int player, uint32_t gen) { return send(rt::Command::Pause, player, rt::NoArgs{}, gen); }
    uint32_t stop(int player, uint32_t gen) { return send(rt::Command::Stop, player, rt::NoArgs{}, gen); }
    // Plays track frames [from, to) from `from` on.
    uint32_t range(int player, uint32_t gen, int64_t from, int64_t to) { return send(rt::Command::Range, player, rt::RangeArgs{from, to}, gen); }
    uint32_t seek(int player, int64_t frame) { return send(rt::Command::Seek, player, rt::SeekArgs{frame}); }
    uint32_t gain(int player, double gain) { return send(rt::Command::Gain, player, rt::GainArgs{gain}); }
    uint32_t speed(int player, double factor, rt::SpeedMode mode) { return send(rt::Command::Speed, player, rt::SpeedArgs{mode, factor}); }
    uint32_t eqBand(int player, int band, const rt::BandCoefficients& coefficients) {
        return send(rt::Command::EqBand, player, rt::EqBandArgs{band, coefficients});
    }
    // Sends the player to device mix `slot`; OutputDevices::kNoSlot silences it.
    uint32_t route(int player, int slot) { return send(rt::Command::Route, player, rt::RouteArgs{slot}); }
    uint32_t loop(int player, bool on) { return send(rt::Command::Loop, player, rt::SwitchArgs{on}); }
    uint32_t levels(int player, bool on) { return send(rt::Command::Levels, player, rt::SwitchArgs{on}); }

    // Moves waiting commands into the ring, oldest first, as far as they fit;
    // true when any moved.
    bool flush();
    // Commands still waiting for room in the ring.
    size_t waiting() const { return m_waiting.size(); }

private:
    // Queues a command of `type` with its values; `gen` for the commands that
    // start a transport generation.
    uint32_t send(rt::Command::Type type, int player, const rt::CommandArgs& args, uint32_t gen = 0);
    uint32_t push(const rt::Command& c);

    rt::RtMixer& m_mixer;
    uint32_t m_seq = 0;
    // Commands the ring had no room for, in the order they were sent. Owned by
    // the UI thread; the audio thread never sees it.
    std::deque<rt::Command> m_waiting;
};

}  // namespace velmora
