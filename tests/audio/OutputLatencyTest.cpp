// The outputs' buffer length over time, on a clock the test steps by hand.
#include <gtest/gtest.h>

#include <vector>

#include "audio/engine/OutputLatency.h"

using namespace velmora;

namespace {

constexpr int64_t kSecond = 1'000'000'000;

struct Step {
    double atS;      // seconds since the start
    int stallMs;     // > 0: an underflow after a stall this long; 0: a tick
    int expectMs;    // the length after it
};

struct Case {
    const char* name;
    int startMs;
    std::vector<Step> steps;
};

TEST(OutputLatency, GrowsAtAnUnderflowAndStepsBackAfterQuietSpells) {
    const Case cases[] = {
        {"one stall at 40 ms: back at the start in three steps of 30 s",
         40,
         {{10, 100, 250}, {39, 0, 250}, {40, 0, 125}, {69, 0, 125}, {70, 0, 62}, {100, 0, 40}, {200, 0, 40}}},
        {"doubling when the stall was short; not below the start",
         120,
         {{5, 20, 240}, {34, 0, 240}, {35, 0, 120}, {300, 0, 120}}},
        {"an underflow while stepping back grows again, and the steps from there wait twice as long",
         40,
         {{0, 100, 250}, {30, 0, 125}, {45, 30, 250}, {104, 0, 250}, {105, 0, 125}, {164, 0, 125}, {165, 0, 62}}},
        {"an underflow before any step back keeps the spell",
         40,
         {{0, 100, 250}, {20, 100, 250}, {49, 0, 250}, {50, 0, 125}}},
        {"a machine that stalls every two minutes: the spell doubles at each stall a step back ran into",
         40,
         {{20, 50, 200}, {50, 0, 100}, {80, 0, 50}, {110, 0, 40}, {140, 50, 200}, {200, 0, 100},
          {260, 0, 50}, {320, 0, 40}, {380, 50, 200}, {499, 0, 200}, {500, 0, 100}}},
        {"ten calm minutes at the start length: the spell is 30 s again",
         40,
         {{0, 100, 250}, {30, 0, 125}, {40, 30, 250}, {100, 0, 125}, {160, 0, 62}, {220, 0, 40},
          {819, 0, 40}, {820, 0, 40}, {900, 100, 250}, {930, 0, 125}}},
        {"one stall heard on two outputs grows the buffer once; a stall a second later grows it again",
         40,
         {{10, 20, 80}, {10.02, 5, 80}, {11.5, 20, 160}}},
        {"at the most it stays there; a tick before any underflow changes nothing",
         100,
         {{1, 0, 100}, {2, 200, 250}, {3, 200, 250}, {33, 0, 125}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutputLatency latency(c.startMs);
        EXPECT_EQ(latency.currentMs(), c.startMs);
        for (const Step& s : c.steps) {
            const auto now = int64_t(s.atS * double(kSecond));
            const int got = s.stallMs > 0 ? latency.underflow(now, s.stallMs) : latency.tick(now);
            EXPECT_EQ(got, s.expectMs) << "at " << s.atS << " s";
            EXPECT_EQ(latency.currentMs(), s.expectMs);
        }
    }
}

}  // namespace
