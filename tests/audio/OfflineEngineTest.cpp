// The engine on its offline backend: every check here is sample-exact or a
// measurement of what the mix really contains.
#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <functional>

#include <sys/stat.h>

#include "audio/AudioEngine.h"
#include "audio/engine/NullBackends.h"
#include "common/ClickTrack.h"
#include "common/Mp3Fixture.h"
#include "common/SignalMeasure.h"
#include "common/TestEnv.h"
#include "core/Clock.h"

using namespace velmora;
using namespace velmora::test;

namespace {

constexpr int kRate = 44100;
constexpr int kMonitorDevice = 1;  // "monitor_out" sorts before "pa_out"
constexpr int kPaDevice = 2;

class OfflineEngine : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<AudioEngine>(std::make_unique<OfflineBackend>());
        ASSERT_EQ(engine->InitPlayers(4, 0, 0, 0, 0, 0), 4);
    }

    QString tone(const QString& name, double hz, double amp, long frames, Mp3Spec spec = {}) {
        const QString path = home.file(name);
        EXPECT_TRUE(writeMp3(path, sineSignal(spec.sampleRate, hz, amp, frames), spec));
        return path;
    }

    std::vector<float> render(int device, long frames) {
        std::vector<float> out(size_t(frames) * 2);
        EXPECT_TRUE(engine->renderOffline(device, out.data(), int(frames)));
        return out;
    }

    TempHome home;
    std::unique_ptr<AudioEngine> engine;
};

TEST_F(OfflineEngine, LengthAndPositionAreExactForCbrAndVbr) {
    struct Case {
        const char* name;
        Mp3Spec spec;
        long frames;
    };
    const Case cases[] = {{"cbr.mp3", {44100, 2, false, 128}, 3 * kRate + 123},
                          {"vbr.mp3", {44100, 2, true, 0}, 5 * kRate + 4567},
                          {"mono.mp3", {44100, 1, false, 96}, kRate}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> sig = sineSignal(c.spec.sampleRate, 440, 0.5, c.frames);
        if (c.spec.channels == 1) {
            std::vector<float> mono(size_t(c.frames));
            for (long i = 0; i < c.frames; ++i) mono[size_t(i)] = sig[size_t(2 * i)];
            sig = mono;
        }
        const QString path = home.file(QString::fromLatin1(c.name));
        ASSERT_TRUE(writeMp3(path, sig, c.spec));
        ASSERT_TRUE(engine->LoadSound(0, path)) << engine->LastError(0).toStdString();
        EXPECT_EQ(engine->GetDuration(0), qint32(qint64(c.frames) * 1000 / kRate));
        EXPECT_EQ(engine->GetPlayerStatus(0), PlayerStatus::Stopped);
        EXPECT_EQ(engine->GetPosition(0), 0);

        engine->PlaySound(0);
        render(kPaDevice, 22050);
        EXPECT_EQ(engine->positionFrames(0), 22050);
        EXPECT_EQ(engine->GetPosition(0), 500);
        // Play to the end: the last sounding frame is the track's last frame.
        const std::vector<float> rest = render(kPaDevice, c.frames);
        const long left = c.frames - 22050;
        EXPECT_GT(peak(rest.data() + 2 * (left - 200), 200), 0.1f);
        EXPECT_EQ(peak(rest.data() + 2 * left, c.frames - left), 0.0f);
        EXPECT_EQ(engine->GetPlayerStatus(0), PlayerStatus::Stopped);
        EXPECT_EQ(engine->positionFrames(0), c.frames);
    }
}

TEST_F(OfflineEngine, RangeEndsOnItsFrameWithOneDone) {
    const QString path = tone("range.mp3", 1000, 0.5, 2 * kRate);
    ASSERT_TRUE(engine->LoadSound(2, path));
    QSignalSpy playing(engine.get(), &AudioEngineInterface::SoundPlaying);
    QSignalSpy done(engine.get(), &AudioEngineInterface::SoundDone);
    engine->PlaySoundRange(2, 1000, 1500);
    EXPECT_EQ(engine->GetPosition(2), 1000);
    const std::vector<float> out = render(kPaDevice, kRate);
    EXPECT_GT(rms(out.data(), 22050), 0.3);
    EXPECT_EQ(peak(out.data() + 2 * 22050, kRate - 22050), 0.0f);
    EXPECT_EQ(engine->GetPlayerStatus(2), PlayerStatus::Stopped);
    EXPECT_EQ(engine->GetPosition(2), 1500);
    engine->deliverEvents();
    render(kPaDevice, 4410);
    engine->deliverEvents();
    EXPECT_EQ(playing.count(), 1);
    EXPECT_EQ(done.count(), 1);

    // An empty or reversed range ends at once: one play, one end.
    engine->PlaySoundRange(2, 1500, 1200);
    render(kPaDevice, 441);
    engine->deliverEvents();
    EXPECT_EQ(playing.count(), 2);
    EXPECT_EQ(done.count(), 2);
}

