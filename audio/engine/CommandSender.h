#pragma once
#include <cstdint>
#include <deque>
#include <functional>

#include "audio/rt/RtMixer.h"

namespace velmora {

// Builds the commands the UI thread sends to the audio thread, one builder per
// kind, and numbers them. Each answers the command's sequence number (what the
// audio thread acknowledges once it has applied it). No command is ever
// dropped: one that does not fit in the mixer's ring waits here, behind those
// already waiting, and goes in at the next chance (the next command, or the
// engine's timer calling flush), so the audio thread sees every command in the
// order it was sent.
class CommandSender {
public:
    explicit CommandSender(rt::RtMixer& mixer) : m_mixer(mixer) {}
    // Runs after every command is queued (the engine applies it at once while
    // its outputs rest).
    std::function<void()> afterPush;

    uint32_t setTrack(int player, uint32_t gen, DecodedTrack* track);
    uint32_t play(int player, uint32_t gen) { return transport(rt::Command::Play, player, gen); }
    uint32_t resume(int player, uint32_t gen) { return transport(rt::Command::Resume, player, gen); }
    uint32_t pause(int player, uint32_t gen) { return transport(rt::Command::Pause, player, gen); }
    uint32_t stop(int player, uint32_t gen) { return transport(rt::Command::Stop, player, gen); }
    // Plays track frames [from, to) from `from` on.
    uint32_t range(int player, uint32_t gen, int64_t from, int64_t to);
    uint32_t seek(int player, int64_t frame);
    uint32_t gain(int player, double gain);
    uint32_t speed(int player, double factor, rt::SpeedMode mode);
    uint32_t eqBand(int player, int band, const rt::BandCoefficients& coefficients);
    // Sends the player to device mix `slot`; OutputDevices::kNoSlot silences it.
    uint32_t route(int player, int slot);
    uint32_t loop(int player, bool on) { return withSwitch(rt::Command::Loop, player, on); }
    uint32_t levels(int player, bool on) { return withSwitch(rt::Command::Levels, player, on); }

    // Moves waiting commands into the ring, oldest first, as far as they fit;
    // true when any moved.
    bool flush();
    // Commands still waiting for room in the ring.
    size_t waiting() const { return m_waiting.size(); }

private:
    uint32_t transport(rt::Command::Type type, int player, uint32_t gen);
    uint32_t withSwitch(rt::Command::Type type, int player, bool on);
    rt::Command make(rt::Command::Type type, int player);
    uint32_t push(const rt::Command& c);

    rt::RtMixer& m_mixer;
    uint32_t m_seq = 0;
    // Commands the ring had no room for, in the order they were sent. Owned by
    // the UI thread; the audio thread never sees it.
    std::deque<rt::Command> m_waiting;
};

}  // namespace velmora
