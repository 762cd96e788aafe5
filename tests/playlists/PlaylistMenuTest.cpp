// The playlist options menu on the pop-up menu window: its caption, the list of
// saved playlists, loading from a row, clearing and renaming through the modal
// questions, also when the menu window goes away while a question is open.
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "common/MenuItem.h"
#include "PlaylistFixture.h"
#include "common/Mouse.h"
#include "shell/InputBox.h"
#include "controls/LabelButton.h"
#include "core/Units.h"
#include "shell/PopUpMenuWindow.h"
#include "controls/PaintedPanel.h"
#include "skin/console/TwipCanvas.h"

namespace velmora::test {
namespace {

// Fixture that opens the playlist options menu on a pop-up window of its own and reaches its items
// by control name and index; the window is held by a guarded pointer, so a test can see when an
// item or a question closed and deleted it.
class PlaylistMenuTest : public PlaylistTest {
protected:
    void TearDown() override {
        // An item may already have deleted the window; the QPointer is null then, so only a
        // surviving menu is deleted, before the base class drops the area and the console.
        if (menu) delete menu.data();
        PlaylistTest::TearDown();
    }

    // Each call makes a new window and replaces the guarded one. The position is in twips: the
    // first test expects 1500, 3000 to land at pixel 100, 200.
    PopUpMenuWindow* openMenu(qint32 x = 1500, qint32 y = 3000) {
        menu = new PopUpMenuWindow();
        playlists().SetPLOption(*menu, x, y);
        return menu;
    }
    // Index 0 toggles played entries, 1 clears, 2 is "Load Playlist >" and 3 renames, as the tests
    // below use them.
    LabelButton* option(int i) const { return menuItem(*menu, QStringLiteral("lblPLOpts"), i); }
    LabelButton* row(int r) const { return menuItem(*menu, QStringLiteral("lblPlaylistName"), r); }
    QScrollBar* listBar() const { return menuScrollBar(*menu, QStringLiteral("scrPlaylistIndex")); }
    // The list has five rows; further names are reached through listBar.
    QStringList rowCaptions() const {
        QStringList c;
        for (int r = 0; r < 5; ++r) c << row(r)->text();
        return c;
    }
    // Emitting mouseMoved stands in for the pointer, so the list panel is built without the window
    // being shown.
    void hoverLoadPlaylist() { emit option(2)->mouseMoved(0); }
    // Runs the queued questions and the deletion of closed windows.
    static void settle() {
        // Three rounds let a click queue a question, the answer close the window, and its
        // deleteLater run; deferred deletes are sent explicitly because processEvents does not run
        // them.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    QPointer<PopUpMenuWindow> menu;
};

TEST_F(PlaylistMenuTest, FirstItemFollowsShowPlayedEachTimeTheMenuOpens) {
    openMenu(1500, 3000);
    EXPECT_EQ(option(0)->text(), QStringLiteral("Hide Played"));
    EXPECT_EQ(menu->pos(), QPoint(100, 200));
    // 1815 by 1035 twips is the options panel alone, before any list opens beside it.
    EXPECT_EQ(menu->size(), twipsRect(0, 0, 1815, 1035).size());
    EXPECT_TRUE(menu->panel(MenuPanel::PLMenu)->isVisibleTo(menu));

    emit option(0)->clicked();  // hide played
    settle();
    EXPECT_FALSE(playlists().playedShown());
    EXPECT_TRUE(menu.isNull());  // the item closed the menu

    openMenu();
    EXPECT_EQ(option(0)->text(), QStringLiteral("Show Played"));
}

TEST_F(PlaylistMenuTest, TheListShowsSavedPlaylistsInOrderAndScrolls) {
    writePlaylist(model().currentName(), "TRKID1\r\n");
    openMenu();
    hoverLoadPlaylist();
    EXPECT_TRUE(menu->panel(MenuPanel::Playlists)->isVisibleTo(menu));
    // With a single saved playlist the bar's range is 1 to 1.
    EXPECT_EQ(rowCaptions(), (QStringList{model().currentName(), "", "", "", ""}));
    EXPECT_EQ(listBar()->minimum(), 1);
    EXPECT_EQ(listBar()->maximum(), 1);
    delete menu.data();

    for (const char* name : {"g", "B", "e", "a", "D", "c"}) writePlaylist(QString::fromLatin1(name), "TRKID1\r\n");
    // A file with an upper-case extension is not listed: seven names remain, and the maximum of 3
    // below follows from seven names in five rows (7 - 5 + 1).
    writeBytes(playlistsFolder() + QStringLiteral("/Upper.PLT"), "TRKID1\r\n");
    openMenu();
    hoverLoadPlaylist();
    EXPECT_EQ(listBar()->maximum(), 3);
    EXPECT_EQ(rowCaptions(), (QStringList{model().currentName(), "a", "B", "c", "D"}));
    // Value v puts the v-th name on row 0: at 3 the rows start at B, the third of the current
    // name, a, B, c, D, e, g.
    listBar()->setValue(3);
    EXPECT_EQ(rowCaptions(), (QStringList{"B", "c", "D", "e", "g"}));

    // Hovering another item hides the list; "Load Playlist >" builds it again.
    emit option(1)->mouseMoved(0);
    EXPECT_FALSE(menu->panel(MenuPanel::Playlists)->isVisibleTo(menu));
    writePlaylist(QStringLiteral("h"), "TRKID1\r\n");
    hoverLoadPlaylist();
    // Adding "h" makes eight names, so the rebuilt bar reaches 4.
    EXPECT_EQ(listBar()->maximum(), 4);
}

TEST_F(PlaylistMenuTest, TheListOpensBesideTheOptionsOnceAndABlankRowNeverHighlights) {
    writePlaylist(QStringLiteral("Gig"), "TRKID1\r\n");
    writePlaylist(QStringLiteral("Hop"), "TRKID1\r\n");
    openMenu(0, 0);
    // At 15 twips per pixel, 1815 by 1035 twips is 121 by 69 pixels; opening the list adds its
    // 2535 twips to the width.
    EXPECT_EQ(menu->size(), QSize(121, 69));
    hover(option(2));
    EXPECT_TRUE(menu->panel(MenuPanel::Playlists)->isVisibleTo(menu));
    EXPECT_EQ(menu->width(), (1815 + 2535) / 15);
    hover(option(3));
    EXPECT_FALSE(menu->panel(MenuPanel::Playlists)->isVisibleTo(menu));
    EXPECT_EQ(menu->width(), 121);
    hover(option(2));
    // Hovering "Load Playlist >" again keeps the list as it stands.
    row(0)->setText(QStringLiteral("   "));
    for (int i = 0; i < 3; ++i) hover(option(2));  // the colouring counter back to 0
    EXPECT_EQ(row(0)->text(), QStringLiteral("   "));
    hover(row(0));
    EXPECT_NE(row(0)->foreColor(), menu->colors().highlight);
    hover(row(1));  // the blank row did not count: this is the first call
    EXPECT_EQ(row(1)->foreColor(), menu->colors().highlight);
}

TEST_F(PlaylistMenuTest, ARowLoadsItsPlaylistAndABlankRowOnlyCloses) {
    writeCatalogue({trackLine(4, QStringLiteral("Four"))});
    writePlaylist(QStringLiteral("Gig"), "TRKID4\r\n");
    // Track 9 is only in the in-memory list; the catalogue holds track 4, which loading "Gig"
    // needs.
    playlists().AddTrackToPlayList(trackLine(9, QStringLiteral("Nine")));
    const QString today = model().currentName();

    openMenu();
    hoverLoadPlaylist();
    ASSERT_EQ(rowCaptions(), (QStringList{today, "Gig", "", "", ""}));
    // Only two names exist, so row 3 is blank: the menu closes and the list and name stay as they
    // were.
    emit row(3)->mouseReleased(1);  // blank row
    settle();
    EXPECT_TRUE(menu.isNull());
    EXPECT_EQ(entryIds(), QStringList{"TRKID9"});
    EXPECT_EQ(model().currentName(), today);

    openMenu();
    hoverLoadPlaylist();
    // Button 2 loads just as button 1 would.
    emit row(1)->mouseReleased(2);  // any button
    settle();
    EXPECT_TRUE(menu.isNull());
    EXPECT_EQ(entryIds(), QStringList{"TRKID4"});
    EXPECT_EQ(model().currentName(), QStringLiteral("Gig"));
}

TEST_F(PlaylistMenuTest, ClearAsksFirstAndNoKeepsTheList) {
    playlists().AddTrackToPlayList(trackLine(1, QStringLiteral("One")));
    QStringList asked;
    bool answer = false;
    setPlaylistPrompts({nullptr, [&](const QString& question, const QString& title) {
                            asked << question << title;
                            return answer;
                        }});
    openMenu();
    emit option(1)->clicked();
    settle();
    EXPECT_EQ(asked, (QStringList{"Are you sure you want to clear the playlist?", "Please Confirm"}));
    EXPECT_EQ(entryIds(), QStringList{"TRKID1"});

    answer = true;
    openMenu();
    emit option(1)->clicked();
    settle();
    EXPECT_EQ(model().PlaylistEntryCount(), 0);
    // Clearing empties the list in memory but leaves the file as it was.
    EXPECT_EQ(playlistBytes(model().currentName()), QByteArray("TRKID1\r\n"));
}

TEST_F(PlaylistMenuTest, RenameAsksForTheNameAndSurvivesTheMenuClosingMeanwhile) {
    writePlaylist(model().currentName(), "TRKID1\r\n");
    QString prompt, shown;
    // The input question writes its answer into value and returns 1 for OK; the cancel case below
    // returns 2.
    setPlaylistPrompts({[&](QString& value, const QString& caption, const QString& defaultText) {
                            prompt = caption;
                            shown = defaultText;
                            // The modal box takes the activation: the menu window closes and is deleted now.
                            if (menu) menu->close();
                            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                            // The spaces around the name are trimmed, as the expected "Smith
                            // Wedding" shows.
                            value = QStringLiteral("  Smith Wedding ");
                            return 1;
                        },
                        nullptr});
    const QString today = model().currentName();
    openMenu();
    // A real mouse release, unlike an emitted signal, runs the label's own handler after the menu
    // is already gone.
    QTest::mouseClick(option(3), Qt::LeftButton);  // a real release: the label finishes its own handler too
    settle();
    EXPECT_TRUE(menu.isNull());
    EXPECT_EQ(prompt, QStringLiteral("Enter new name for Playlist"));
    EXPECT_EQ(shown, today);
    EXPECT_EQ(model().currentName(), QStringLiteral("Smith Wedding"));
    EXPECT_EQ(playlistBytes(QStringLiteral("Smith Wedding")), QByteArray("TRKID1\r\n"));
    // The rename moves the file: the old name no longer exists.
    EXPECT_FALSE(QFile::exists(playlistFilePath(today)));

    // Cancel changes nothing.
    setPlaylistPrompts({[](QString& value, const QString&, const QString&) {
                            value = QStringLiteral("Other");
                            return 2;
                        },
                        nullptr});
    openMenu();
    emit option(3)->clicked();
    settle();
    EXPECT_EQ(model().currentName(), QStringLiteral("Smith Wedding"));
}

TEST_F(PlaylistMenuTest, RenameByDefaultAsksInTheConsolesInputBox) {
    writePlaylist(model().currentName(), "TRKID1\r\n");
    QString shownDefault;
    // Answers the input box once it is open.
    QTimer answer;
    // The input box is modal and blocks the click below, so a timer polls for it and answers from
    // inside its event loop.
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        InputBox* box = InputBox::current();
        if (!box || !box->isVisible()) return;
        answer.stop();
        shownDefault = box->textEntry()->text();
        box->textEntry()->setText(QStringLiteral("Late Set"));
        // Button 0 accepts the typed name, as the later rename to "Late Set" shows.
        box->lblButton_Click(0);
    });
    answer.start();
    const QString today = model().currentName();
    openMenu();
    emit option(3)->clicked();
    // The rename finishes only after the box is answered, so the test waits on the name rather
    // than checking at once.
    ASSERT_TRUE(test::waitUntil([&] { return model().currentName() == QStringLiteral("Late Set"); }));
    EXPECT_EQ(shownDefault, today);
    EXPECT_EQ(playlistBytes(QStringLiteral("Late Set")), QByteArray("TRKID1\r\n"));
}

}  // namespace
}  // namespace velmora::test