TEST_F(OfflineEngine, EventsComeLaterInOrderAndStaleEndsAreDropped) {
    const QString path = tone("events.mp3", 500, 0.5, kRate);
    QStringList seen;
    QObject::connect(engine.get(), &AudioEngineInterface::SoundLoaded, [&](int p, int) { seen << QStringLiteral("loaded%1").arg(p); });
    QObject::connect(engine.get(), &AudioEngineInterface::SoundPlaying, [&](int p) { seen << QStringLiteral("playing%1").arg(p); });
    QObject::connect(engine.get(), &AudioEngineInterface::SoundPaused, [&](int p) { seen << QStringLiteral("paused%1").arg(p); });
    QObject::connect(engine.get(), &AudioEngineInterface::SoundStopped, [&](int p) { seen << QStringLiteral("stopped%1").arg(p); });
    QObject::connect(engine.get(), &AudioEngineInterface::SoundDone, [&](int p) { seen << QStringLiteral("done%1").arg(p); });

    ASSERT_TRUE(engine->LoadSound(1, path));
    engine->PlaySound(1);
    engine->PlaySound(1);   // refused: already playing
    engine->ResumeSound(1); // refused: not paused
    engine->PauseSound(1);
    engine->ResumeSound(1);
    EXPECT_TRUE(seen.isEmpty());  // never inside the call
    engine->deliverEvents();
    EXPECT_EQ(seen, QStringList({"loaded1", "playing1", "paused1", "playing1"}));

    // The range reaches its end on the audio side, then a new play supersedes it
    // before the end is delivered: no SoundDone for the old play.
    seen.clear();
    engine->PlaySoundRange(1, 0, 100);
    render(kPaDevice, 8820);
    EXPECT_EQ(engine->GetPlayerStatus(1), PlayerStatus::Stopped);
    engine->SetPosition(1, 0);
    engine->PlaySound(1);
    engine->StopSound(1);
    engine->deliverEvents();
    EXPECT_EQ(seen, QStringList({"playing1", "playing1", "stopped1"}));
    render(kPaDevice, 2 * kRate);
    engine->deliverEvents();
    EXPECT_FALSE(seen.contains("done1"));  // a stop is never followed by an end
}

TEST_F(OfflineEngine, VolumesMultiplyLinearlyWithARamp) {
    const QString path = tone("vol.mp3", 1000, 0.8, kRate);
    ASSERT_TRUE(engine->LoadSound(0, path));
    engine->PlaySound(0);
    const std::vector<float> full = render(kPaDevice, 8820);
    engine->SetVolume(0, 50);
    engine->SetOutputVolume(0, 40);
    EXPECT_EQ(engine->GetOutputVolume(0), 40);
    const std::vector<float> ramp = render(kPaDevice, 8820);
    // The change is a ramp: no sample jumps by more than the tone itself can.
    for (int i = 1; i < 300; ++i) EXPECT_LT(std::fabs(ramp[size_t(2 * i)] - ramp[size_t(2 * i - 2)]), 0.13f);
    const double before = rms(full.data() + 2 * 4410, 4410);
    const double after = rms(ramp.data() + 2 * 4410, 4410);
    EXPECT_NEAR(after / before, 0.2, 0.002);
    engine->SetVolume(0, 0);
    const std::vector<float> silent = render(kPaDevice, 4410);
    EXPECT_EQ(peak(silent.data() + 2 * 1000, 3410), 0.0f);
}

TEST_F(OfflineEngine, PitchChangesSpeedAndPitchTempoOnlySpeed) {
    const QString path = tone("speed.mp3", 1000, 0.5, 20 * kRate);
    struct Case {
        bool tempo;
        float percent;
        double hz;
    };
    const Case cases[] = {{false, 10.0f, 1100.0}, {false, -20.0f, 800.0}, {true, 8.0f, 1000.0}, {true, -30.0f, 1000.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.tempo ? "tempo " : "pitch ") << c.percent);
        ASSERT_TRUE(engine->LoadSound(0, path));
        if (c.tempo) engine->SetTempo(0, c.percent);
        else engine->SetPitch(0, c.percent);
        engine->PlaySound(0);
        const std::vector<float> out = render(kPaDevice, 2 * kRate);
        EXPECT_NEAR(measureFrequency(out.data() + 2 * 22050, kRate, kRate), c.hz, c.hz * 0.002);
        const double expected = 2.0 * kRate * (1.0 + c.percent / 100.0);
        EXPECT_NEAR(double(engine->positionFrames(0)), expected, 2.0);
    }
    // Out-of-range and non-finite values are clamped or ignored, never passed on.
    ASSERT_TRUE(engine->LoadSound(0, path));
    engine->SetTempo(0, -100.0f);
    engine->PlaySound(0);
    render(kPaDevice, kRate);
    EXPECT_NEAR(double(engine->positionFrames(0)), 0.1 * kRate, 2.0);
    engine->SetPitch(0, std::nanf(""));
    render(kPaDevice, kRate);
    EXPECT_NEAR(double(engine->positionFrames(0)), 1.1 * kRate, 2.0);
}

// A stretched beat stays on the beat: every click of a click track is heard,
// once, within 5 ms of where the tempo puts it, from -30 % to +30 % and on a
// file whose rate differs from the mix's.
TEST_F(OfflineEngine, TempoKeepsEveryClickOnTheBeat) {
    struct Case {
        float percent;
        int fileRate;
    };
    const Case cases[] = {{-30.0f, 44100}, {8.0f, 44100}, {30.0f, 44100}, {-20.0f, 48000}, {30.0f, 32000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.percent << " % at " << c.fileRate << " Hz");
        ClickTrackSpec spec;
        spec.sampleRate = c.fileRate;
        spec.seconds = 14;
        Mp3Spec mp3;
        mp3.sampleRate = c.fileRate;
        mp3.bitrateKbps = 192;
        const QString path = home.file(QStringLiteral("clicks%1.mp3").arg(c.fileRate));
        ASSERT_TRUE(writeMp3(path, clickTrack(spec), mp3));
        ASSERT_TRUE(engine->LoadSound(0, path));
        engine->SetTempo(0, c.percent);
        engine->PlaySound(0);
        const std::vector<float> out = render(kPaDevice, 10 * kRate);
        const BeatMeasure m = measureBeat(out.data(), 10 * kRate, kRate, spec, 1.0 + c.percent / 100.0);
        EXPECT_GE(m.expected, 12);
        EXPECT_EQ(m.missing, 0);
        EXPECT_EQ(m.extra, 0);
        EXPECT_LE(m.worstMs, 5.0);
    }
}

