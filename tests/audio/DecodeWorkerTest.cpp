// The decode worker's own thread: how soon it serves a wake-up.
#include <gtest/gtest.h>

#include <array>
#include <atomic>

#include "audio/engine/DecodeWorker.h"
#include "common/Mp3Fixture.h"
#include "common/TestEnv.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// A worker at rest looks only once a second; a lone wake (a jump on a deck)
// must bring a pass at once. The deadline is generous beside a pass of a few
// milliseconds, and far short of the second the worker would otherwise sleep.
TEST(DecodeWorker, ALoneWakeAtRestIsServedAtOnce) {
    TempHome home;
    const QString path = home.file(QStringLiteral("long.mp3"));
    ASSERT_TRUE(writeMp3(path, sineSignal(44100, 440, 0.5, 30L * 44100), {}));
    std::array<std::atomic<int64_t>, 1> readFrames{};
    std::array<ReadHazard, 1> hazards{};
    std::atomic<uint32_t> useClock{1};
    DecodeWorker worker(1, 64, readFrames.data(), hazards.data(), &useClock);
    QString error;
    const std::shared_ptr<DecodedTrack> track = DecodedTrack::open(path, worker.pool(), &error);
    ASSERT_TRUE(track) << error.toStdString();
    worker.startThread();
    worker.setTrack(0, track);
    ASSERT_TRUE(waitUntil([&] { return track->isReady(0); }));
    // Ten still passes 20 ms apart, then it rests; a pass that ends now starts
    // a second's sleep.
    ASSERT_TRUE(waitUntil([&] { return worker.passes() >= 13; }));
    const int resting = worker.passes();
    ASSERT_TRUE(waitUntil([&] { return worker.passes() > resting; }));

    constexpr int kChunk = 50;
    ASSERT_LT(kChunk, track->chunkCount());
    ASSERT_FALSE(track->isReady(kChunk));
    worker.addHint(0, int64_t(kChunk) * kChunkFrames);
    EXPECT_TRUE(waitUntil([&] { return track->isReady(kChunk); }, 500)) << "served by the wake, not a second later";
}

}  // namespace
