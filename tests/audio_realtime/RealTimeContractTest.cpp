// The mixer's real-time work never allocates, frees or locks: the engine is
// driven on its offline backend through loads, speeds, the equaliser, jumps,
// loops and routing while every allocation, free and mutex lock made inside
// that work is counted.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>

#include "common/Mp3Fixture.h"
#include "common/PlayingOnPaOut.h"
#include "RealTimeCounter.h"
#include "audio/AudioEngine.h"
#include "audio/engine/NullBackends.h"
#include "audio/engine/PulseBackend.h"
#include "audio/rt/RtMixer.h"
#include "common/SoundServerRecording.h"
#include "common/TestEnv.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// The offline backend's device indices that render() and SetOutputDevice take; the routing cases
// rely on the monitor being 1 and pa_out being 2.
constexpr int kMonitorDevice = 1;  // "monitor_out" sorts before "pa_out"
constexpr int kPaDevice = 2;

// The suite shares one set of MP3 tones in a temporary home, while each test, and each case inside
// expectNoneCounted, gets its own four-player engine on the offline backend.
class RealTimeContract : public ::testing::Test {
protected:
    // Writes a six-second 440 Hz sine at amplitude 0.5 for each rate, named tone<rate>.mp3, the
    // same name file() rebuilds. A failed ASSERT returns from this function and leaves the later
    // rates unwritten.
    static void SetUpTestSuite() {
        s_home = new TempHome;
        for (int rate : {32000, 44100, 48000}) {
            const QString path = s_home->file(QStringLiteral("tone%1.mp3").arg(rate));
            Mp3Spec spec;
            spec.sampleRate = rate;
            // The count is frames as a long: at 48000 Hz that is 288000.
            ASSERT_TRUE(writeMp3(path, sineSignal(rate, 440, 0.5, 6L * rate), spec));
        }
    }
    static void TearDownTestSuite() {
        delete s_home;
        s_home = nullptr;
    }
    static QString file(int rate) { return s_home->file(QStringLiteral("tone%1.mp3").arg(rate)); }

    // Assigning a new engine destroys the previous one here, outside any counting, so calling
    // SetUp again gives a clean start.
    void SetUp() override {
        engine = std::make_unique<AudioEngine>(std::make_unique<OfflineBackend>());
        ASSERT_EQ(engine->InitPlayers(4, 0, 0, 0, 0, 0), 4);
    }

    // The scratch buffer is allocated by the test, not inside the real-time scope, so the first
    // test shows it is not counted; only what renderOffline does while mixing can be.
    void render(int device, long frames) {
        std::vector<float> out(size_t(frames) * 2);
        ASSERT_TRUE(engine->renderOffline(device, out.data(), int(frames)));
    }
    // Loading runs on the test's thread, which is why a load inside a case does not itself have to
    // be free of allocations.
    void load(int player, int rate) { ASSERT_TRUE(engine->LoadSound(player, file(rate))); }
    // Loads and plays a file on player 0 for a moment.
    void playing(int rate) {
        load(0, rate);
        engine->PlaySound(0);
        // 8192 frames get playback under way before a case's own steps start.
        render(kPaDevice, 8192);
    }

    struct Case {
        const char* name;
        std::function<void()> run;
    };
    // Runs each case on a fresh engine and expects nothing counted in any.
    void expectNoneCounted(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SetUp();
            resetRealTimeCounts();
            c.run();
            const RealTimeCounts n = realTimeCounts();
            engine.reset();
            std::printf("%-60s allocations %ld, frees %ld, locks %ld\n", c.name, n.allocations, n.frees, n.locks);
            EXPECT_EQ(n.allocations, 0);
            EXPECT_EQ(n.frees, 0);
            EXPECT_EQ(n.locks, 0);
        }
    }

    static inline TempHome* s_home = nullptr;
    std::unique_ptr<AudioEngine> engine;
};

