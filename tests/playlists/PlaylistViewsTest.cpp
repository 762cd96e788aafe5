// The two playlist views on the console: rows, redraws, played colours, hiding
// played entries, scrolling, hover, row clicks and the options opener.
#include <QCoreApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "common/MenuItem.h"
#include "PlaylistFixture.h"
#include "controls/ImageButton.h"
#include "core/Units.h"
#include "playlists/PlaylistViews.h"
#include "shell/ConsoleWindow.h"

namespace velmora::test {
namespace {

class PlaylistViewsTest : public PlaylistTest {
protected:
    void SetUp() override {
        PlaylistTest::SetUp();
        playlists().LoadPLLabels();
        views = playlists().views();
        ASSERT_NE(views, nullptr);
    }

    void addTracks(int first, int last) {
        for (int i = first; i <= last; ++i)
            playlists().AddTrackToPlayList(trackLine(i, QStringLiteral("Song %1").arg(i), QStringLiteral("Artist %1").arg(i)));
    }
    // The song captions of a view's rows 0..3.
    QStringList songs(int view) const {
        QStringList s;
        for (int r = 0; r < 4; ++r) s << views->songCell(view, r)->text();
        return s;
    }
    static void expectRowEmpty(const PlaylistCell* cell) {
        EXPECT_EQ(cell->text(), QString());
        EXPECT_EQ(cell->tag(), QString());
        EXPECT_EQ(cell->toolTip(), QString());
    }

