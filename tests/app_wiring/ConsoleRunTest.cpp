// The console as a DJ meets it: search, add, load from the playlist, play, fix
// a title; each step through the real widgets of the assembled console.
#include <cmath>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "ConsoleFixture.h"
#include "common/CaptionFit.h"
#include "common/ConsoleControls.h"
#include "common/MenuItem.h"
#include "common/Mouse.h"
#include "controls/LabelButton.h"
#include "shell/ConsoleWindow.h"
#include "shell/PopUpMenuWindow.h"
#include "app/MainLoadProcs.h"
#include "controls/HFader.h"
#include "controls/ImageButton.h"
#include "shell/VUSettingsDialog.h"
#include "controls/VEQFader.h"
#include "controls/VUMeter.h"
#include "catalogue/ui/ResultGrid.h"
#include "catalogue/ui/SearchArea.h"
#include "controls/DigitalNumeric.h"
#include "decks/DeckDisplay.h"
#include "decks/Decks.h"
#include "decks/OutputRouting.h"
#include "jingles/Jingles.h"
#include "playlists/PlaylistViews.h"
#include "playlists/Playlists.h"
#include "shell/ShellDialogs.h"
#include "playlists/PlaylistModel.h"

namespace velmora::test {
namespace {

QString todaysPlaylist() { return playlistsFolder() + QLatin1Char('/') + kToday + QStringLiteral(".plt"); }

// "Get All" on a catalogue of 100,000 tracks: the count shows the whole number
// in its label, beside the scroll bar. The picture is kept for the eye.
TEST_F(ConsoleTest, TheCountOfAHundredThousandResultsShowsWhole) {
    QByteArray catalogue;
    for (int i = 1; i <= 100000; ++i)
        catalogue += TrackRecord().id(trackId(i)).song(QStringLiteral("Song %1").arg(i)).line().toUtf8() + "\r\n";
    writeBytes(catalogueFile(), catalogue);
    start();
    SearchArea* search = surface->searchArea();
    search->searchModeList()->setCurrentIndex(search->searchModeList()->findText(QStringLiteral("Get All")));
    search->cboSearchFor_Click();
    ASSERT_TRUE(runUntil([&] { return !search->isSearching(); }, 120000));
    QLabel* count = search->tracksFoundLabel();
    EXPECT_EQ(count->text(), QStringLiteral("Found: 100000"));
    for (const QString& problem : captionProblems(*window))
        EXPECT_FALSE(problem.contains(QStringLiteral("lblTracksFound"))) << problem.toStdString();
    QWidget* results = count->parentWidget();
    const QImage shot = results->grab().toImage();
    EXPECT_TRUE(shot.scaled(shot.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                    .save(picturePath(QStringLiteral("search-count-100000.png"))));
}

// Today's playlist file cannot be written (a folder stands at its name): the
// track is queued all the same, and the user reads once that the list waits in
// memory, not again at every add; nothing stored is touched. Once the folder
// is gone, closing the console writes the list.
TEST_F(ConsoleTest, APlaylistThatCannotBeSavedIsToldOnScreenOnceAndWrittenAtClose) {
    addTrack(QStringLiteral("TRKID1"), QStringLiteral("Alpha Sine"), QStringLiteral("Ann Artist"), 440);
    addTrack(QStringLiteral("TRKID2"), QStringLiteral("Beta Sine"), QStringLiteral("Bob Band"), 660);
    ASSERT_TRUE(QDir().mkpath(todaysPlaylist() + QStringLiteral("/keep")));
    start();
    SearchArea* search = surface->searchArea();
    QTest::keyClicks(search->criteriaBox(), QStringLiteral("Sine"));
    QTest::keyClick(search->criteriaBox(), Qt::Key_Return);
    ASSERT_TRUE(runUntil([&] { return !search->isSearching() && search->tracksFoundLabel()->text() == "Found: 2"; }));
    auto notices = [&] {
        QStringList texts;
        for (QMessageBox* box : window->findChildren<QMessageBox*>(QStringLiteral("playlistSaveFailureBox")))
            if (box->isVisible()) texts << box->text();
        return texts;
    };
    ASSERT_TRUE(addResultRow(1, QStringLiteral("Alpha Sine")));
    ASSERT_TRUE(runUntil([&] { return !notices().isEmpty(); }));
    const QStringList told = notices();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("The playlist \"%1\" could not be saved: ").arg(kToday)))
        << told[0].toStdString();
    EXPECT_TRUE(told[0].endsWith(QStringLiteral("saves it as soon as it can; until then it lives only in memory.")))
        << told[0].toStdString();