TEST_F(OfflineEngine, EqBoostsItsCentreAndFlatIsBitExact) {
    const QString path = tone("eq.mp3", 1000, 0.2, 3 * kRate);
    // Player 0 on the monitor output untouched, player 1 on the PA output with EQ.
    engine->SetOutputDevice(0, kMonitorDevice);
    engine->SetOutputDevice(1, kPaDevice);
    ASSERT_TRUE(engine->LoadSound(0, path));
    ASSERT_TRUE(engine->LoadSound(1, path));
    engine->SetupEQBand(1, 6, 1000, 12, -1);
    engine->SetEQGain(1, 6, -6);  // the console sends the fader's +6 dB as -6
    engine->PlaySound(0);
    engine->PlaySound(1);
    const std::vector<float> dry = render(kMonitorDevice, kRate);
    const std::vector<float> wet = render(kPaDevice, kRate);
    EXPECT_NEAR(20 * std::log10(rms(wet.data() + 2 * 22050, 22050) / rms(dry.data() + 2 * 22050, 22050)), 6.0, 0.1);

    // Refused set-ups keep the band as it was.
    engine->SetupEQBand(1, 6, 0, 12, -1);
    engine->SetupEQBand(1, 6, 1000, 0, -1);
    const std::vector<float> wet2 = render(kPaDevice, kRate);
    render(kMonitorDevice, kRate);
    EXPECT_NEAR(20 * std::log10(rms(wet2.data(), kRate) / rms(dry.data() + 2 * 22050, 22050)), 6.0, 0.1);

    for (int band = 1; band <= 10; ++band) engine->SetEQGain(1, band, 0);
    const std::vector<float> a = render(kMonitorDevice, kRate / 2);
    const std::vector<float> b = render(kPaDevice, kRate / 2);
    EXPECT_EQ(a, b);
}

TEST_F(OfflineEngine, LoudMixIsLimitedNotWrapped) {
    const QString path = tone("loud.mp3", 200, 0.95, kRate);
    for (int p = 0; p < 3; ++p) {
        ASSERT_TRUE(engine->LoadSound(p, path));
        engine->PlaySound(p);
    }
    const std::vector<float> out = render(kPaDevice, kRate / 2);
    EXPECT_LE(peak(out.data(), kRate / 2), 1.0f);
    EXPECT_GT(peak(out.data(), kRate / 2), 0.95f);
    // The limited wave keeps its shape: the 200 Hz tone is still 200 Hz.
    EXPECT_NEAR(measureFrequency(out.data(), kRate / 2, kRate), 200.0, 1.0);
}

TEST_F(OfflineEngine, LevelReportsEvery25MsAfterVolume) {
    const QString path = tone("vu.mp3", 1000, 0.5, kRate);
    ASSERT_TRUE(engine->LoadSound(0, path));
    engine->SetVolume(0, 50);
    QSignalSpy vu(engine.get(), &AudioEngineInterface::VUMeterValueChange);
    engine->PlaySound(0);
    render(kPaDevice, kRate / 2);
    engine->deliverEvents();
    ASSERT_GE(vu.count(), 19);
    ASSERT_LE(vu.count(), 21);
    const QList<QVariant> last = vu.takeLast();
    EXPECT_EQ(last[0].toInt(), 0);
    EXPECT_NEAR(last[1].toInt(), 0.25 * 32767, 0.02 * 32767);
    EXPECT_NEAR(last[2].toInt(), 0.25 * 32767, 0.02 * 32767);
    // Reports off (property 4 not 1), or the player not playing: none.
    vu.clear();
    engine->SetProperty(0, PlayerProperty::LevelReports, 0);
    EXPECT_EQ(engine->GetProperty(0, PlayerProperty::LevelReports), 0);
    render(kPaDevice, kRate / 4);
    engine->deliverEvents();
    EXPECT_EQ(vu.count(), 0);
}