    PlaylistViews* views = nullptr;
};

TEST_F(PlaylistViewsTest, RowsAreCreatedFromRowZeroAtStartUp) {
    for (int view = 0; view < 2; ++view) {
        ASSERT_EQ(views->rowCount(view), 5);
        for (int r = 0; r < 5; ++r) {
            SCOPED_TRACE(r);
            EXPECT_TRUE(views->songCell(view, r)->isVisibleTo(console.get()));
            EXPECT_EQ(views->songCell(view, r)->geometry(), twipsRect(30, 200 * r, 2415, 225));
            EXPECT_EQ(views->artistCell(view, r)->geometry(), twipsRect(2520, 200 * r, 2895, 225));
            EXPECT_EQ(views->divider(view, r)->y(), twipsToPixels(200 * r));
        }
        EXPECT_EQ(views->scrollBar(view)->geometry(), twipsRect(4860, 0, 135, 790));
        EXPECT_EQ(views->opener(view)->pictureSet(), QStringLiteral("imgElipsSml"));
        EXPECT_EQ(views->opener(view)->pictureIndex(), 0);
    }
    EXPECT_EQ(views->panel(0)->objectName(), QStringLiteral("picPlayList1_0"));
    EXPECT_EQ(views->artistCell(1, 3)->objectName(), QStringLiteral("lblArtistNamePL2_3"));
    // Installing again replaces the views instead of stacking a second set of rows.
    area = installPlaylists(*console);
    views = area->views();
    EXPECT_EQ(views->panel(0)->findChildren<PlaylistCell*>().size(), 2);
}

// An entry whose id the catalogue does not hold has no line: the views leave it
// out (it is neither a row nor counted for scrolling), and the entries after it
// still show. A line with too few fields shows its empty fields and is logged.
TEST_F(PlaylistViewsTest, EntriesWithoutCatalogueLineAreLeftOutAndShortLinesShowEmpty) {
    addTracks(1, 1);
    model().AppendPlaylistEntry(PlayListEntry{QStringLiteral("TRKID77"), QString(), false});
    addTracks(3, 6);
    EXPECT_EQ(songs(0), (QStringList{"Song 1", "Song 3", "Song 4", "Song 5"}));
    EXPECT_EQ(views->scrollBar(0)->maximum(), 1) << "five entries show, not six";
    views->scrollBar(1)->setValue(1);
    EXPECT_EQ(songs(1), (QStringList{"Song 3", "Song 4", "Song 5", "Song 6"}));
    EXPECT_FALSE(readBytes(errorLogFile()).contains("ApplyPL1Results"));

    model().SetPlaylistEntry(4, PlayListEntry{QStringLiteral("TRKID4"), kFieldSeparator + QStringLiteral("TRKID4"), false});
    playlists().ApplyPL1Results();
    EXPECT_EQ(songs(0), (QStringList{"Song 1", "Song 3", "", "Song 5"}));
    EXPECT_TRUE(readBytes(errorLogFile()).contains("ApplyPL1Results"));
}

TEST_F(PlaylistViewsTest, EntriesFillRowsInBothViewsAndEmptyRowsKeepNoTip) {
    addTracks(1, 4);
    for (int view = 0; view < 2; ++view) {
        EXPECT_EQ(songs(view), (QStringList{"Song 1", "Song 2", "Song 3", "Song 4"}));
        const PlaylistCell* song = views->songCell(view, 1);
        const PlaylistCell* artist = views->artistCell(view, 1);
        EXPECT_EQ(artist->text(), QStringLiteral("Artist 2"));
        for (const PlaylistCell* cell : {song, artist}) {
            EXPECT_EQ(cell->tag(), model().PlaylistEntryAt(2).Detail);
            EXPECT_EQ(cell->toolTip(), QStringLiteral("Cat: HOUSE BPM: 120"));
            EXPECT_EQ(cell->foreColor(), 0x00C800);
        }
        expectRowEmpty(views->songCell(view, 4));  // row 4 is never filled
    }

    // Three entries after a load: row 3 is empty and carries nothing of the old fourth entry.
    writeCatalogue({trackLine(1, "A", "X", QString(), "98.5"), trackLine(2, "B"), trackLine(3, "C")});
    writePlaylist(QStringLiteral("Short"), "TRKID1\r\nTRKID2\r\nTRKID3\r\n");
    playlists().BuildPlaylist(QStringLiteral("Short"));
    EXPECT_EQ(songs(1), (QStringList{"A", "B", "C", ""}));
    expectRowEmpty(views->songCell(0, 3));
    expectRowEmpty(views->artistCell(1, 3));
    // An empty category leaves two blanks after the first colon.
    EXPECT_EQ(views->songCell(0, 0)->toolTip(), QStringLiteral("Cat:  BPM: 98.5"));

    playlists().ClearPlaylist();
    for (int r = 0; r < 4; ++r) expectRowEmpty(views->artistCell(0, r));
}

TEST_F(PlaylistViewsTest, PlayedEntriesAreRedAndHideAndShowFromTheMenuAction) {
    addTracks(1, 6);
    EXPECT_EQ(markPlayed(QStringLiteral("TRKID2")), 2);
    for (int view = 0; view < 2; ++view) {
        EXPECT_EQ(views->songCell(view, 1)->foreColor(), 0x0000C8);
        EXPECT_EQ(views->artistCell(view, 1)->foreColor(), 0x0000C8);
        EXPECT_EQ(views->songCell(view, 0)->foreColor(), 0x00C800);
    }
    markPlayed(QStringLiteral("TRKID3"));
    EXPECT_EQ(views->scrollBar(0)->maximum(), 2);

    playlists().TogglePlayedShown();  // hide
    EXPECT_FALSE(playlists().playedShown());
    EXPECT_EQ(songs(0), (QStringList{"Song 1", "Song 4", "Song 5", "Song 6"}));
    EXPECT_EQ(songs(1), songs(0));
    EXPECT_EQ(views->scrollBar(0)->maximum(), 0);
    EXPECT_EQ(views->scrollBar(1)->maximum(), 0);

    playlists().TogglePlayedShown();  // show
    EXPECT_EQ(songs(0), (QStringList{"Song 1", "Song 2", "Song 3", "Song 4"}));
    EXPECT_EQ(views->scrollBar(1)->maximum(), 2);
}

TEST_F(PlaylistViewsTest, TheOpenersMenuHidesAndShowsPlayedRows) {
    addTracks(1, 5);
    markPlayed(QStringLiteral("TRKID1"));
    const auto clickFirstItem = [&] {
        emit views->opener(0)->mouseUp(1, 0, QPoint());
        PopUpMenuWindow* menu = views->lastMenu();
        EXPECT_NE(menu, nullptr);
        if (!menu) return QString();
        const QString caption = menuItem(*menu, QStringLiteral("lblPLOpts"), 0)->text();
        emit menuItem(*menu, QStringLiteral("lblPLOpts"), 0)->clicked();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return caption;
    };
    EXPECT_EQ(clickFirstItem(), QStringLiteral("Hide Played"));
    EXPECT_EQ(songs(1), (QStringList{"Song 2", "Song 3", "Song 4", "Song 5"}));
    EXPECT_EQ(views->scrollBar(1)->maximum(), 0);
    EXPECT_EQ(clickFirstItem(), QStringLiteral("Show Played"));
    EXPECT_EQ(songs(1), (QStringList{"Song 1", "Song 2", "Song 3", "Song 4"}));
    EXPECT_EQ(views->songCell(1, 0)->foreColor(), 0x0000C8);
    EXPECT_EQ(views->scrollBar(1)->maximum(), 1);
}

TEST_F(PlaylistViewsTest, AFailedSaveKeepsTheNewEntryAndRedraws) {
    addTracks(1, 1);
    model().setCurrentName(QStringLiteral("not/a file"));  // SavePL refuses a name that leaves the folder
    addTracks(2, 2);
    EXPECT_EQ(entryIds(), (QStringList{"TRKID1", "TRKID2"}));
    EXPECT_EQ(songs(0), (QStringList{"Song 1", "Song 2", "", ""}));
    EXPECT_TRUE(errorLog().contains(QStringLiteral("SavePL")));
}

TEST_F(PlaylistViewsTest, LoadingATrackMarksEveryEntryOfItPlayed) {
    addTracks(1, 2);
    markPlayed(QStringLiteral("TRKID1"));
    addTracks(1, 1);  // a second entry of track 1, added after the first was played
    EXPECT_EQ(markPlayed(QStringLiteral("TRKID1")), 3);  // the last entry of the track
    EXPECT_TRUE(model().PlaylistEntryAt(1).Played);
    EXPECT_FALSE(model().PlaylistEntryAt(2).Played);
    EXPECT_TRUE(model().PlaylistEntryAt(3).Played);
}

TEST_F(PlaylistViewsTest, ScrollingFollowsVisibleEntriesPerView) {
    addTracks(1, 9);
    EXPECT_EQ(views->scrollBar(0)->maximum(), 5);
    EXPECT_EQ(views->scrollBar(1)->maximum(), 5);

    views->scrollBar(0)->setValue(2);
    EXPECT_EQ(songs(0), (QStringList{"Song 3", "Song 4", "Song 5", "Song 6"}));
    EXPECT_EQ(songs(1), (QStringList{"Song 1", "Song 2", "Song 3", "Song 4"}));  // view 2 stays

    // With played entries hidden and the bar at 2, row 0 shows the third unplayed entry.
    markPlayed(QStringLiteral("TRKID1"));
    markPlayed(QStringLiteral("TRKID3"));
    playlists().TogglePlayedShown();
    EXPECT_EQ(views->scrollBar(0)->value(), 2);
    EXPECT_EQ(songs(0), (QStringList{"Song 5", "Song 6", "Song 7", "Song 8"}));

    // A bar above the new maximum takes it, and its view is redrawn.
    views->scrollBar(1)->setValue(3);
    playlists().ClearPlaylist();
    addTracks(20, 25);
    EXPECT_EQ(views->scrollBar(1)->maximum(), 2);
    EXPECT_EQ(views->scrollBar(1)->value(), 0);
    EXPECT_EQ(views->songCell(1, 0)->text(), QStringLiteral("Song 20"));
}

TEST_F(PlaylistViewsTest, AScrollBarChangeHandsTheKeyboardToTheSearchBox) {
    auto* search = new QLineEdit(console.get());
    playlists().hooks().FocusSearchBox = [search] { search->setFocus(); };
    console->show();
    console->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(console.get()));
    addTracks(1, 6);
    views->scrollBar(0)->setFocus();
    views->scrollBar(0)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(views->scrollBar(0)->value(), 1);
    EXPECT_TRUE(search->hasFocus());
}

TEST_F(PlaylistViewsTest, HoverEmboldensOneRowAndRowFourNever) {
    addTracks(1, 5);
    playlists().MouseOverPlayList1Label(2);
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(views->songCell(0, r)->bold(), r == 2) << r;
        EXPECT_EQ(views->artistCell(0, r)->bold(), r == 2) << r;
        EXPECT_FALSE(views->songCell(1, r)->bold());
    }
    playlists().MouseOverPlayList1Label(4);
    for (int r = 0; r < 5; ++r) EXPECT_FALSE(views->songCell(0, r)->bold());