    // The user closes the box and adds another track: the same failure is not told again.
    for (QMessageBox* box : window->findChildren<QMessageBox*>(QStringLiteral("playlistSaveFailureBox"))) box->close();
    ASSERT_TRUE(addResultRow(2, QStringLiteral("Alpha Sine")));  // view 1's first row stays the first entry
    EXPECT_EQ(playlist().PlaylistTrackIds(), (QStringList{"TRKID1", "TRKID2"})) << "queued all the same";
    QCoreApplication::processEvents();
    EXPECT_TRUE(notices().isEmpty()) << "the same failure is told once";
    EXPECT_TRUE(QDir(todaysPlaylist() + QStringLiteral("/keep")).exists());

    ASSERT_TRUE(QDir(todaysPlaylist()).removeRecursively());
    program->requestClose();
    EXPECT_EQ(exits, QList<int>{0});
    EXPECT_EQ(readBytes(todaysPlaylist()), QByteArray("TRKID1\r\nTRKID2\r\n"));
}

TEST_F(ConsoleTest, SearchAddLoadPlayAndRenameThroughTheConsole) {
    addTrack(QStringLiteral("TRKID1"), QStringLiteral("Alpha Sine"), QStringLiteral("Ann Artist"), 440);
    addTrack(QStringLiteral("TRKID2"), QStringLiteral("Beta Sine"), QStringLiteral("Bob Band"), 660);
    addTrack(QStringLiteral("TRKID3"), QStringLiteral("Gamma Noise"), QStringLiteral("Cy"), 880);
    start();
    SearchArea* search = surface->searchArea();
    Decks* decks = surface->decks();
    ASSERT_TRUE(search && decks);
    EXPECT_EQ(surface->genres()[0], QStringLiteral("Blues")) << "the start-up reads the genres for the wizard";

    // A term and Enter fill the rows.
    QTest::keyClicks(search->criteriaBox(), QStringLiteral("Sine"));
    QTest::keyClick(search->criteriaBox(), Qt::Key_Return);
    ASSERT_TRUE(runUntil([&] { return !search->isSearching() && search->tracksFoundLabel()->text() == "Found: 2"; }))
        << search->tracksFoundLabel()->text().toStdString();
    QStringList songs;
    for (int row = 1; row <= 3; ++row) songs << search->grid().cell(ResultGrid::ColSong, row)->text();
    EXPECT_EQ(songs, QStringList({"Alpha Sine", "Beta Sine", ""}));

    // Point at the second hit, pin it with a press, and Add.
    PlaylistViews* views = addResultRow(2, QStringLiteral("Beta Sine"));
    ASSERT_TRUE(views);
    EXPECT_EQ(views->songCell(1, 0)->text(), "Beta Sine") << "both views show the list";
    EXPECT_EQ(readBytes(todaysPlaylist()), QByteArray("TRKID2\r\n")) << "saved at once";

    // A click on the row in view 1 loads the track on deck 1.
    QTest::mouseClick(views->songCell(0, 0), Qt::LeftButton);
    DeckDisplay& deck1 = decks->display(0);
    ASSERT_TRUE(runUntil([&] { return deck1.lblCurrSongName()->text() == "Beta Sine"; }));
    EXPECT_EQ(deck1.lblCurrArtistName()->text(), "Bob Band");
    EXPECT_EQ(engine->GetPlayerStatus(0), PlayerStatus::Stopped) << "loaded and stopped";
    EXPECT_NEAR(engine->GetDuration(0), 6000, 60);
    EXPECT_TRUE(playlist().PlaylistEntryAt(1).Played);
    EXPECT_EQ(decks->display(1).lblCurrSongName()->text(), "") << "deck 2 untouched";

    // Play: the deck turns to playing and its clock follows the rendered audio.
    QTest::mouseClick(test::consoleButton(*window, QStringLiteral("imgPlayButt"), 0), Qt::LeftButton);
    play(1500);
    EXPECT_EQ(engine->GetPlayerStatus(0), PlayerStatus::Playing);
    EXPECT_EQ(deck1.imgPlay()->pictureIndex(), 1) << "the play lamp is lit";
    EXPECT_GE(engine->GetPosition(0), 1400);
    EXPECT_EQ(deck1.positionDigit(5)->CurrDigit(), 1) << "the seconds digit shows 1";
    play(1000);
    EXPECT_EQ(deck1.positionDigit(5)->CurrDigit(), 2) << "and moves on";

    // The look of a console playing a track, for the eye.
    const QImage shot = window->grab().toImage();
    EXPECT_EQ(shot.size(), window->size());
    EXPECT_TRUE(shot.save(test::picturePath(QStringLiteral("console-playing.png"))));

    // A double click on the title asks for the new one; Pellwick writes it.
    answerNextInputBox(QStringLiteral("Beta Sine (Live)"));
    QTest::mouseDClick(deck1.lblCurrSongName(), Qt::LeftButton);
    EXPECT_EQ(promptCaptions, QStringList{"New Song Name|Beta Sine"});
    EXPECT_EQ(deck1.lblCurrSongName()->text(), "Beta Sine (Live)");
    ASSERT_TRUE(runUntil([&] { return readBytes(catalogueFile()).contains("Beta Sine (Live)"); }))
        << "the catalogue line changes through the save server";
    const QStringList lines = QString::fromUtf8(readBytes(catalogueFile())).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], catalogueLines[0]);
    EXPECT_EQ(splitRecord(lines[1]).value(2), "Beta Sine (Live)");
    EXPECT_EQ(lines[2], catalogueLines[2]);
    ASSERT_TRUE(runUntil([&] { return playlist().PlaylistEntryAt(1).Detail == lines[1]; })) << "the confirmation reaches the entry";

    // A double click on the category offers the catalogue's categories, as the console read them.
    QStringList offered;
    QTimer categoryAnswer;
    categoryAnswer.setInterval(20);
    QObject::connect(&categoryAnswer, &QTimer::timeout, [&] {
        InputBox* box = InputBox::current();
        if (!box || !box->isVisible() || !box->categoryEntry()->isVisible()) return;
        categoryAnswer.stop();
        for (int i = 0; i < box->categoryEntry()->count(); ++i) offered << box->categoryEntry()->itemText(i);
        box->categoryEntry()->setEditText(QStringLiteral("Rock"));
        QTest::mouseClick(box->button(0), Qt::LeftButton);
    });
    categoryAnswer.start();
    QTest::mouseDClick(deck1.lblCurrTrkCat(), Qt::LeftButton);
    EXPECT_EQ(offered, QStringList{"TEST"});
    ASSERT_TRUE(runUntil([&] { return readBytes(catalogueFile()).contains("Rock"); })) << "the new category is saved";

    // Closing while it plays asks once, then stops the players and lets Pellwick go.
    program->requestClose();
    EXPECT_EQ(dialogs.size(), 1);
    EXPECT_EQ(exits, QList<int>{0});
    EXPECT_EQ(engine->GetPlayerStatus(0), PlayerStatus::Stopped);
    EXPECT_FALSE(readBytes(errorLogFile()).contains("Pellwick")) << readBytes(errorLogFile()).toStdString();
}

