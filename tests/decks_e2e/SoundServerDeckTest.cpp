// End to end on the private sound server (outputs "PA_Out" and "Monitor_Out"),
// driven by clicks on the console's widgets: search, add, load on deck 1, play,
// fade towards deck 2 and switch deck 1 to the monitor; each output's monitor
// is recorded to hear where the track plays.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "audio/AudioEngine.h"
#include "catalogue/ui/InstallSearchArea.h"
#include "catalogue/ui/ResultGrid.h"
#include "common/ConsoleControls.h"
#include "common/CatalogueLine.h"
#include "common/Mouse.h"
#include "common/Mp3Fixture.h"
#include "common/SoundServerRecording.h"
#include "common/TestEnv.h"
#include "controls/DualHFader.h"
#include "controls/ImageButton.h"
#include "controls/VFader.h"
#include "core/ModuleState.h"
#include "core/SettingsRecords.h"
#include "core/files/DataFolder.h"
#include "core/files/LineFormat.h"
#include "decks/Decks.h"
#include "decks/DeckDisplay.h"
#include "decks/OutputRouting.h"
#include "playlists/PlaylistViews.h"
#include "playlists/Playlists.h"
#include "shell/ConsoleWindow.h"
#include "playlists/PlaylistModel.h"

using namespace velmora;
using namespace velmora::test;

