// The road of commands to the audio thread: how much one pass applies, and what
// waits on the UI side while the ring is full.
#include <gtest/gtest.h>

#include "audio/engine/CommandSender.h"
#include "audio/rt/RtMixer.h"

using namespace velmora;

namespace {

uint32_t acked(const rt::RtMixer& mixer, int player) { return mixer.published(player).ackSeq.load(); }

// One pass applies a bounded share of what waits; the rest follows at the next.
TEST(CommandQueue, APassAppliesABoundedShare) {
    struct Case {
        const char* name;
        uint32_t (*send)(CommandSender&);
        int sent;
        int firstPass;
    };
    const Case cases[] = {
        {"gains", [](CommandSender& s) { return s.gain(0, 0.5); }, 3000, rt::RtMixer::kMaxCommandsPerPass},
        {"stops (each may render a tail)", [](CommandSender& s) { return s.stop(0, 1); }, 100,
         rt::RtMixer::kMaxTailsPerPass},
        {"seeks", [](CommandSender& s) { return s.seek(0, 1000); }, 100, rt::RtMixer::kMaxTailsPerPass},
        {"ranges (cue plays)", [](CommandSender& s) { return s.range(0, 1, 0, 1000); }, 100,
         rt::RtMixer::kMaxTailsPerPass},
        {"a few gains: all at once", [](CommandSender& s) { return s.gain(0, 0.5); }, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt::RtMixer mixer(44100);
        CommandSender sender(mixer);
        std::vector<uint32_t> seqs;
        for (int i = 0; i < c.sent; ++i) seqs.push_back(c.send(sender));
        const bool more = mixer.drainCommands();
        EXPECT_EQ(acked(mixer, 0), seqs[size_t(c.firstPass - 1)]);
        EXPECT_EQ(more, c.firstPass < c.sent);
        int passes = 1;
        while (mixer.drainCommands()) ++passes;
        EXPECT_EQ(acked(mixer, 0), seqs.back()) << "the rest at the next passes";
        EXPECT_LE(passes, c.sent / c.firstPass + 1);
    }
}

// While the audio thread stalls, a fader moved by hand sends values by the
// thousand: the queue keeps one of each kind per player (and band), the
// newest, in the order sent; other commands all wait.
TEST(CommandQueue, WaitingValuesOfOnePlayerAreMergedAndTheRestKeepsItsOrder) {
    rt::RtMixer mixer(44100);
    CommandSender sender(mixer);
    for (int i = 0; i < 4096; ++i) sender.loop(3, false);  // fills the ring
    ASSERT_EQ(sender.waiting(), 0u);
    sender.pause(0, 1);
    for (int i = 0; i < 2000; ++i) {
        sender.gain(0, i / 2000.0);
        sender.gain(1, i / 4000.0);
        sender.speed(0, 1.0 + i / 20000.0, rt::SpeedMode::Tempo);
        sender.eqBand(0, 3, rt::BandCoefficients{});
        sender.eqBand(0, 4, rt::BandCoefficients{});
    }
    const uint32_t lastGain1 = sender.gain(1, 0.25);
    const uint32_t seek = sender.seek(0, 500);
    EXPECT_EQ(sender.waiting(), 7u) << "a pause, a gain for each player, a speed, two bands, a seek";

    while (mixer.drainCommands()) {
    }
    ASSERT_EQ(acked(mixer, 3), 4096u);
    EXPECT_TRUE(sender.flush());
    EXPECT_EQ(sender.waiting(), 0u);
    while (mixer.drainCommands()) {
    }
    EXPECT_EQ(acked(mixer, 0), seek) << "player 0's last command is applied last";
    EXPECT_EQ(acked(mixer, 1), lastGain1) << "the last gain of player 1 is the one applied";
}

}  // namespace
