// End to end on the private sound server that the test command starts (two
// null outputs, "PA_Out" and "Monitor_Out"): what a player plays is recorded
// from the monitor of the output it is routed to, and only from there.
#include <gtest/gtest.h>

#include <sched.h>

#include <QDir>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <string>

#include "audio/AudioEngine.h"
#include "audio/engine/PulseBackend.h"
#include "common/Mp3Fixture.h"
#include "common/PlayingOnPaOut.h"
#include "common/SignalMeasure.h"
#include "common/SoundServerRecording.h"
#include "common/TestEnv.h"

using namespace velmora;
using namespace velmora::test;

namespace {

std::string readingsText(const QList<qint32>& readings) {
    std::string text;
    for (qint32 ms : readings) text += std::to_string(ms) + " ";
    return text;
}

// How many of the server's playback streams are corked and how many run.
std::pair<int, int> corkedAndRunning() {
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")});
    if (!pactl.waitForFinished(5000)) return {-1, -1};
    const QByteArray out = pactl.readAllStandardOutput();
    return {int(out.count("Corked: yes")), int(out.count("Corked: no"))};
}

// A 1 kHz tone at half scale, `seconds` long, in the test's data folder.
QString toneFile(const TempHome& home, int seconds) {
    const QString path = home.file("tone.mp3");
    EXPECT_TRUE(writeMp3(path, sineSignal(44100, 1000, 0.5, seconds * 44100), {}));
    return path;
}

TEST(SoundServer, ToneGoesToItsOutputAndFollowsAMove) {
    if (!soundServerAvailable()) GTEST_SKIP() << "no private sound server (VELMORA_TEST_SOUND_SERVER, PULSE_SERVER)";
    TempHome home;
    const QString path = toneFile(home, 30);

    AudioEngine engine(std::make_unique<PulseBackend>(100));
    engine.connectOutput();
    const int pa = deviceNamed(engine, "PA_Out");
    const int mon = deviceNamed(engine, "Monitor_Out");
    ASSERT_GT(pa, 0);
    ASSERT_GT(mon, 0);
    ASSERT_EQ(engine.InitPlayers(4, 0, pa, pa, pa, mon), 4);

    MonitorRecorder paRec(QStringLiteral("pa_out.monitor"));
    MonitorRecorder monRec(QStringLiteral("monitor_out.monitor"));
    ASSERT_TRUE(paRec.started());
    ASSERT_TRUE(monRec.started());

    ASSERT_TRUE(engine.LoadSound(0, path));
    engine.PlaySound(0);
    ASSERT_GT(paRec.waitForLevel(0.2), 0.2) << "the tone reaches PA_Out";
    const auto [paHeard, monHeard] = listen(paRec, monRec);
    EXPECT_GT(paHeard.level, 0.2);
    EXPECT_NEAR(paHeard.hz, 1000.0, 10.0);
    EXPECT_LT(monHeard.level, 0.01);
    EXPECT_EQ(engine.GetPlayerStatus(0), PlayerStatus::Playing);

    // Moving the player while it plays moves the sound, and it plays on from
    // where it was.
    const qint32 beforeMove = engine.GetPosition(0);
    engine.SetOutputDevice(0, mon);
    ASSERT_GT(monRec.waitForLevel(0.2), 0.2) << "the tone reaches Monitor_Out";
    const auto [paAfter, monAfter] = listen(paRec, monRec);
    EXPECT_LT(paAfter.level, 0.01);
    EXPECT_GT(monAfter.level, 0.2);
    EXPECT_GT(engine.GetPosition(0), beforeMove + 2000);

    // The position is what is heard: a jump reads back at once, and from there
    // the position never goes back and moves on while the output plays. (How it
    // trails the render, holds at a jump target and keeps time is checked sample
    // by sample on the offline output, where no recorder can be late.)
    engine.SetPosition(0, 20000);
    EXPECT_EQ(engine.GetPosition(0), 20000);
    QList<qint32> readings{20000};
    EXPECT_TRUE(waitUntil([&] {
        readings << engine.GetPosition(0);
        return readings.back() >= 21000 || readings.back() < readings[readings.size() - 2];
    }));
    EXPECT_TRUE(std::is_sorted(readings.begin(), readings.end())) << readingsText(readings);
    EXPECT_GE(readings.back(), 21000);

    // What is heard trails what was rendered by the stream's buffering (100 ms
    // asked, the output's own latency added): for a run of readings in a row it
    // is at least 40 ms behind. An output whose latency were not counted would
    // be heard where it is rendered, but for a moment at each write.
    int behindInARow = 0;
    EXPECT_TRUE(waitUntil([&] {
        const qint64 heard = engine.positionFrames(0);
        behindInARow = engine.renderedFrames(0) - heard >= 40 * 44100 / 1000 ? behindInARow + 1 : 0;
        return behindInARow >= 10;
    }));
}

// A stall longer than the outputs' buffer (here the test holds the audio
// thread, as a stalling system does): the server reports an underflow, every
// output's buffer grows, one line in the log says so with the count, and the
// player goes on where it was. A new engine starts at the configured latency.
TEST(SoundServer, AnUnderflowGrowsEveryOutputAndIsLogged) {
    if (!soundServerAvailable()) GTEST_SKIP() << "no private sound server (VELMORA_TEST_SOUND_SERVER, PULSE_SERVER)";
    TempHome home;
    const QString path = toneFile(home, 60);
    constexpr int kLatency = 100;
    auto backend = std::make_unique<PulseBackend>(kLatency);
    PulseBackend* pulse = backend.get();
    AudioEngine engine(std::move(backend));
    ASSERT_TRUE(engine.connectOutput());
    const int pa = deviceNamed(engine, "PA_Out");
    const int mon = deviceNamed(engine, "Monitor_Out");
    ASSERT_GT(pa, 0);
    ASSERT_GT(mon, 0);
    ASSERT_EQ(engine.InitPlayers(4, 0, pa, mon, pa, mon), 4);
    ASSERT_TRUE(engine.LoadSound(0, path));
    engine.PlaySound(0);
    ASSERT_TRUE(waitUntil([&] { return engine.GetPosition(0) > 500; }));
    const OutputCounts first = engine.outputCounts(pa);
    EXPECT_EQ(first.latencyMs, kLatency);

    pulse->stallForTesting(4 * kLatency);
    ASSERT_TRUE(waitUntil([&] { return engine.outputCounts(pa).underflows > first.underflows; }));
    // The count is seen with the length grown for it, as the log line pairs them.
    EXPECT_GE(engine.outputCounts(pa).latencyMs, 2 * kLatency);
    const qint32 after = engine.GetPosition(0);
    EXPECT_TRUE(waitUntil([&] { return engine.GetPosition(0) > after + 300; })) << "plays on";
    EXPECT_LE(engine.outputCounts(pa).latencyMs, PulseBackend::kMaxLatencyMs);
    EXPECT_EQ(engine.outputCounts(mon).latencyMs, engine.outputCounts(pa).latencyMs) << "outputs stay in step";
    EXPECT_TRUE(waitUntil([&] { return engine.outputCounts(pa).stallMs >= 3 * kLatency; }))
        << "the stall is measured: " << engine.outputCounts(pa).stallMs << " ms";
    // Both outputs ran dry; the monitor's line can come first and the PA's a
    // second later (one line a second at most).
    ASSERT_TRUE(waitUntil([&] {
        const QByteArray log = readBytes(home.file("Logs/ErrLog.log"));
        return log.contains("underflows so far") && log.contains("PA_Out");
    }));
    const QByteArray log = readBytes(home.file("Logs/ErrLog.log"));
    EXPECT_TRUE(log.contains("PA_Out")) << log.toStdString();
    EXPECT_FALSE(log.contains("latency now 100 ms")) << log.toStdString();
    EXPECT_EQ(engine.GetPlayerStatus(0), PlayerStatus::Playing);

    AudioEngine again(std::make_unique<PulseBackend>(kLatency));
    ASSERT_EQ(again.InitPlayers(4, 0, pa, mon, pa, mon), 4);
    EXPECT_EQ(again.outputCounts(pa).latencyMs, kLatency) << "a new run starts at the configured latency";
    EXPECT_EQ(again.outputCounts(pa).underflows, 0u);
}

// A stall shorter than the buffer is heard by no one, but it is measured all
// the same: the buffers never step back below what holds it.
TEST(SoundServer, AStallTheBufferAbsorbsIsMeasured) {
    if (!soundServerAvailable()) GTEST_SKIP() << "no private sound server (VELMORA_TEST_SOUND_SERVER, PULSE_SERVER)";
    TempHome home;
    const PlayingOnPaOut playing = playOnPaOut(toneFile(home, 60), PulseBackend::kMaxLatencyMs, 500);
    ASSERT_TRUE(playing.engine);
    playing.pulse->stallForTesting(120);
    EXPECT_TRUE(waitUntil([&] { return playing.engine->outputCounts(playing.pa).stallMs >= 80; }))
        << "measured: " << playing.engine->outputCounts(playing.pa).stallMs << " ms";
}

// With nothing playing or paused the outputs rest; the next play wakes them
// and the tone is heard again.
TEST(SoundServer, IdleOutputsRestAndWakeForTheNextPlay) {
    if (!soundServerAvailable()) GTEST_SKIP() << "no private sound server (VELMORA_TEST_SOUND_SERVER, PULSE_SERVER)";
    TempHome home;
    const QString path = toneFile(home, 30);
    AudioEngine engine(std::make_unique<PulseBackend>(100));
    ASSERT_TRUE(engine.connectOutput());
    const int pa = deviceNamed(engine, "PA_Out");
    ASSERT_GT(pa, 0);
    ASSERT_EQ(engine.InitPlayers(4, 0, pa, pa, pa, pa), 4);
    MonitorRecorder paRec(QStringLiteral("pa_out.monitor"));
    ASSERT_TRUE(paRec.started());

    ASSERT_TRUE(engine.LoadSound(0, path));
    EXPECT_TRUE(waitUntil([&] { return engine.outputsQuiet(); })) << "nothing plays: the outputs rest";
    EXPECT_TRUE(waitUntil([&] { return corkedAndRunning() == std::make_pair(1, 0); }))
        << "its stream is corked on the server";
    engine.PlaySound(0);
    EXPECT_FALSE(engine.outputsQuiet());
    EXPECT_TRUE(waitUntil([&] { return corkedAndRunning() == std::make_pair(0, 1); }));
    ASSERT_TRUE(waitUntil([&] { return engine.GetPosition(0) > 1500; }));
    EXPECT_GT(paRec.waitForLevel(0.2), 0.2);

    engine.PauseSound(0);
    engine.quietenIfIdle();
    EXPECT_FALSE(engine.outputsQuiet()) << "a paused player keeps its output awake";
    engine.StopSound(0);
    EXPECT_TRUE(waitUntil([&] { return engine.outputsQuiet(); }));
    const qint32 stoppedAt = engine.GetPosition(0);
    engine.SetPosition(0, 10000);  // applied while the outputs rest
    EXPECT_EQ(engine.GetPosition(0), 10000);
    engine.PlaySound(0);
    ASSERT_TRUE(waitUntil([&] { return engine.GetPosition(0) > 10500; })) << "from " << stoppedAt;
    EXPECT_GT(paRec.waitForLevel(0.2), 0.2) << "heard again after the rest";
}

// The thread that feeds the outputs runs at real-time priority, or the log says
// why it could not. Listing the outputs (which allocates and locks) has a
// thread of its own at normal priority.
TEST(SoundServer, TheSoundThreadIsRealTimeOrTheLogSaysWhyNot) {
    if (!soundServerAvailable()) GTEST_SKIP() << "no private sound server (VELMORA_TEST_SOUND_SERVER, PULSE_SERVER)";
    TempHome home;
    AudioEngine engine(std::make_unique<PulseBackend>(100));
    ASSERT_TRUE(engine.connectOutput());
    int soundThreads = 0, realTime = 0, listThreads = 0, listRealTime = 0;
    for (const QString& tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray name = readBytes(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
        const bool sound = name.startsWith("threaded-ml");
        const bool list = name.startsWith("velmora-outputs");
        if (!sound && !list) continue;
        const int policy = sched_getscheduler(tid.toInt()) & ~SCHED_RESET_ON_FORK;
        const bool rt = policy == SCHED_FIFO || policy == SCHED_RR;
        (sound ? soundThreads : listThreads) += 1;
        (sound ? realTime : listRealTime) += rt ? 1 : 0;
    }
    ASSERT_EQ(soundThreads, 1);
    EXPECT_EQ(listThreads, 1);
    EXPECT_EQ(listRealTime, 0);
    if (realTime == 0) {
        EXPECT_TRUE(readBytes(home.file("Logs/ErrLog.log")).contains("without real-time priority"));
    }
}

TEST(NullOutput, PlaysInRealTimeAndEndsOnce) {
    TempHome home;
    const QString path = home.file("short.mp3");
    ASSERT_TRUE(writeMp3(path, sineSignal(44100, 440, 0.5, 2 * 44100), {}));
    qputenv("VELMORA_AUDIO", "null");
    AudioEngine engine;
    qunsetenv("VELMORA_AUDIO");
    ASSERT_EQ(engine.InitPlayers(4, 0, 0, 0, 0, 0), 4);
    EXPECT_EQ(engine.GetOutputDeviceName(1), "Monitor_Out");
    int done = 0;
    QObject::connect(&engine, &AudioEngineInterface::SoundDone, [&](int p) { done += p == 2 ? 1 : 100; });
    ASSERT_TRUE(engine.LoadSound(2, path));
    engine.PlaySound(2);
    // The clocked output moves the position on while the player plays (the
    // track lasts long enough that no loaded machine sees it end first).
    EXPECT_TRUE(waitUntil([&] { return engine.GetPosition(2) > 50; }));
    EXPECT_EQ(engine.GetPlayerStatus(2), PlayerStatus::Playing);
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(waitUntil([&] { return done > 0; }));
    EXPECT_EQ(engine.GetPlayerStatus(2), PlayerStatus::Stopped);
    // Another player plays on the same output for a while past that end: the
    // ended one is not reported again.
    ASSERT_TRUE(engine.LoadSound(3, path));
    engine.PlaySound(3);
    EXPECT_TRUE(waitUntil([&] { return engine.GetPosition(3) > 300; }));
    engine.deliverEvents();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(engine.GetPlayerStatus(2), PlayerStatus::Stopped);
}

}  // namespace