namespace {

TEST(SoundServerDeck, PlaysOnPAThenOnTheMonitorOnly) {
    // The test is skipped, not failed, when no private sound server can be reached; everything
    // after it relies on the two named outputs existing.
    if (!soundServerAvailable()) GTEST_SKIP() << "no private sound server (VELMORA_TEST_SOUND_SERVER, PULSE_SERVER)";
    TempHome home;
    ResetModuleState();
    resetSettingsRecords();
    gGlobalParams.TrkEndWrnPrd = 30;
    gGlobalParams.MonVol = 75;
    gGlobalParams.PreventOutputChgOnPlaying = kVbTrue;
    gGlobalParams.SwitchOutputToPAOnPlay = kVbTrue;

    const QString mp3 = home.file("sine.mp3");
    // A 660 Hz tone of 20 * 44100 = 882000 frames, 20 s at 44100 Hz; 660 Hz is the pitch both
    // recordings are later checked for, within 10 Hz.
    ASSERT_TRUE(writeMp3(mp3, sineSignal(44100, 660, 0.5, 20 * 44100), {}));
    const QString line = TrackRecord().song("Sine Song").artist("Tester").filePath(mp3).line();
    // The catalogue holds only this CRLF-ended line, so the search for "Sine" can find exactly one
    // track, which the wait below checks through the found-tracks label.
    writeBytes(catalogueFile(), (line + "\r\n").toUtf8());

    AudioEngine engine;
    engine.connectOutput();
    const int pa = deviceNamed(engine, QStringLiteral("PA_Out"));
    const int mon = deviceNamed(engine, QStringLiteral("Monitor_Out"));
    // Both outputs must be found at a positive index before any player is wired to them.
    ASSERT_GT(pa, 0);
    ASSERT_GT(mon, 0);
    // "Hardware": deck 1's PA output and the monitor output.
    gHardware = {qint16(pa), qint16(pa), qint16(pa), qint16(mon)};
    // Four players, with deck 1, deck 2 and the jingle player on the PA output and the fourth on
    // the monitor; the result must be 4 for the test to go on.
    ASSERT_EQ(engine.InitPlayers(4, 0, gHardware.OutputDeck1PA, gHardware.OutputDeck2PA, gHardware.OutputJinglePA,
                                 gHardware.OutputMonitor),
              4);

    ConsoleWindow console;
    SearchArea* search = installSearchArea(console);
    search->LoadResultLabels();
    search->PopulateSearchMethodCombo();
    std::unique_ptr<Playlists> playlists = installPlaylists(console);
    playlists->setPlayedShown(true);
    playlists->model().setCurrentName(QStringLiteral("20260101"));
    playlists->LoadPLLabels();
    // The search area's add hook feeds the playlists, so the double-click on a result below ends
    // up as an entry in the playlist model.
    search->hooks().addTrackToPlayList = [&playlists](const QString& record) { playlists->AddTrackToPlayList(record); };
    DeckHooks hooks;
    Playlists* area = playlists.get();
    // These hooks capture the raw `area` pointer, so the playlists must outlive the decks; the
    // teardown resets `decks` before `playlists` for that reason.
    hooks.playlistRowRecord = [area](int deck, int row) { return area->PlaylistRowTag(deck, row); };
    hooks.EstablishPLQTY = [area] { area->EstablishPLQTY(); };
    hooks.ApplyPL1Results = [area] { area->ApplyPL1Results(); };
    hooks.ApplyPL2Results = [area] { area->ApplyPL2Results(); };
    hooks.playlist = &area->model();
    std::unique_ptr<Decks> decks = installDecks(console, engine, hooks);
    // Captures `decks` by reference; it is set back to null before `decks` is reset, so no later
    // load call reaches a destroyed Decks.
    playlists->hooks().LoadMP3 = [&decks](int deck, int row) { decks->LoadMP3(deck, row); };
    // The cross-fader at 50/50 and both channel faders at 75 are pushed to the players by
    // SetChannelVolume, so deck 1 is audible on the PA output from the start.
    test::crossFader(console)->setCurrVolume(0, 50);
    test::crossFader(console)->setCurrVolume(1, 50);
    test::channelFader(console, 0)->setCurrVolume(75);
    test::channelFader(console, 1)->setCurrVolume(75);
    decks->SetChannelVolume(0);
    decks->SetChannelVolume(1);
    console.show();

    // Search and add.
    QTest::keyClicks(search->criteriaBox(), QStringLiteral("Sine"));
    QTest::mouseClick(test::consoleButton(console, QStringLiteral("cmdSearch")), Qt::LeftButton);
    // Waits for the search to end and for the found-tracks label to mention one track.
    ASSERT_TRUE(test::waitUntil([&] { return !search->isSearching() && search->tracksFoundLabel()->text().contains("1"); }));
    ResultCell* hit = search->grid().cell(ResultGrid::ColSong, 1);
    ASSERT_TRUE(hit);
    // The pointer comes onto the row (which highlights it), then double-clicks.
    test::hover(hit);
    test::doubleClick(hit);
    ASSERT_TRUE(test::waitUntil([&] { return area->model().PlaylistEntryCount() == 1; }));

    // Load on deck 1 from playlist view 1, then play.
    PlaylistViews* views = playlists->views();
    ASSERT_TRUE(views);
    // A click on the song cell of view 1's first row loads that entry on deck 1; the stop image
    // turning to picture 1 is the sign that the load has finished.
    QTest::mouseClick(views->songCell(0, 0), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return decks->display(0).imgStop()->pictureIndex() == 1; }));
    EXPECT_EQ(decks->display(0).lblCurrSongName()->text(), "Sine Song");
    // Loading marks the first entry (entries count from 1) as played.
    EXPECT_TRUE(area->model().PlaylistEntryAt(1).Played);
    // Waits for the deck's volume-adjust timer to stop, so the level is no longer changing when it
    // is measured.
    ASSERT_TRUE(test::waitUntil([&] { return !decks->context().decks[0].tmrVolAdjust.isActive(); }));

    // Both recorders start before play is pressed, so `listen` hears the track from its first
    // moments.
    MonitorRecorder paRec(QStringLiteral("pa_out.monitor"));
    MonitorRecorder monRec(QStringLiteral("monitor_out.monitor"));
    ASSERT_TRUE(paRec.started());
    ASSERT_TRUE(monRec.started());
    QTest::mouseClick(test::consoleButton(console, QStringLiteral("imgPlayButt"), 0), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return decks->display(0).imgPlay()->pictureIndex() == 1; }));
    const auto [paHeard, monHeard] = listen(paRec, monRec);
    // A tenfold gap separates the two thresholds: above 0.02 counts as heard and below 0.002 as
    // silent.
    EXPECT_GT(paHeard.level, 0.02);
    EXPECT_NEAR(paHeard.hz, 660.0, 10.0);
    EXPECT_LT(monHeard.level, 0.002);

    // The cross-fader towards deck 2 (its auto-fade button), then deck 1 to the monitor.
    QTest::mouseClick(test::consoleButton(console, QStringLiteral("imgAutoFader"), 1), Qt::LeftButton);
    // Waits until the cross-fader's deck 1 side has reached 0.
    ASSERT_TRUE(test::waitUntil([&] { return int(test::crossFader(console)->CurrVolume(0)) == 0; }));
    QTest::mouseClick(test::consoleButton(console, QStringLiteral("imgPlayBackMon"), 0), Qt::LeftButton);
    EXPECT_FALSE(decks->routing().onPA(0));
    // Fresh recorders: on a busy machine a running recorder's pipe can still
    // hold seconds of what was played before the switch.
    MonitorRecorder paAfterRec(QStringLiteral("pa_out.monitor"));
    MonitorRecorder monAfterRec(QStringLiteral("monitor_out.monitor"));
    ASSERT_TRUE(paAfterRec.started());
    ASSERT_TRUE(monAfterRec.started());
    const auto [paAfter, monAfter] = listen(paAfterRec, monAfterRec);
    EXPECT_GT(monAfter.level, 0.02);
    EXPECT_NEAR(monAfter.hz, 660.0, 10.0);
    EXPECT_LT(paAfter.level, 0.002);
    // Moving the output to the monitor leaves the player playing.
    EXPECT_EQ(engine.GetPlayerStatus(0), PlayerStatus::Playing);

    QTest::mouseClick(test::consoleButton(console, QStringLiteral("imgStopButt"), 0), Qt::LeftButton);
    // The stop click comes first; the load hook is then cleared before the decks and playlists go,
    // and the module state and settings are reset last.
    playlists->hooks().LoadMP3 = nullptr;
    decks.reset();
    playlists.reset();
    ResetModuleState();
    resetSettingsRecords();
}

}  // namespace
