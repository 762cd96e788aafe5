// The whole program on the private sound server (outputs "PA_Out" and
// "Monitor_Out"), started through its own assembly with the real sound-server
// backend and driven only by clicks on its widgets: search, add, load on deck 1,
// play; then the cross-fader dragged towards deck 2 and deck 1 switched to the
// monitor. Each output's monitor is recorded to hear where the track plays.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "ConsoleFixture.h"
#include "app/Program.h"
#include "app/wiring/ServiceFactories.h"
#include "app/wiring/ShellConsoleSurface.h"
#include "audio/AudioEngine.h"
#include "catalogue/ui/ResultGrid.h"
#include "catalogue/ui/SearchArea.h"
#include "common/Mp3Fixture.h"
#include "controls/ImageButton.h"
#include "controls/LabelButton.h"
#include "decks/Decks.h"
#include "decks/OutputRouting.h"
#include "common/ConsoleControls.h"
#include "common/SoundServerRecording.h"
#include "common/TestEnv.h"
#include "controls/DualHFader.h"
#include "core/Clock.h"
#include "core/ModuleState.h"
#include "core/SettingsRecords.h"
#include "core/SettingsStore.h"
#include "core/files/DataFolder.h"
#include "core/files/LineFormat.h"
#include "decks/DeckDisplay.h"
#include "playlists/PlaylistViews.h"
#include "playlists/Playlists.h"
#include "shell/ConsoleWindow.h"
#include "shell/ShellDialogs.h"

namespace velmora::test {
namespace {

constexpr int kRate = 44100;
// The outputs are shared with the other sound-server tests, which run at the
// same time and measure plain levels. So the track is a tone none of them plays,
// only that frequency is measured here, and it is quiet (about -50 dBFS, some
// 0.001 RMS on an output) so their "silent" checks stay silent.
constexpr double kToneHz = 1500.0;
constexpr double kToneAmplitude = 0.003;
// The tone's amplitude on an output: ~0.00054 on PA (channel fader 75 and
// cross-fader at the middle), ~0.0011 on the monitor. A quiet output measures
// 0 alone, a few 1e-6 beside the other tests' tones.
constexpr double kHeard = 0.00025;
constexpr double kSilent = 0.00002;
constexpr long kWindow = kRate / 10;  // 100 ms: a whole number of cycles of every test tone

// The tone's amplitude in each 100 ms window of a recording (Hann-windowed
// Goertzel on the left channel), so a stall or a move's edge spoils one window
// and not the measure.
std::vector<double> toneLevels(const std::vector<float>& stereo) {
    std::vector<double> levels;
    const long frames = long(stereo.size() / 2);
    const double w = 2.0 * std::numbers::pi * kToneHz / kRate;
    const double coeff = 2.0 * std::cos(w);
    for (long start = 0; start + kWindow <= frames; start += kWindow) {
        double s1 = 0, s2 = 0;
        for (long i = 0; i < kWindow; ++i) {
            const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(kWindow - 1));
            const double s0 = hann * stereo[size_t(2 * (start + i))] + coeff * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
        levels.push_back(4.0 * std::sqrt(std::max(0.0, power)) / double(kWindow));  // Hann's gain is 1/2
    }
    return levels;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The levels, for a failure's message.
std::string shown(const std::vector<double>& levels) {
    QStringList parts;
    for (double v : levels) parts << QString::number(v, 'f', 4);
    return parts.join(QLatin1Char(' ')).toStdString();
}

// The program as main assembles it, with the engine on the sound server, in a
// fresh data folder whose "Hardware" settings name the two test outputs.
class SoundServerConsole : public ConsoleTest {
protected:
    QByteArray audioBackend() const override { return {}; }
    void SetUp() override {
        if (!soundServerAvailable()) GTEST_SKIP() << "no private sound server (VELMORA_TEST_SOUND_SERVER, PULSE_SERVER)";
        ConsoleTest::SetUp();
    }

    // The four outputs' indices, and their names when given (Deck1PA, Deck2PA,
    // JinglePA, Monitor).
    void writeHardware(int deck1PA, int deck2PA, int jinglePA, int monitor, const QStringList& names = {}) {
        const QString conf = home.configPath() + QStringLiteral("/Velmora/Velmora.conf");
        ASSERT_EQ(conf, SettingsStore::filePath());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(conf).absolutePath()));
        QSettings store(conf, QSettings::IniFormat);
        store.beginGroup(QStringLiteral("Hardware"));
        store.setValue(QStringLiteral("OutputDeck1PA"), deck1PA);
        store.setValue(QStringLiteral("OutputDeck2PA"), deck2PA);
        store.setValue(QStringLiteral("OutputJinglePA"), jinglePA);
        store.setValue(QStringLiteral("OutputMonitor"), monitor);
        const char* nameKeys[] = {"OutputDeck1PAName", "OutputDeck2PAName", "OutputJinglePAName", "OutputMonitorName"};
        for (int o = 0; o < int(names.size()) && o < 4; ++o) store.setValue(QString::fromLatin1(nameKeys[o]), names[o]);
        store.endGroup();
        store.sync();
        ASSERT_EQ(store.status(), QSettings::NoError);
    }