TEST_F(OfflineEngine, BrokenAndOddFilesLoadOrFailCleanly) {
    QSignalSpy loaded(engine.get(), &AudioEngineInterface::SoundLoaded);
    writeBytes(home.file("empty.mp3"), QByteArray());
    writeBytes(home.file("text.mp3"), QByteArray("Just a renamed text file.\r\nNothing to hear.\r\n").repeated(50));
    QByteArray noise;
    for (int i = 0; i < 50000; ++i) noise.append(char((i * 7919 + 13) % 251));
    writeBytes(home.file("noise.mp3"), noise);
    const QString good = tone("good.mp3", 440, 0.5, 2 * kRate);
    QByteArray cut = readBytes(good);
    cut.truncate(cut.size() / 2);
    writeBytes(home.file("truncated.mp3"), cut);
    QDir().mkpath(home.file("folder.mp3"));
    // A named pipe with no writer: opening it to read would wait for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(home.file("pipe.mp3")).constData(), 0600), 0);
    for (const char* bad : {"empty.mp3", "text.mp3", "noise.mp3", "missing.mp3", "folder.mp3", "pipe.mp3"}) {
        SCOPED_TRACE(bad);
        ASSERT_TRUE(engine->LoadSound(0, good));
        EXPECT_FALSE(engine->LoadSound(0, home.file(QString::fromLatin1(bad))));
        EXPECT_EQ(engine->GetPlayerStatus(0), PlayerStatus::Empty);
        EXPECT_EQ(engine->GetDuration(0), 0);
        EXPECT_EQ(engine->GetDurationText(0), "00:00:000");
        EXPECT_FALSE(engine->LastError(0).isEmpty());
        engine->PlaySound(0);  // refused on an empty player
        EXPECT_EQ(engine->GetPlayerStatus(0), PlayerStatus::Empty);
    }
    engine->deliverEvents();
    EXPECT_EQ(loaded.count(), 6);  // only the good loads
    EXPECT_TRUE(QFile::exists(home.file("Logs/ErrLog.log")));

    // A truncated file plays what it has, then ends.
    ASSERT_TRUE(engine->LoadSound(0, home.file("truncated.mp3")));
    EXPECT_GT(engine->GetDuration(0), 500);
    EXPECT_LT(engine->GetDuration(0), 1500);
    engine->PlaySound(0);
    render(kPaDevice, 2 * kRate);
    EXPECT_EQ(engine->GetPlayerStatus(0), PlayerStatus::Stopped);

    // Files at 32 and 48 kHz play at the right pitch and length.
    for (int rate : {32000, 48000}) {
        SCOPED_TRACE(rate);
        Mp3Spec spec;
        spec.sampleRate = rate;
        const QString path = tone(QStringLiteral("r%1.mp3").arg(rate), 1000, 0.5, 2 * rate, spec);
        ASSERT_TRUE(engine->LoadSound(0, path));
        EXPECT_EQ(engine->GetDuration(0), 2000);
        engine->PlaySound(0);
        const std::vector<float> out = render(kPaDevice, kRate);
        EXPECT_NEAR(measureFrequency(out.data() + 2 * 4410, kRate - 4410, kRate), 1000.0, 2.0);
        EXPECT_NEAR(double(engine->GetPosition(0)), 1000.0, 1.0);
    }
}

TEST_F(OfflineEngine, PositionsClampAndReadBackAtOnce) {
    const QString path = tone("pos.mp3", 440, 0.5, 3 * kRate + 1000);
    ASSERT_TRUE(engine->LoadSound(0, path));
    const qint32 length = engine->GetDuration(0);
    engine->SetPosition(0, 2500);
    EXPECT_EQ(engine->GetPosition(0), 2500);
    EXPECT_EQ(engine->GetPositionSeconds(0), 2);
    EXPECT_EQ(engine->GetPositionFraction(0), 5);
    engine->StepForward(0);
    EXPECT_EQ(engine->GetPosition(0), length);
    engine->SetPosition(0, -40);
    EXPECT_EQ(engine->GetPosition(0), 0);
    engine->StepBack(0);
    EXPECT_EQ(engine->GetPosition(0), 0);
    engine->SetPosition(0, 1000);
    engine->PlaySound(0);
    render(kPaDevice, 4410);
    EXPECT_EQ(engine->GetPosition(0), 1100);
    engine->StopSound(0);  // keeps the position: the console rewinds on SoundStopped
    render(kPaDevice, 4410);
    EXPECT_EQ(engine->GetPosition(0), 1100);
}

// A pitch or tempo glide passes through 0 % (where the plain copy could take
// over from the resampler or the stretcher) without a click: no step between
// samples is larger than the tone itself makes.
TEST_F(OfflineEngine, SpeedGlideThroughZeroIsSeamless) {
    const QString path = tone("glide.mp3", 1000, 0.5, 3 * kRate);
    for (bool tempo : {false, true}) {
        SCOPED_TRACE(tempo ? "tempo" : "pitch");
        ASSERT_TRUE(engine->LoadSound(0, path));
        engine->PlaySound(0);
        render(kPaDevice, 4410);
        std::vector<float> out;
        for (int i = 0; i < 40; ++i) {
            const float percent = i % 2 ? 0.0f : (i % 4 ? -0.7f : 0.6f);
            if (tempo) engine->SetTempo(0, percent);
            else engine->SetPitch(0, percent);
            const std::vector<float> block = render(kPaDevice, 1000);
            out.insert(out.end(), block.begin(), block.end());
        }
        float largest = 0;
        for (size_t i = 2; i < out.size(); i += 2) largest = std::max(largest, std::fabs(out[i] - out[i - 2]));
        EXPECT_LT(largest, 0.5f * 2 * float(M_PI) * 1010.0f / kRate * 1.05f);
    }
}

// What a player plays lines up with its position at every speed: a burst at
// track time 2 s comes out when the position reaches 2 s, stretched or not, so
// positions need no correction for the stretcher's latency.
TEST_F(OfflineEngine, SoundLinesUpWithThePositionAtEverySpeed) {
    std::vector<float> sig(size_t(4 * kRate) * 2, 0.0f);
    for (long i = 2 * kRate; i < 2 * kRate + 441; ++i)
        sig[size_t(2 * i)] = sig[size_t(2 * i + 1)] = float(0.8 * std::sin(2 * M_PI * 2000.0 * double(i) / kRate));
    const QString path = home.file("burst.mp3");
    ASSERT_TRUE(writeMp3(path, sig, {}));
    struct Case {
        bool tempo;
        float percent;
    };
    for (const Case c : {Case{false, 0.0f}, Case{true, 8.0f}, Case{true, -20.0f}, Case{false, 6.0f}}) {
        SCOPED_TRACE(testing::Message() << (c.tempo ? "tempo " : "pitch ") << c.percent);
        ASSERT_TRUE(engine->LoadSound(0, path));
        if (c.tempo) engine->SetTempo(0, c.percent);
        else engine->SetPitch(0, c.percent);
        engine->PlaySound(0);
        const std::vector<float> out = render(kPaDevice, 3 * kRate);
        long onset = 0;
        while (onset < 3 * kRate && std::fabs(out[size_t(2 * onset)]) < 0.2f) ++onset;
        const double expected = 2.0 * kRate / (1.0 + c.percent / 100.0);
        // Varispeed is exact (3 ms: the burst's own rise); the stretcher may
        // shift a sound by up to its seek window (about 20 ms), never by its
        // ~95 ms of buffering.
        EXPECT_NEAR(double(onset), expected, (c.tempo ? 0.025 : 0.003) * kRate);
    }
}