// The console's close button and its File menu's "Quit" reach the program's
// shut-down: with a deck playing it asks first, and No keeps the console.
TEST_F(ConsoleTest, TheCloseButtonAndQuitAskWhileADeckPlays) {
    const QString line = addTrack(QStringLiteral("TRKID1"), QStringLiteral("Alpha Sine"), QStringLiteral("Ann"), 440);
    start();
    surface->decks()->loadRecord(0, line);
    QTest::mouseClick(test::consoleButton(*window, QStringLiteral("imgPlayButt"), 0), Qt::LeftButton);
    play(300);
    ASSERT_EQ(engine->GetPlayerStatus(0), PlayerStatus::Playing);

    answerYes = false;
    dialogs.clear();
    click(window->closeButton());
    EXPECT_EQ(dialogs.size(), 1) << "asked once";
    EXPECT_FALSE(program->ended());
    EXPECT_TRUE(window->isVisible());

    answerYes = true;
    click(window->fileMenuLabel());
    QPointer<PopUpMenuWindow> menu = window->lastMenu();
    ASSERT_TRUE(menu);
    release(menuItem(*menu, QStringLiteral("lblFileMenItem"), 0));
    EXPECT_TRUE(runUntil([&] { return program->ended(); }));
    EXPECT_EQ(dialogs.size(), 2);
    EXPECT_EQ(exits, QList<int>{0});
}