    // A pointer move over a cell highlights its row and puts the opener's normal picture back.
    emit views->opener(1)->mouseMove(0, 0, QPoint());
    EXPECT_EQ(views->opener(1)->pictureIndex(), 1);
    emit views->artistCell(1, 3)->mouseMoved(0);
    EXPECT_TRUE(views->songCell(1, 3)->bold());
    EXPECT_EQ(views->opener(1)->pictureIndex(), 0);
    // A redraw drops the highlight; so does -1 (the reset of all highlights).
    playlists().ApplyPL2Results();
    EXPECT_FALSE(views->songCell(1, 3)->bold());
}

TEST_F(PlaylistViewsTest, RowClicksLoadTheirViewsDeckAndEmptyRowsNothing) {
    std::vector<std::pair<int, int>> loads;
    playlists().hooks().LoadMP3 = [&](int deck, int row) {
        loads.emplace_back(deck, row);
        EXPECT_EQ(playlists().PlaylistRowTag(deck, row), model().PlaylistEntryAt(row + 1).Detail);
    };
    addTracks(1, 3);
    console->show();
    QTest::mouseClick(views->songCell(0, 1), Qt::LeftButton);
    QTest::mouseClick(views->artistCell(1, 2), Qt::LeftButton);
    QTest::mouseClick(views->songCell(0, 3), Qt::LeftButton);  // empty row
    QTest::mouseClick(views->songCell(1, 4), Qt::LeftButton);  // row 4
    QTest::mouseClick(views->songCell(0, 0), Qt::RightButton);  // not a click
    EXPECT_EQ(loads, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}}));
}

TEST_F(PlaylistViewsTest, OptionsMenusOpenBesideTheirOpeners) {
    console->move(300, 200);
    console->show();
    const QPoint origin = console->geometry().topLeft() * kTwipsPerPixel;
    const QPoint view1 = views->optionsMenuPosition(0);
    const QPoint view2 = views->optionsMenuPosition(1);
    // View 1: 50 twips left of its opener's right edge; view 2: 500 left of its left edge.
    EXPECT_EQ(view1, origin + QPoint(780 + 4480 + 375 - 50, 4140 + 150));
    EXPECT_EQ(view2, origin + QPoint(5940 + 4490 - 500, 4140 + 150));

    emit views->opener(1)->mouseUp(2, 0, QPoint());  // any button
    PopUpMenuWindow* menu = views->lastMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->pos(), QPoint(twipsToPixels(view2.x()), twipsToPixels(view2.y())));
    EXPECT_TRUE(menu->isVisible());
    menu->close();
}

}  // namespace
}  // namespace velmora::test
