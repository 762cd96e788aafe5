// The jingle pad on the real engine: sample-exact on the offline backend, and
// end to end on the private sound server ("PA_Out" and "Monitor_Out").
#include <gtest/gtest.h>

#include <QTest>
#include <cmath>

#include "audio/AudioEngine.h"
#include "audio/engine/NullBackends.h"
#include "common/Mp3Fixture.h"
#include "common/SignalMeasure.h"
#include "common/SoundServerRecording.h"
#include "common/TestEnv.h"
#include "controls/ImageButton.h"
#include "core/ModuleState.h"
#include "core/SettingsRecords.h"
#include "jingles/JinglePad.h"
#include "jingles/JinglePanel.h"
#include "jingles/Jingles.h"
#include "shell/ConsoleWindow.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Sample rate for every MP3 written and every offline render here, so 1000 ms is exactly kRate
// frames: the slot's 1000 ms start is frame 44100 of the source.
constexpr int kRate = 44100;

// A rising sweep: no stretch of it looks like another, so a misplaced start shows.
std::vector<float> sweep(long frames, double amplitude) {
    // Interleaved stereo with two floats per frame; both channels get the same sample.
    std::vector<float> s(size_t(frames) * 2);
    double phase = 0;
    for (long i = 0; i < frames; ++i) {
        // The frequency climbs linearly from 200 Hz at frame 0 towards 2000 Hz at the last frame;
        // halfway through it is 1100 Hz.
        const double hz = 200.0 + 1800.0 * double(i) / double(frames);
        // The phase is accumulated rather than computed as hz times time, so the changing
        // frequency never makes the waveform jump.
        phase += 2.0 * M_PI * hz / kRate;
        s[size_t(2 * i)] = s[size_t(2 * i + 1)] = float(amplitude * std::sin(phase));
    }
    return s;
}

class JingleSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetModuleState();
        resetSettingsRecords();
        gGlobalParams.MonVol = 75;
    }
    void TearDown() override {
        // The jingles go before the window they were installed on, and both go before the global
        // state is reset.
        jingles.reset();
        window.reset();
        ResetModuleState();
        resetSettingsRecords();
    }
    // Builds the window, installs the jingles on the given engine, then selects feature 1 and
    // finishes its slide so the pad panel is in place at once; press() needs this to have run,
    // since jingles is empty until then.
    void install(AudioEngineInterface& engine) {
        window = std::make_unique<ConsoleWindow>();
        jingles = installJingles(*window, engine);
        window->imgFeatSel_MouseDown(1);
        window->featureSlide().finish();
    }
    // Emits only the pad's mouse-down signal, with button 1, and sends no release.
    void press(int pad) { emit jingles->panel().pad(pad)->mouseDown(1, 0, QPoint(4, 4)); }

    TempHome home;
    std::unique_ptr<ConsoleWindow> window;
    std::unique_ptr<Jingles> jingles;
};