// The counter sees what it must, and only inside the real-time work.
TEST_F(RealTimeContract, TheCounterCountsInsideTheRealTimeScopeOnly) {
    std::mutex m;
    resetRealTimeCounts();
    {
        // volatile keeps the compiler from removing the new/delete pair, so the check really
        // proves that work outside a scope is ignored.
        volatile int* p = new int(1);
        delete p;
        m.lock();
        m.unlock();
    }
    EXPECT_EQ(realTimeCounts().allocations, 0);
    EXPECT_EQ(realTimeCounts().locks, 0);
    {
        // Inside a RealTimeScope the same single allocation, free and lock must each count exactly
        // once.
        const rt::RealTimeScope scope;
        volatile int* p = new int(1);
        delete p;
        m.lock();
        m.unlock();
    }
    const RealTimeCounts n = realTimeCounts();
    EXPECT_EQ(n.allocations, 1);
    EXPECT_EQ(n.frees, 1);
    EXPECT_EQ(n.locks, 1);
}

TEST_F(RealTimeContract, NothingIsAllocatedFreedOrLockedWhileMixing) {
    expectNoneCounted({
        {"load a 44.1 kHz file and play it",
         [&] {
             playing(44100);
             render(kPaDevice, 44100);
         }},
        {"load a 32 kHz file and play it",
         [&] {
             playing(32000);
             render(kPaDevice, 44100);
         }},
        {"load a 48 kHz file and play it",
         [&] {
             playing(48000);
             render(kPaDevice, 44100);
         }},
        {"load a 44.1 kHz file over a playing deck",
         [&] {
             // A 48 kHz deck is replaced by a 44.1 kHz file while it plays, so the mixer must
             // switch rates without allocating.
             playing(48000);
             load(0, 44100);
             engine->PlaySound(0);
             render(kPaDevice, 22050);
         }},
        {"pitch +8 %, then -20 %, then back to 0 %",
         [&] {
             playing(44100);
             for (float percent : {8.0f, -20.0f, 0.0f}) {
                 engine->SetPitch(0, percent);
                 render(kPaDevice, 8192);
             }
         }},
        {"tempo -8 % on a 44.1 kHz file",
         [&] {
             playing(44100);
             engine->SetTempo(0, -8.0f);
             render(kPaDevice, 22050);
         }},
        {"equaliser: gains on every band, a band re-centred",
         [&] {
             playing(44100);
             // Odd bands get -6 and even bands +9, so band 1 is -6, band 2 is +9 and so on up to
             // band 10.
             for (int band = 1; band <= 10; ++band) engine->SetEQGain(0, band, band % 2 ? -6 : 9);
             render(kPaDevice, 8192);
             // Band 4 is re-centred and then its gain zeroed, each followed by a render so both
             // changes reach the mixer.
             engine->SetupEQBand(0, 4, 300, 6, 0);
             engine->SetEQGain(0, 4, 0);
             render(kPaDevice, 8192);
         }},
        {"volume and output volume ramps",
         [&] {
             playing(44100);
             engine->SetVolume(0, 30);
             engine->SetOutputVolume(0, 70);
             render(kPaDevice, 8192);
         }},
        {"jumps: a position, a step forward and back",
         [&] {
             playing(44100);
             engine->SetPosition(0, 4000);
             render(kPaDevice, 4096);
             engine->StepBack(0);
             render(kPaDevice, 4096);
             engine->StepForward(0);
             render(kPaDevice, 4096);
         }},
        {"a looping range played round several times",
         [&] {
             load(0, 44100);
             // Looping is set before the range plays so that rendering a full second at 44.1 kHz
             // passes the range's end more than once and exercises the wrap back to its start.
             engine->SetProperty(0, PlayerProperty::Looping, 1);
             engine->PlaySoundRange(0, 1000, 1200);
             render(kPaDevice, 44100);
         }},
        {"a range played to its end, pause, resume, stop",
         [&] {
             load(0, 44100);
             engine->PlaySoundRange(0, 500, 600);
             render(kPaDevice, 8192);
             engine->PlaySound(0);
             render(kPaDevice, 4096);
             engine->PauseSound(0);
             render(kPaDevice, 4096);
             engine->ResumeSound(0);
             render(kPaDevice, 4096);
             engine->StopSound(0);
             render(kPaDevice, 4096);
         }},
        {"routing to another output and back while playing",
         [&] {
             playing(44100);
             // Both outputs are rendered after each switch, so the output that loses the deck and
             // the one that gains it both mix through the change.
             engine->SetOutputDevice(0, kMonitorDevice);
             render(kPaDevice, 4096);
             render(kMonitorDevice, 4096);
             engine->SetOutputDevice(0, kPaDevice);
             render(kMonitorDevice, 4096);
             render(kPaDevice, 4096);
         }},
        {"two decks at 32 and 48 kHz on two outputs",
         [&] {
             load(0, 32000);
             load(1, 48000);
             engine->SetOutputDevice(1, kMonitorDevice);
             engine->PlaySound(0);
             engine->PlaySound(1);
             // The two outputs are rendered in turn four times, each mixing its own deck at a
             // different source rate.
             for (int i = 0; i < 4; ++i) {
                 render(kPaDevice, 4096);
                 render(kMonitorDevice, 4096);
             }
         }},
        {"decoding behind: silence and a wake-up for the decoder",
         [&] {
             load(0, 44100);
             // With decoding no longer done first, the jump leaves nothing decoded at the new
             // position. The mixer must output silence and wake the decoder, and the silentBlocks
             // check proves that path was taken.
             engine->offlineBackend()->setDecodeFirst(false);
             engine->SetPosition(0, 5000);
             engine->PlaySound(0);
             render(kPaDevice, 4096);
             EXPECT_GT(engine->outputCounts(kPaDevice).silentBlocks, 0u) << "the decoder was behind";
         }},
    });
}