TEST_F(ConsoleTest, TodaysSavedListIsTheCurrentPlaylistAfterARestart) {
    addTrack(QStringLiteral("TRKID1"), QStringLiteral("Alpha Sine"), QStringLiteral("Ann Artist"), 440);
    addTrack(QStringLiteral("TRKID12"), QStringLiteral("Twelve"), QStringLiteral("Tess"), 550);
    writeBytes(todaysPlaylist(), "TRKID12\r\nTRKID1\r\n");
    start();
    PlaylistViews* views = surface->playlists()->views();
    ASSERT_TRUE(views);
    EXPECT_EQ(playlist().currentName(), QFileInfo(todaysPlaylist()).completeBaseName());
    EXPECT_EQ(views->songCell(0, 0)->text(), "Twelve");
    EXPECT_EQ(views->songCell(0, 1)->text(), "Alpha Sine");
    // The row loads on its deck like any other.
    QTest::mouseClick(views->songCell(1, 1), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return surface->decks()->display(1).lblCurrSongName()->text() == "Alpha Sine"; }));
    EXPECT_EQ(engine->GetPlayerStatus(1), PlayerStatus::Stopped);
    EXPECT_EQ(readBytes(todaysPlaylist()), QByteArray("TRKID12\r\nTRKID1\r\n")) << "the file is kept as it was";
}

// The monitor knob shows the stored monitor volume after start-up, and placing
// it changes nothing: the stored volume is what the next shut-down writes.
TEST_F(ConsoleTest, MonitorKnobShowsTheStoredMonitorVolume) {
    ASSERT_TRUE(QDir().mkpath(home.configPath() + QStringLiteral("/Velmora")));
    const QString conf = home.configPath() + QStringLiteral("/Velmora/Velmora.conf");
    writeBytes(conf, "[GlobalParams]\nMonVol=42\n");
    start();
    EXPECT_EQ(gGlobalParams.MonVol, 42);
    const float knob = test::monitorVolume(*window)->CurrPitch();
    EXPECT_FLOAT_EQ(knob, float(MainLoadProcs::MasterKnobFor(42)));
    // Read back through the knob's own volume mapping, the knob gives 42.
    EXPECT_EQ(int(std::nearbyint(float((knob + 90) / 142) * 100)), 42);
    // The jingles ask the knob's owner for the monitor volume: the stored one,
    // then the one the knob turned to.
    const auto& jingleHooks = surface->jingles()->context().hooks;
    ASSERT_TRUE(jingleHooks.MonitorVolume);
    EXPECT_EQ(jingleHooks.MonitorVolume(), 42);
    surface->decks()->routing().MonVol_PitchChanged(-19.0f);
    EXPECT_EQ(jingleHooks.MonitorVolume(), 50);
}