// With the output heard 100 ms after it is rendered, a playing player's
// position is what is heard: it trails the render by the latency, holds at a
// jump target until the target is heard, follows a speed change from when the
// change is heard, and holds at the pause point through a pause.
TEST_F(OfflineEngine, PositionIsWhatTheOutputPlaysNow) {
    const QString path = tone("heard.mp3", 440, 0.5, 20 * kRate);
    engine->offlineBackend()->setOutputLatency(4410);
    ASSERT_TRUE(engine->LoadSound(0, path));
    engine->PlaySound(0);
    render(kPaDevice, kRate);
    EXPECT_EQ(engine->positionFrames(0), kRate - 4410);
    EXPECT_EQ(engine->GetPosition(0), 900);

    engine->SetPosition(0, 5000);
    EXPECT_EQ(engine->GetPosition(0), 5000);
    render(kPaDevice, 2205);
    EXPECT_EQ(engine->GetPosition(0), 5000);
    render(kPaDevice, 4410);
    EXPECT_EQ(engine->positionFrames(0), 5 * kRate + 2205);

    engine->SetPitch(0, 10.0f);
    render(kPaDevice, 2205);
    EXPECT_EQ(engine->positionFrames(0), 5 * kRate + 4410);
    render(kPaDevice, 4410);
    EXPECT_NEAR(double(engine->positionFrames(0)), 5 * kRate + 6615 + 2205 * 1.1, 1.0);

    const qint64 rendered = qint64(5 * kRate + 6615 + 6615 * 1.1);
    engine->PauseSound(0);
    EXPECT_EQ(engine->positionFrames(0), rendered);
    render(kPaDevice, 8820);
    EXPECT_EQ(engine->positionFrames(0), rendered);
    engine->ResumeSound(0);
    render(kPaDevice, 2205);
    EXPECT_EQ(engine->positionFrames(0), rendered);
    render(kPaDevice, 4410);
    EXPECT_NEAR(double(engine->positionFrames(0)), rendered + 2205 * 1.1, 1.0);
}

// The console reads hours, minutes, seconds and fraction one after another
// while the track plays on: one round of reads agrees on one position, even
// across a minute boundary; the next round reads afresh, and so does a jump.
TEST_F(OfflineEngine, PositionPartsOfOneRoundAgree) {
    Mp3Spec spec;
    spec.bitrateKbps = 32;
    spec.quality = 9;
    const QString path = tone("minute.mp3", 440, 0.5, 61 * kRate, spec);
    ASSERT_TRUE(engine->LoadSound(0, path));
    engine->SetPosition(0, 59950);
    engine->PlaySound(0);
    render(kPaDevice, 441);  // 59.96 s
    EXPECT_EQ(engine->GetPositionHours(0), 0);
    EXPECT_EQ(engine->GetPositionMinutes(0), 0);
    render(kPaDevice, 4410);  // 60.06 s
    EXPECT_EQ(engine->GetPositionSeconds(0), 59);
    EXPECT_EQ(engine->GetPositionFraction(0), 9);
    EXPECT_EQ(engine->GetPositionHours(0), 0);
    EXPECT_EQ(engine->GetPositionMinutes(0), 1);
    EXPECT_EQ(engine->GetPositionSeconds(0), 0);
    EXPECT_EQ(engine->GetPositionFraction(0), 0);
    engine->SetPosition(0, 30000);
    EXPECT_EQ(engine->GetPositionSeconds(0), 30);
    EXPECT_EQ(engine->GetPositionMinutes(0), 0);
}

// Loads in quick succession each start a tempo analysis; only the last load's
// tempo is reported, once, and the superseded analyses' threads are joined
// rather than piling up over a session.
TEST_F(OfflineEngine, RepeatedLoadsReportOneTempoAndKeepNoThreads) {
    const QString path = tone("bpm.mp3", 440, 0.5, kRate);
    QSignalSpy bpm(engine.get(), &AudioEngineInterface::BPMAvailable);
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(engine->LoadSound(0, path));
    // Once every analysis has ended, whatever any of them reported is queued.
    ASSERT_TRUE(waitUntil([&] { return engine->analysisThreadsRunning() == 0; }));
    QCoreApplication::sendPostedEvents();
    engine->deliverEvents();
    EXPECT_EQ(bpm.count(), 1);
    ASSERT_TRUE(engine->LoadSound(0, path));
    EXPECT_LE(engine->analysisThreadsHeld(), 2);
}