    // Records until the tone is heard on `rec` (its last 300 ms), or `ms` pass.
    bool waitForTone(MonitorRecorder& rec, int ms = kGenerousWaitMs) {
        std::vector<float> heard;
        return runUntil(
            [&] {
                const std::vector<float> more = rec.take();
                heard.insert(heard.end(), more.begin(), more.end());
                const long keep = 3 * kWindow * 2;
                if (long(heard.size()) > keep) heard.erase(heard.begin(), heard.end() - keep);
                const std::vector<double> levels = toneLevels(heard);
                return levels.size() == 3 && median(levels) > kHeard;
            },
            ms);
    }

    // The tone's level per window on each output over the next `ms`, counted
    // in recorded frames so a busy machine cannot shorten the window.
    struct Heard {
        std::vector<double> pa, monitor;
    };
    Heard listen(MonitorRecorder& pa, MonitorRecorder& monitor, int ms) {
        pa.drain();
        monitor.drain();
        const long frames = long(kRate) * ms / 1000;
        // The second recorder's output waits in its pipe while the first is read.
        const std::vector<float> onPA = pa.takeFrames(frames);
        return {toneLevels(onPA), toneLevels(monitor.takeFrames(frames))};
    }

    // Drags the cross-fader's linked knobs (pressed on the inner quarter of knob
    // 0) right in small steps, as a hand would, until deck 2 is fully in.
    void dragCrossFaderTowardsDeck2() {
        DualHFader* xf = test::crossFader(*window);
        ASSERT_TRUE(xf);
        const QRectF k = xf->knobRect(0);
        const QPoint start(int(k.left() + k.width() / 2), int(k.top() + 350.0 / 15.0));
        QTest::mousePress(xf, Qt::LeftButton, Qt::NoModifier, start);
        ASSERT_TRUE(xf->isDragging(0) && xf->isDragging(1)) << "both knobs follow the press";
        QPoint at = start;
        while ((xf->CurrVolume(0) > 0 || xf->CurrVolume(1) < 100) && at.x() < xf->width() + 60) {
            at += QPoint(3, 0);
            QTest::mouseMove(xf, at, 5);
        }
        QTest::mouseRelease(xf, Qt::LeftButton, Qt::NoModifier, at);
    }

