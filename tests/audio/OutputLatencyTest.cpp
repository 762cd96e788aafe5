// The outputs' buffer length over time, on a clock the test steps by hand.
#include <gtest/gtest.h>

#include <vector>

#include "audio/engine/OutputLatency.h"

using namespace velmora;

namespace {

constexpr int64_t kSecond = 1'000'000'000;

int64_t at(double seconds) { return int64_t(seconds * double(kSecond)); }

enum class Kind { Tick, Underflow, Absorbed };

struct Step {
    double atS;      // seconds since the start
    Kind kind;
    int stallMs;     // the stall an underflow or an absorbed stall reports
    int expectMs;    // the length after it
};

struct Case {
    const char* name;
    int startMs;
    std::vector<Step> steps;
};

constexpr Kind T = Kind::Tick, U = Kind::Underflow, A = Kind::Absorbed;

TEST(OutputLatency, GrowsAtAnUnderflowAndStepsBackAfterQuietSpells) {
    const Case cases[] = {
        {"a stall that ran the buffer dry counts as at least its length: room for four times it, for ten minutes,"
         " then a step back every 30 s",
         40,
         {{10, U, 15, 160}, {40, T, 0, 160}, {659, T, 0, 160}, {671, T, 0, 80}, {700, T, 0, 80}, {701, T, 0, 40}}},
        {"at most the most; not below the start",
         150,
         {{5, U, 20, 500}, {35, T, 0, 500}, {666, T, 0, 250}, {696, T, 0, 150}, {900, T, 0, 150}}},
        {"a stall the buffer absorbed holds the step back as one heard does",
         40,
         {{0, U, 60, 240}, {300, A, 45, 240}, {661, T, 0, 180}, {691, T, 0, 180}, {959, T, 0, 180}, {961, T, 0, 90}}},
        {"one stall heard on two outputs grows the buffer once; a stall a second later grows it again",
         40,
         {{10, U, 5, 160}, {10.02, U, 5, 160}, {11.5, U, 5, 500}}},
        {"an underflow ignored as the same stall does not restart its second",
         40,
         {{0, U, 5, 160}, {0.6, U, 5, 160}, {1.2, U, 5, 500}}},
        {"at the most it stays there; a tick before any underflow changes nothing",
         100,
         {{1, T, 0, 100}, {2, U, 200, 500}, {3, U, 200, 500}, {33, T, 0, 500}}},
        {"a stall that comes close grows the buffer at the next tick, before one is heard",
         40,
         {{10, U, 20, 160}, {100, A, 60, 240}, {101, T, 0, 240}, {400, A, 30, 240}}},
        {"an underflow measured short (the stall was not over) grows on when its whole length is fed",
         40,
         {{10, U, 30, 160}, {10.2, A, 75, 300}, {11, T, 0, 300}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutputLatency latency(c.startMs);
        EXPECT_EQ(latency.currentMs(), c.startMs);
        for (const Step& s : c.steps) {
            const int64_t now = at(s.atS);
            if (s.kind == A) latency.stalled(now, s.stallMs);
            const int got = s.kind == U ? latency.underflow(now, s.stallMs) : latency.tick(now);
            EXPECT_EQ(got, s.expectMs) << "at " << s.atS << " s";
            EXPECT_EQ(latency.currentMs(), s.expectMs);
        }
    }
}

struct Stall {
    double atS;
    int ms;
};

// A machine that stalls at the given times: the outputs are ticked once a
// second, and a stall longer than the stream's half of the buffer is heard (an
// underflow), a shorter one absorbed. Answers the times of the gaps heard; `lengthAt` gets
// the length at each whole second.
std::vector<double> play(int startMs, const std::vector<Stall>& stalls, int seconds, std::vector<int>* lengthAt) {
    OutputLatency latency(startMs);
    std::vector<double> heard;
    size_t next = 0;
    for (int s = 0; s < seconds; ++s) {
        for (; next < stalls.size() && stalls[next].atS < s + 1; ++next) {
            const Stall& st = stalls[next];
            if (st.ms > latency.currentMs() / 2) {
                heard.push_back(st.atS);
                latency.underflow(at(st.atS), st.ms);
            } else {
                latency.stalled(at(st.atS), st.ms);
            }
        }
        latency.tick(at(s + 1));
        if (lengthAt) lengthAt->push_back(latency.currentMs());
    }
    return heard;
}

TEST(OutputLatency, NeverStepsBackIntoAStallItHasSeen) {
    // 90 ms every two minutes for an hour: heard once, then held.
    std::vector<Stall> periodic;
    for (int t = 60; t < 3600; t += 120) periodic.push_back({double(t), 90});
    std::vector<int> lengths;
    const std::vector<double> heard = play(40, periodic, 3600, &lengths);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], 60);
    for (int s = 61; s < 3600; ++s) ASSERT_GE(lengths[size_t(s)], 200) << "at " << s << " s";

    // One stall at start-up, then calm: held for ten minutes, back at the start soon after.
    lengths.clear();
    EXPECT_EQ(play(40, {{5, 120}}, 1200, &lengths).size(), 1u);
    EXPECT_EQ(lengths[60], 480);
    EXPECT_EQ(lengths[590], 480);
    EXPECT_EQ(lengths[780], 40);

    // Stalls that grow longer grow the buffer again: heard when they outgrow
    // it at once, not when they creep up.
    lengths.clear();
    const std::vector<double> growing =
        play(40, {{10, 45}, {130, 60}, {200, 80}, {250, 190}, {370, 120}, {490, 240}}, 900, &lengths);
    EXPECT_EQ(growing, (std::vector<double>{10, 250}));
    EXPECT_EQ(lengths[100], 180);
    EXPECT_EQ(lengths[150], 240);
    EXPECT_EQ(lengths[220], 320);
    for (int s = 250; s < 900; ++s) ASSERT_EQ(lengths[size_t(s)], 500) << "at " << s << " s";
}

}  // namespace