TEST_F(OfflineEngine, DevicesAreStableAndAVanishedOutputSilences) {
    EXPECT_EQ(engine->GetOutputDeviceCount(), 2);
    EXPECT_EQ(engine->GetOutputDeviceName(0), "Default output");
    EXPECT_EQ(engine->GetOutputDeviceName(1), "Monitor_Out");
    EXPECT_EQ(engine->GetOutputDeviceName(2), "PA_Out");
    EXPECT_EQ(engine->GetOutputDeviceName(3), "");
    EXPECT_EQ(engine->GetOutputDeviceName(-1), "");

    const QString path = tone("dev.mp3", 1000, 0.5, 4 * kRate);
    ASSERT_TRUE(engine->LoadSound(3, path));
    engine->SetOutputDevice(3, kMonitorDevice);
    engine->PlaySound(3);
    EXPECT_GT(rms(render(kMonitorDevice, 4410).data(), 4410), 0.3);
    EXPECT_EQ(rms(render(kPaDevice, 4410).data(), 4410), 0.0);
    // Device 0 (default, pa_out) and device 2 share one mix.
    engine->SetOutputDevice(3, 0);
    render(kMonitorDevice, 441);  // the fade-out happens on the old output
    EXPECT_EQ(rms(render(kMonitorDevice, 4410).data(), 4410), 0.0);
    EXPECT_GT(rms(render(kPaDevice, 4410).data() + 2000, 2000), 0.3);

    // An output appears (after the others): it gets the next index; a named
    // output that goes away silences its player rather than moving it.
    OfflineBackend* backend = engine->offlineBackend();
    ASSERT_NE(backend, nullptr);
    backend->setOutputs({{"monitor_out", "Monitor_Out"}, {"pa_out", "PA_Out"}, {"a_phones", "PA_Out"}}, "pa_out");
    EXPECT_EQ(engine->GetOutputDeviceCount(), 3);
    EXPECT_EQ(engine->GetOutputDeviceName(3), "PA_Out (2)");
    engine->SetOutputDevice(3, kMonitorDevice);
    render(kPaDevice, 441);
    backend->setOutputs({{"pa_out", "PA_Out"}, {"a_phones", "PA_Out"}}, "pa_out");
    EXPECT_EQ(engine->GetOutputDeviceCount(), 3);
    EXPECT_EQ(engine->GetOutputDeviceName(1), "Monitor_Out");
    EXPECT_EQ(rms(render(kPaDevice, 4410).data(), 4410), 0.0);
    EXPECT_EQ(engine->GetPlayerStatus(3), PlayerStatus::Playing);
    // The default moving to another output takes device-0 players with it.
    engine->SetOutputDevice(3, 0);
    backend->setOutputs({{"pa_out", "PA_Out"}, {"a_phones", "PA_Out"}}, "a_phones");
    EXPECT_GT(rms(render(3, 4410).data() + 2000, 2000), 0.3);
}

TEST_F(OfflineEngine, SettingsSurviveALoadAndTextsAreFormatted) {
    const QString path = tone("keep.mp3", 1000, 0.5, 2 * kRate);
    engine->SetVolume(0, 50);
    engine->SetPitch(0, 10.0f);
    ASSERT_TRUE(engine->LoadSound(0, path));
    ASSERT_TRUE(engine->LoadSound(0, path));
    engine->PlaySound(0);
    const std::vector<float> out = render(kPaDevice, kRate);
    EXPECT_NEAR(measureFrequency(out.data(), kRate, kRate), 1100.0, 2.0);
    EXPECT_NEAR(peak(out.data() + 2 * 4410, 4410), 0.25, 0.02);

    EXPECT_EQ(engine->FormatPositionText(0, 3723456, 1, 1), "01:02:03:456");
    EXPECT_EQ(engine->FormatPositionText(0, 0, 1, 1), "00:00:00:000");
    EXPECT_EQ(engine->GetDurationText(0), "00:02:000");
}

TEST(AudioEngineUninitialised, CallsDoNothing) {
    TempHome home;
    AudioEngine engine(std::make_unique<OfflineBackend>());
    EXPECT_EQ(engine.GetOutputVolume(0), 50);
    EXPECT_FALSE(engine.LoadSound(0, "/nonexistent.mp3"));
    EXPECT_EQ(engine.GetPlayerStatus(0), PlayerStatus::Empty);
    EXPECT_EQ(engine.GetDurationText(0), "");
    ASSERT_EQ(engine.InitPlayers(4, 0, 0, 0, 0, 0), 4);
    EXPECT_EQ(engine.GetOutputVolume(7), 50);
    EXPECT_EQ(engine.GetPlayerStatus(4), PlayerStatus::Empty);
    EXPECT_EQ(engine.GetPosition(-1), 0);
    EXPECT_EQ(engine.GetProperty(0, PlayerProperty::Looping), 0);
    engine.SetProperty(0, PlayerProperty::Looping, 1);
    EXPECT_EQ(engine.GetProperty(0, PlayerProperty::Looping), 1);
}

}  // namespace

namespace {

// The largest step between neighbouring samples (either channel).
float largestStep(const std::vector<float>& s) {
    float m = 0;
    for (size_t i = 2; i < s.size(); ++i) m = std::max(m, std::fabs(s[i] - s[i - 2]));
    return m;
}

}  // namespace