TEST_F(JingleSoundTest, OfflineSlotPlaysExactlyItsStretchWhileADeckPlaysOn) {
    constexpr int kMonitor = 1, kPA = 2;  // the offline backend's outputs, "monitor_out" before "pa_out"
    AudioEngine engine(std::make_unique<OfflineBackend>());
    // The global hardware table names the same outputs that InitPlayers receives, so both agree on
    // where player 2 (the PA) sounds.
    gHardware = {kMonitor, kMonitor, kPA, kMonitor};
    ASSERT_EQ(engine.InitPlayers(4, 0, kMonitor, kMonitor, kPA, kMonitor), 4);
    const QString track = home.file(QStringLiteral("sweep.mp3"));
    const QString deckTrack = home.file(QStringLiteral("deck.mp3"));
    ASSERT_TRUE(writeMp3(track, sweep(5 * kRate, 0.3), {}));
    ASSERT_TRUE(writeMp3(deckTrack, sineSignal(kRate, 440, 0.3, 10 * kRate), {}));
    install(engine);

    // The whole track as the jingle player renders it, at the slot's volume.
    ASSERT_TRUE(engine.LoadSound(2, track));
    // The reference render uses volume 75, the same as the slot, so the two outputs can only
    // differ by where the stretch starts and stops.
    engine.SetVolume(2, 75);
    engine.PlaySound(2);
    std::vector<float> whole(size_t(4 * kRate) * 2);
    ASSERT_TRUE(engine.renderOffline(kPA, whole.data(), 4 * kRate));
    // Stopping the reference and delivering its events leaves player 2 stopped before the pad is
    // pressed.
    engine.StopSound(2);
    engine.deliverEvents();

    // A deck plays on the other output; the slot 1000..3000 ms is cut from the sweep.
    ASSERT_TRUE(engine.LoadSound(0, deckTrack));
    engine.PlaySound(0);
    // Slot 3 covers 1000..3000 ms of the sweep, which is 2 * 44100 = 88200 frames.
    jingles->context().jingleSlots[3] = JingleSlot{track, 1000, 3000, 75};
    press(3);
    ASSERT_TRUE(jingles->pad().playing(3));
    EXPECT_EQ(engine.GetPlayerStatus(2), PlayerStatus::Playing);

    // Three seconds are rendered, so the last second after the 2 s stretch can show silence.
    const long jingleFrames = 2 * kRate, rendered = 3 * kRate;
    std::vector<float> pa(size_t(rendered) * 2), mon(size_t(rendered) * 2);
    // 4410 frames is 100 ms, so this makes 30 blocks. Events are delivered after each block so
    // that the stop at 3000 ms is acted on while playback runs.
    for (long at = 0; at < rendered; at += 4410) {
        ASSERT_TRUE(engine.renderOffline(kPA, pa.data() + 2 * at, 4410));
        ASSERT_TRUE(engine.renderOffline(kMonitor, mon.data() + 2 * at, 4410));
        engine.deliverEvents();
    }
    // The stretch, sample for sample, but for the engine's short fades at its two ends.
    constexpr long kFade = 512;
    double worst = 0;
    // Frame i of the jingle is compared with frame kRate + i of the reference, which is the source
    // 1000 ms in; 512 frames at each end are left out because of the fades.
    for (long i = kFade; i < jingleFrames - kFade; ++i)
        for (int c = 0; c < 2; ++c)
            worst = std::max(worst, double(std::fabs(pa[size_t(2 * i + c)] - whole[size_t(2 * (kRate + i) + c)])));
    EXPECT_LT(worst, 1e-4) << "the jingle output holds the source between start and stop";
    EXPECT_GT(rms(pa.data() + 2 * kFade, jingleFrames - kFade), 0.1);
    // Silence is required to be exact from frame 88200 + 512 up to the last frame, 132300.
    EXPECT_EQ(peak(pa.data() + 2 * (jingleFrames + kFade), rendered - jingleFrames - kFade), 0.0f) << "and nothing after the stop";
    EXPECT_GT(rms(mon.data(), rendered), 0.1) << "the deck plays on, on its own output";
    EXPECT_NEAR(measureFrequency(mon.data(), rendered, kRate), 440.0, 5.0);
    EXPECT_EQ(engine.GetPlayerStatus(0), PlayerStatus::Playing);
    EXPECT_EQ(engine.GetPlayerStatus(2), PlayerStatus::Stopped) << "the jingle ended on its stop";
}

// Same setup and teardown as the offline test, under its own suite name.
class SoundServerJingle : public JingleSoundTest {};

TEST_F(SoundServerJingle, PadRoutedToTheMonitorIsHeardOnMonitorOutOnly) {
    // Skips instead of failing when no private sound server can be reached.
    if (!soundServerAvailable()) GTEST_SKIP() << "no private sound server (VELMORA_TEST_SOUND_SERVER, PULSE_SERVER)";
    AudioEngine engine;
    engine.connectOutput();
    const int pa = deviceNamed(engine, QStringLiteral("PA_Out"));
    const int mon = deviceNamed(engine, QStringLiteral("Monitor_Out"));
    ASSERT_GT(pa, 0);
    ASSERT_GT(mon, 0);
    // Every output except the last goes to PA_Out and the last goes to Monitor_Out, in the same
    // order as the InitPlayers arguments.
    gHardware = {qint16(pa), qint16(pa), qint16(pa), qint16(mon)};
    ASSERT_EQ(engine.InitPlayers(4, 0, pa, pa, pa, mon), 4);
    const QString tone = home.file(QStringLiteral("ident.mp3"));
    ASSERT_TRUE(writeMp3(tone, sineSignal(kRate, 880, 0.5, 20 * kRate), {}));
    install(engine);
    // The tone lasts 20 s and the slot plays 0..15000 ms at volume 90, so it is still sounding
    // while both recordings are measured.
    jingles->context().jingleSlots[0] = JingleSlot{tone, 0, 15000, 90};

    // Both recorders start before the press so that they capture the jingle's start.
    MonitorRecorder paRec(QStringLiteral("pa_out.monitor"));
    MonitorRecorder monRec(QStringLiteral("monitor_out.monitor"));
    ASSERT_TRUE(paRec.started());
    ASSERT_TRUE(monRec.started());
    // The monitor routing button is pressed before the pad, so the jingle starts already routed to
    // the monitor.
    emit jingles->panel().outputMon()->mouseDown(1, 0, QPoint(3, 3));
    EXPECT_TRUE(jingles->pad().onMonitor());
    press(0);
    ASSERT_TRUE(jingles->pad().playing(0));
    const auto [monHeard, paHeard] = listen(monRec, paRec);
    EXPECT_GT(monHeard.level, 0.02) << "heard on Monitor_Out";
    EXPECT_NEAR(monHeard.hz, 880.0, 10.0);
    // A tenfold margin below the 0.02 level required on the monitor.
    EXPECT_LT(paHeard.level, 0.002) << "silent on PA_Out";
    // A second press on a playing pad stops it.
    press(0);  // stops it
    EXPECT_FALSE(jingles->pad().playing(0));
}

}  // namespace