    // Outputs named in the settings (the names stored beside stale indices, as
    // after the server listed its outputs in another order), the tone track searched, added, loaded on
    // deck 1 and played on PA_Out (checked silent on Monitor_Out), both outputs
    // recorded. Returns the outputs' indices.
    void playToneOnDeck1(MonitorRecorder& paRec, MonitorRecorder& monRec, int& pa, int& mon) {
        // The outputs as the engine lists them on this server.
        {
            AudioEngine probe;
            probe.connectOutput();
            pa = deviceNamed(probe, QStringLiteral("PA_Out"));
            mon = deviceNamed(probe, QStringLiteral("Monitor_Out"));
        }
        ASSERT_GT(pa, 0);
        ASSERT_GT(mon, 0);
        ASSERT_NE(pa, mon);
        const QString paName = QStringLiteral("PA_Out"), monName = QStringLiteral("Monitor_Out");
        writeHardware(mon, mon, mon, pa, {paName, paName, paName, monName});

        const QString mp3 = home.file(QStringLiteral("tone.mp3"));
        ASSERT_TRUE(writeMp3(mp3, sineSignal(kRate, kToneHz, kToneAmplitude, 20 * kRate), {}));
        const QString line = TrackRecord().id("TRKID1").song("Tone Song").artist("Tess Tone").filePath(mp3).line();
        writeBytes(catalogueFile(), (line + QStringLiteral("\r\n")).toUtf8());

        ASSERT_NO_FATAL_FAILURE(start());
        EXPECT_EQ(gHardware.OutputDeck1PA, pa) << "the stored names win over their indices";
        EXPECT_EQ(gHardware.OutputMonitor, mon);
        EXPECT_FALSE(errorLog().contains(QStringLiteral("is not present")))
            << "every named output is found";
        EXPECT_EQ(engine->GetOutputDeviceName(pa), "PA_Out") << "the program's engine lists the outputs alike";
        EXPECT_EQ(engine->GetOutputDeviceName(mon), "Monitor_Out");
        SearchArea* search = surface->searchArea();
        Decks* decks = surface->decks();
        ASSERT_TRUE(search && decks);

        // A term, then Search.
        QTest::keyClicks(search->criteriaBox(), QStringLiteral("Tone"));
        QTest::mouseClick(test::consoleButton(*window, QStringLiteral("cmdSearch")), Qt::LeftButton);
        ASSERT_TRUE(runUntil([&] { return !search->isSearching() && search->tracksFoundLabel()->text() == "Found: 1"; }))
            << search->tracksFoundLabel()->text().toStdString();

        // Pin the hit with a click, then Add.
        ResultCell* hit = search->grid().cell(ResultGrid::ColSong, 1);
        ASSERT_TRUE(hit);
        ASSERT_EQ(hit->text(), "Tone Song");
        QTest::mouseMove(window, QPoint(1, 1));  // the pointer comes onto the row from outside it
        PlaylistViews* views = addResultRow(1, QStringLiteral("Tone Song"));
        ASSERT_TRUE(views);

        // The row in view 1 loads deck 1.
        QTest::mouseClick(views->songCell(0, 0), Qt::LeftButton);
        DeckDisplay& deck1 = decks->display(0);
        ASSERT_TRUE(runUntil([&] { return deck1.lblCurrSongName()->text() == "Tone Song"; }));
        ASSERT_TRUE(runUntil([&] { return engine->GetPlayerStatus(0) == PlayerStatus::Stopped; })) << "loaded and stopped";

        ASSERT_TRUE(paRec.started());
        ASSERT_TRUE(monRec.started());

        // Play: the tone is on PA_Out, not on Monitor_Out.
        QTest::mouseClick(test::consoleButton(*window, QStringLiteral("imgPlayButt"), 0), Qt::LeftButton);
        ASSERT_TRUE(runUntil([&] { return engine->GetPlayerStatus(0) == PlayerStatus::Playing; }));
        ASSERT_TRUE(waitForTone(paRec)) << "the tone reaches PA_Out";
        ASSERT_TRUE(runUntil([&] { return !decks->context().decks[0].tmrVolAdjust.isActive(); }))
            << "the channel's volume glide ends";
        const Heard onPA = listen(paRec, monRec, 1500);
        ASSERT_GE(onPA.pa.size(), 10u);
        ASSERT_GE(onPA.monitor.size(), 10u);
        EXPECT_GT(median(onPA.pa), kHeard) << "heard on PA_Out: " << shown(onPA.pa);
        EXPECT_LT(median(onPA.monitor), kSilent) << "silent on Monitor_Out: " << shown(onPA.monitor);
    }

};

TEST_F(SoundServerConsole, DeckOnePlaysOnPAThenOnTheMonitorAfterTheFadeAndSwitch) {
    int pa = -1, mon = -1;
    MonitorRecorder paRec(QStringLiteral("pa_out.monitor"));
    MonitorRecorder monRec(QStringLiteral("monitor_out.monitor"));
    ASSERT_NO_FATAL_FAILURE(playToneOnDeck1(paRec, monRec, pa, mon));

    // Towards deck 2 on the cross-fader, then deck 1 to the monitor.
    ASSERT_NO_FATAL_FAILURE(dragCrossFaderTowardsDeck2());
    EXPECT_EQ(test::crossFader(*window)->CurrVolume(0), 0) << "deck 1 faded out";
    EXPECT_EQ(test::crossFader(*window)->CurrVolume(1), 100) << "deck 2 faded in";
    ImageButton* monButton = test::consoleButton(*window, QStringLiteral("imgPlayBackMon"), 0);
    QTest::mouseClick(monButton, Qt::LeftButton);
    EXPECT_FALSE(surface->decks()->routing().onPA(0)) << "deck 1 is on the monitor";
    ASSERT_TRUE(waitForTone(monRec)) << "the tone reaches Monitor_Out";
    paRec.drain();
    paRec.takeFrames(kRate * 3 / 10);  // past the move's short fade on both outputs
    const Heard onMonitor = listen(paRec, monRec, 1500);
    ASSERT_GE(onMonitor.pa.size(), 10u);
    ASSERT_GE(onMonitor.monitor.size(), 10u);
    EXPECT_GT(median(onMonitor.monitor), kHeard) << "heard on Monitor_Out: " << shown(onMonitor.monitor);
    EXPECT_LT(median(onMonitor.pa), kSilent) << "no longer on PA_Out: " << shown(onMonitor.pa);
    EXPECT_EQ(engine->GetPlayerStatus(0), PlayerStatus::Playing) << "still playing";

    QTest::mouseClick(test::consoleButton(*window, QStringLiteral("imgStopButt"), 0), Qt::LeftButton);
    EXPECT_TRUE(runUntil([&] { return engine->GetPlayerStatus(0) == PlayerStatus::Stopped; }));
    EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join(QLatin1Char('\n')).toStdString();
}

TEST_F(SoundServerConsole, TheOptionsDialogMovesDeckOneToMonitorOutWhileItPlays) {
    int pa = -1, mon = -1;
    MonitorRecorder paRec(QStringLiteral("pa_out.monitor"));
    MonitorRecorder monRec(QStringLiteral("monitor_out.monitor"));
    ASSERT_NO_FATAL_FAILURE(playToneOnDeck1(paRec, monRec, pa, mon));

    // Options, "Sound Cards", "Deck 1 Output" = Monitor_Out, OK.
    auto* options = window->optionsMenuLabel();
    QTest::mouseClick(options, Qt::LeftButton);
    OptionsDialog* dialog = surface->dialogs() ? surface->dialogs()->optionsDialog() : nullptr;
    ASSERT_TRUE(dialog);
    QTest::mouseClick(dialog->button(4), Qt::LeftButton);
    QComboBox* deck1 = dialog->deviceList(0);
    ASSERT_EQ(deck1->currentText(), "PA_Out");
    deck1->setCurrentIndex(deck1->findText(QStringLiteral("Monitor_Out")));
    paRec.drain();
    monRec.drain();
    QTest::mouseClick(dialog->button(0), Qt::LeftButton);
    EXPECT_EQ(gHardware.OutputDeck1PA, mon);
    EXPECT_EQ(gHardwareNames[0], "Monitor_Out");

    ASSERT_TRUE(waitForTone(monRec)) << "the tone reaches Monitor_Out";
    // 1.5 s more on the monitor; PA's recording runs from before OK to now.
    const std::vector<double> monAfter = toneLevels(monRec.takeFrames(kRate * 3 / 2));
    const std::vector<double> paAfter = toneLevels(paRec.takeFrames(kRate * 3 / 2));
    ASSERT_GE(paAfter.size(), 15u);
    // The PA output plays on for at most half a second of its own sound after
    // OK, then stays silent: the tone is never on both outputs at once for longer.
    size_t lastHeard = 0;
    for (size_t i = 0; i < paAfter.size(); ++i)
        if (paAfter[i] > kHeard) lastHeard = i + 1;
    EXPECT_LE(lastHeard, 5u) << "PA_Out after OK: " << shown(paAfter);
    EXPECT_LT(median(std::vector<double>(paAfter.begin() + 6, paAfter.end())), kSilent) << shown(paAfter);
    EXPECT_GT(median(monAfter), kHeard) << "heard on Monitor_Out: " << shown(monAfter);
    EXPECT_EQ(engine->GetPlayerStatus(0), PlayerStatus::Playing);
    QTest::mouseClick(dialog->button(1), Qt::LeftButton);
    QTest::mouseClick(test::consoleButton(*window, QStringLiteral("imgStopButt"), 0), Qt::LeftButton);
    EXPECT_TRUE(runUntil([&] { return engine->GetPlayerStatus(0) == PlayerStatus::Stopped; }));
    EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace velmora::test