// The hover reset clears the hover rows of the result list and of both
// playlist views, on its first call and every fourth after it.
TEST_F(ConsoleTest, HoverResetClearsResultAndPlaylistRowsEveryFourthCall) {
    addTrack(QStringLiteral("TRKID1"), QStringLiteral("Alpha Sine"), QStringLiteral("Ann Artist"), 440);
    writeBytes(todaysPlaylist(), "TRKID1\r\n");
    start();
    SearchArea* search = surface->searchArea();
    QTest::keyClicks(search->criteriaBox(), QStringLiteral("Alpha"));
    QTest::keyClick(search->criteriaBox(), Qt::Key_Return);
    ASSERT_TRUE(runUntil([&] { return !search->isSearching() && search->tracksFoundLabel()->text() == "Found: 1"; }));

    // Bring the counter to 0 wherever the start-up left it: a pass shows as a
    // cleared result row.
    auto resultHover = [&] { return search->highlightedRow(); };
    int guard = 0;
    do {
        search->MouseOverResultsLabel(1);
        window->ResetHighlights();
    } while (resultHover() != 0 && ++guard < 8);
    ASSERT_EQ(resultHover(), 0);

    PlaylistViews* views = surface->playlists()->views();
    QList<int> passes;
    for (int call = 1; call <= 9; ++call) {
        search->MouseOverResultsLabel(1);
        surface->playlists()->MouseOverPlayList1Label(0);
        surface->playlists()->MouseOverPlayList2Label(0);
        window->ResetHighlights();
        const bool cleared = resultHover() == 0 && !views->songCell(0, 0)->font().bold() && !views->songCell(1, 0)->font().bold();
        if (cleared) passes << call;
    }
    EXPECT_EQ(passes, QList<int>({4, 8})) << "the pass after the one above came on its fourth call";
}

// A move over a jog or cue button counts once towards the hover reset, however
// many parts of the console listen to that button.
TEST_F(ConsoleTest, AMoveOverAJogOrCueButtonAdvancesTheHoverResetOnce) {
    start();
    ImageButton* searchKey = test::consoleButton(*window, QStringLiteral("cmdSearch"));
    ASSERT_TRUE(searchKey);
    // A pass of the reset shows as the Search key's normal picture again.
    auto mark = [&] { searchKey->showPicture(QStringLiteral("cmdSearchIMG"), 1); };
    auto passed = [&] { return searchKey->pictureIndex() == 0; };
    int guard = 0;
    do {
        mark();
        window->ResetHighlights();
    } while (!passed() && ++guard < 8);
    ASSERT_TRUE(passed());

    for (const char* name : {"imgJogL", "imgJogR", "imgJogElip", "imgCueL", "imgCueR", "imgCueElip"}) {
        ImageButton* b = test::consoleButton(*window, QString::fromLatin1(name), 1);
        ASSERT_TRUE(b) << name;
        QList<int> passes;
        for (int move = 1; move <= 4; ++move) {
            mark();
            hover(b);
            if (passed()) passes << move;
        }
        EXPECT_EQ(passes, QList<int>({4})) << name;
        EXPECT_EQ(b->pictureIndex(), 1) << name << " shows its hover picture";
    }
}

}  // namespace
}  // namespace velmora::test

namespace velmora::test {
TEST_F(ConsoleTest, MeterSettingsButtonsOpenTheVUDialogForTheirFamily) {
    start();
    Decks* decks = surface->decks();
    ASSERT_TRUE(decks && surface->dialogs());
    QTest::mouseClick(decks->display(1).imgWaveVUElipses(), Qt::LeftButton);
    VUSettingsDialog* vu = surface->dialogs()->vuSettingsDialog();
    ASSERT_TRUE(vu);
    EXPECT_TRUE(vu->isVisible());
    EXPECT_EQ(vu->whichVU(), WaveLevelMeters);
    // Releasing the size slider resizes the LEDs of the family's four meters at once, and no others.
    const QVector<int> volumeLines = test::volumeMeter(*window, 0)->separatorLinesTwips();
    vu->ledSizeSlider()->setCurrGain(0);
    emit vu->ledSizeSlider()->EQBandChanged();
    ASSERT_EQ(gVUMeterSettings.LEDSize, 16);
    for (int d = 0; d < 2; ++d)
        for (VUMeter* m : {decks->display(d).VUWaveLevelL(), decks->display(d).VUWaveLevelR()})
            EXPECT_EQ(m->separatorLinesTwips().size(), gVUMeterSettings.LEDSize + 1) << "deck " << d;
    EXPECT_EQ(test::volumeMeter(*window, 0)->separatorLinesTwips(), volumeLines);
    QTest::mouseClick(test::consoleButton(*window, QStringLiteral("imgVolVUElipses"), 0), Qt::LeftButton);
    EXPECT_EQ(surface->dialogs()->vuSettingsDialog(), vu) << "one dialog, switched to the other family";
    EXPECT_EQ(vu->whichVU(), VolumeMeters);
}
}  // namespace velmora::test