// Every transport edge on a full-scale 1 kHz tone: the output around the edge
// never steps between samples further than the tone itself does, and the
// position reads as if the edge were a plain cut.
TEST_F(OfflineEngine, EdgesNeverStepFurtherThanTheToneItself) {
    const QString path = tone("edge.mp3", 1000, 1.0, 8 * kRate);
    constexpr long kPreRoll = 66171;  // 1.5 s and 21 frames: mid-cycle, off the millisecond grid
    struct Case {
        const char* name;
        std::function<void(AudioEngine&, const std::function<void(long)>&)> edge;
        qint64 position;  // expected after the edge and the render that follows (-1: not checked)
        float pitch = 0;  // through the resampler, or the time-stretcher with `tempo`
        bool tempo = false;
    };
    const qint64 kAfter = 8820;
    const Case cases[] = {
        {"pause", [](AudioEngine& e, auto&) { e.PauseSound(0); }, kPreRoll},
        {"stop", [](AudioEngine& e, auto&) { e.StopSound(0); }, kPreRoll},
        {"resume",
         [](AudioEngine& e, auto& more) {
             e.PauseSound(0);
             more(4410);
             e.ResumeSound(0);
         },
         kPreRoll + kAfter - 4410},
        {"step forward", [](AudioEngine& e, auto&) { e.StepForward(0); }, 2 * kRate + 22050 + kAfter},
        {"step back", [](AudioEngine& e, auto&) { e.StepBack(0); }, 22050 + kAfter},
        {"jog jump", [](AudioEngine& e, auto&) { e.SetPosition(0, 2345); }, 2345 * kRate / 1000 + kAfter},
        {"jog jump at +8 % pitch", [](AudioEngine& e, auto&) { e.SetPosition(0, 2345); }, -1, 8.0f},
        {"pause at -6 % tempo", [](AudioEngine& e, auto&) { e.PauseSound(0); }, -1, -6.0f, true},
        {"cue range", [](AudioEngine& e, auto&) { e.PlaySoundRange(0, 3001, 5000); }, 3001 * kRate / 1000 + kAfter},
        {"range end", [](AudioEngine& e, auto&) { e.PlaySoundRange(0, 1000, 1100); }, 1100 * kRate / 1000},
        {"loop end",
         [](AudioEngine& e, auto&) {
             e.SetProperty(0, PlayerProperty::Looping, 1);
             e.PlaySoundRange(0, 1000, 1070);
         },
         -1},
        {"load over a playing deck",
         [&](AudioEngine& e, auto& more) {
             ASSERT_TRUE(e.LoadSound(0, path));
             more(2205);
             e.PlaySound(0);
         },
         kAfter - 2205},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine = std::make_unique<AudioEngine>(std::make_unique<OfflineBackend>());
        ASSERT_EQ(engine->InitPlayers(4, 0, 0, 0, 0, 0), 4);
        ASSERT_TRUE(engine->LoadSound(0, path));
        if (c.tempo) engine->SetTempo(0, c.pitch);
        else if (c.pitch != 0) engine->SetPitch(0, c.pitch);
        engine->PlaySound(0);
        const std::vector<float> before = render(kPaDevice, kPreRoll);
        // The tone's own largest step, over all it played so far (the file's
        // start included, where the codec leaves a slightly larger step).
        const float own = largestStep(before);
        ASSERT_GT(own, 0.12f);
        ASSERT_LT(own, 0.16f);

        // The last frame before the edge, then everything after it.
        std::vector<float> around(before.end() - 2, before.end());
        auto more = [&](long frames) {
            const std::vector<float> out = render(kPaDevice, frames);
            around.insert(around.end(), out.begin(), out.end());
        };
        c.edge(*engine, more);
        more(kAfter - long(around.size() / 2 - 1));
        EXPECT_LE(largestStep(around), own);
        if (c.position >= 0) {
            EXPECT_EQ(engine->positionFrames(0), c.position);
        }
    }
}

// Decoding that falls behind: the blocks played as silence are counted per
// output and logged with the count, one line a second at most.
TEST_F(OfflineEngine, SilenceForLateDecodingIsCountedAndLoggedOnceASecond) {
    QDateTime now(QDate(2026, 3, 7), QTime(21, 15));
    setClockForTesting([&] { return now; });
    const QString path = tone("late.mp3", 440, 0.5, 4 * kRate);
    ASSERT_TRUE(engine->LoadSound(0, path));
    engine->PlaySound(0);
    engine->offlineBackend()->setDecodeFirst(false);
    render(kPaDevice, 4096);
    const uint32_t silent = engine->outputCounts(kPaDevice).silentBlocks;
    EXPECT_EQ(silent, 4u) << "four blocks of 1024 frames, nothing decoded";
    EXPECT_EQ(engine->outputCounts(kMonitorDevice).silentBlocks, 0u);
    const QString logFile = home.file("Logs/ErrLog.log");
    engine->deliverEvents();
    EXPECT_EQ(readBytes(logFile).count("decoded audio was not ready (4 blocks"), 1);

    render(kPaDevice, 2048);
    engine->deliverEvents();
    EXPECT_EQ(readBytes(logFile).count("decoded audio was not ready"), 1) << "not within the same second";
    now = now.addMSecs(1000);
    engine->deliverEvents();
    EXPECT_EQ(readBytes(logFile).count("PA_Out: decoded audio was not ready (6 blocks"), 1);

    // Once the decoder keeps up, nothing more is counted or logged.
    engine->offlineBackend()->setDecodeFirst(true);
    render(kPaDevice, 4096);
    now = now.addMSecs(5000);
    engine->deliverEvents();
    EXPECT_EQ(engine->outputCounts(kPaDevice).silentBlocks, 6u);
    EXPECT_EQ(readBytes(logFile).count("decoded audio was not ready"), 2);
    setClockForTesting({});
}

