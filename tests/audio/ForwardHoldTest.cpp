#include <gtest/gtest.h>

#include "audio/engine/PlayerPosition.h"

namespace velmora {
namespace {

// Each step answers one reading of a playing position; the hold keeps jitter
// from reading backwards and lets a jump, a new track, a pause or a loop through.
TEST(ForwardHold, AStepBackWithinTheJitterAnswersTheLastPositionOnly) {
    int trackA = 0, trackB = 0;
    struct Step {
        const char* what;
        int64_t frame;
        uint32_t jumpSeq;
        const void* track;
        bool playing;
        int64_t answer;
    };
    const Step steps[] = {
        {"plays on", 1000, 1, &trackA, true, 1000},
        {"a step back of 400 frames, under the 500 of jitter, is held", 600, 1, &trackA, true, 1000},
        {"and moves on once past it", 1200, 1, &trackA, true, 1200},
        {"a loop going round (over the jitter) is taken", 200, 1, &trackA, true, 200},
        {"a jump back is taken", 100, 2, &trackA, true, 100},
        {"a pause answers as it is", 50, 2, &trackA, false, 50},
        {"play after the pause starts afresh", 40, 2, &trackA, true, 40},
        {"another track starts afresh", 10, 2, &trackB, true, 10},
    };
    ForwardHold hold;
    for (const Step& s : steps)
        EXPECT_EQ(hold.answer(s.frame, s.jumpSeq, s.track, s.playing, 500), s.answer) << s.what;
}

}  // namespace
}  // namespace velmora