// The stretcher set up for a file's rate on the audio thread.
TEST_F(RealTimeContract, NothingIsAllocatedFreedOrLockedWhileStretching) {
    expectNoneCounted({
        {"tempo +12 % on a 48 kHz file",
         [&] {
             // Setting a tempo on a 48 kHz file makes the stretcher set itself up for that rate on
             // the audio thread.
             playing(48000);
             engine->SetTempo(0, 12.0f);
             render(kPaDevice, 22050);
         }},
        {"load a 32 kHz file over a playing deck, tempo +30 %",
         [&] {
             playing(44100);
             engine->SetTempo(0, 30.0f);
             render(kPaDevice, 8192);
             // The replacement file has another rate while +30 % is still in force, so the
             // stretcher is set up again for 32 kHz mid-play.
             load(0, 32000);
             engine->PlaySound(0);
             render(kPaDevice, 22050);
         }},
    });
}


// On the sound server: an underflow (here the test holds the audio thread longer
// than the buffer, as a stalling system does) is only counted and signalled on
// the stream's thread; the buffers grow on the outputs thread, since changing
// them allocates and locks.
TEST(SoundServerRealTimeContract, AnUnderflowGrowsTheBuffersOffTheStreamThread) {
    // Needs a private sound server and is skipped otherwise.
    if (!soundServerAvailable()) GTEST_SKIP() << "no private sound server (VELMORA_TEST_SOUND_SERVER, PULSE_SERVER)";
    TempHome home;
    const QString path = home.file(QStringLiteral("tone.mp3"));
    ASSERT_TRUE(writeMp3(path, sineSignal(44100, 440, 0.5, 30L * 44100), {}));
    constexpr int kLatency = 100;
    const PlayingOnPaOut playing = playOnPaOut(path, kLatency, 300);
    ASSERT_TRUE(playing.engine);
    AudioEngine& engine = *playing.engine;
    const OutputCounts before = engine.outputCounts(playing.pa);

    // The counts are reset just before the stall, so they cover only the stall and the recovery
    // from it.
    resetRealTimeCounts();
    // A 400 ms stall is four times the 100 ms buffer, so the stream must underflow.
    playing.pulse->stallForTesting(4 * kLatency);
    // The underflow count is compared with the baseline taken before the stall.
    ASSERT_TRUE(waitUntil([&] { return engine.outputCounts(playing.pa).underflows > before.underflows; }));
    // A latency above kLatency shows the buffers grew, and zero counts afterwards show that
    // growing them ran outside the real-time scope.
    ASSERT_TRUE(waitUntil([&] { return engine.outputCounts(playing.pa).latencyMs > kLatency; })) << "the buffers grew";
    const RealTimeCounts n = realTimeCounts();
    EXPECT_EQ(n.allocations, 0);
    EXPECT_EQ(n.frees, 0);
    EXPECT_EQ(n.locks, 0);
}

}  // namespace