// The outputs rest once no player plays or is paused; commands given while
// they rest take effect at once, and a play wakes them.
TEST_F(OfflineEngine, OutputsRestWhileNothingPlays) {
    const QString path = tone("rest.mp3", 440, 0.5, 4 * kRate);
    ASSERT_TRUE(engine->LoadSound(0, path));
    engine->quietenIfIdle();
    EXPECT_TRUE(engine->outputsQuiet());
    EXPECT_TRUE(engine->offlineBackend()->quiet());
    engine->PlaySound(0);
    EXPECT_FALSE(engine->offlineBackend()->quiet()) << "woken before the play";
    render(kPaDevice, 4410);
    engine->PauseSound(0);
    engine->quietenIfIdle();
    EXPECT_FALSE(engine->offlineBackend()->quiet()) << "a paused player keeps them awake";
    engine->StopSound(0);
    engine->quietenIfIdle();
    EXPECT_TRUE(engine->offlineBackend()->quiet());
    engine->SetPosition(0, 2000);
    EXPECT_EQ(engine->GetPosition(0), 2000);
    engine->PlaySound(0);
    render(kPaDevice, 4410);
    EXPECT_EQ(engine->positionFrames(0), 2 * kRate + 4410);
}

// Far more commands than the ring holds while nothing renders: none is lost,
// they reach the audio thread in order, and the track a load replaced is freed
// only once that load is applied (before, the load was dropped, the old track
// freed on a later command's number, and the mix read freed memory).
TEST_F(OfflineEngine, CommandsBeyondTheRingWaitInOrderAndNoneIsDropped) {
    const QString oldPath = tone("old.mp3", 440, 0.5, 4 * kRate);
    const QString newPath = tone("new.mp3", 1000, 0.5, 4 * kRate);
    ASSERT_TRUE(engine->LoadSound(0, oldPath));
    engine->PlaySound(0);
    render(kPaDevice, 4410);
    for (int i = 0; i < 4200; ++i) engine->SetVolume(0, i % 40);
    ASSERT_TRUE(engine->LoadSound(0, newPath));
    render(kPaDevice, 4410);
    engine->SetVolume(0, 50);
    render(kPaDevice, 4410);
    engine->deliverEvents();
    const std::vector<float> afterLoad = render(kPaDevice, 4410);
    EXPECT_EQ(peak(afterLoad.data(), 4410), 0.0f) << "the load stopped the old track";
    EXPECT_EQ(engine->GetPlayerStatus(0), PlayerStatus::Stopped);

    engine->PlaySound(0);
    const std::vector<float> played = render(kPaDevice, 8820);
    EXPECT_NEAR(measureFrequency(played.data() + 2 * 4410, 4410, kRate), 1000.0, 2.0) << "the new track plays";
    // The encoded tone is a little under its 0.5 amplitude; the volumes sent
    // before were 39 % at most.
    const double atHalf = rms(played.data() + 2 * 4410, 4410);
    EXPECT_NEAR(atHalf, 0.5 * std::sqrt(0.5) * 0.5, 0.015) << "at the last volume sent";

    // What waits goes in at the engine's timer too, without another command.
    for (int i = 0; i < 4100; ++i) engine->SetVolume(0, i % 40);
    engine->SetVolume(0, 80);
    render(kPaDevice, 1024);
    engine->deliverEvents();
    const std::vector<float> louder = render(kPaDevice, 8820);
    EXPECT_NEAR(rms(louder.data() + 2 * 4410, 4410) / atHalf, 0.8 / 0.5, 0.005);
    EXPECT_EQ(readBytes(home.file("Logs/ErrLog.log")).count("Audio command queue full"), 2) << "once each time it fills";
}

// A pause held behind a full ring reaches the audio thread with no further
// command: the engine's timer keeps running on its own while anything waits,
// and rests once nothing does.
TEST_F(OfflineEngine, APauseHeldBehindAFullRingIsAppliedByTheTimerAlone) {
    constexpr int kJingle = 2;  // no tempo analysis whose answer would wake the timer
    ASSERT_TRUE(engine->LoadSound(kJingle, tone("held.mp3", 440, 0.5, 4 * kRate)));
    engine->PlaySound(kJingle);
    render(kPaDevice, 4410);
    QSignalSpy paused(engine.get(), &AudioEngineInterface::SoundPaused);
    for (int i = 0; i < 4200; ++i) engine->SetVolume(kJingle, 50 + i % 40);
    engine->PauseSound(kJingle);
    ASSERT_GT(engine->commandsWaiting(), 0u);
    // The timer delivers the pause's event while the ring is still full.
    ASSERT_TRUE(waitUntil([&] { return paused.count() == 1; }));
    ASSERT_GT(engine->commandsWaiting(), 0u);
    render(kPaDevice, 8192);  // the audio thread empties the ring; the pause still waits
    EXPECT_TRUE(waitUntil([&] { return engine->commandsWaiting() == 0; })) << "the timer moved the pause in";
    render(kPaDevice, 4096);  // the pause and its fade
    const std::vector<float> after = render(kPaDevice, 4410);
    EXPECT_EQ(peak(after.data(), 4410), 0.0f) << "paused means silent";
    EXPECT_TRUE(waitUntil([&] { return !engine->deliveryTimerActive(); })) << "nothing left: the timer rests";
}

// A track a load replaced is freed once the audio thread has applied that load,
// without waiting for a later one; with nothing playing the timer then rests.
TEST_F(OfflineEngine, AReplacedTrackIsFreedOnceItsReplacementIsApplied) {
    ASSERT_TRUE(engine->LoadSound(0, tone("a.mp3", 440, 0.5, 4 * kRate)));
    engine->PlaySound(0);
    render(kPaDevice, 4410);
    ASSERT_TRUE(engine->LoadSound(0, tone("b.mp3", 1000, 0.5, 4 * kRate)));
    EXPECT_EQ(engine->tracksAwaitingRelease(), 1) << "the audio thread may still read it";
    render(kPaDevice, 1024);
    engine->deliverEvents();
    EXPECT_EQ(engine->tracksAwaitingRelease(), 0);
    EXPECT_FALSE(engine->deliveryTimerActive());
}
