// Every box the console shows from a pop-up menu, answered from the keyboard
// while deck 1 plays: the console stays, the deck plays on, and the menu window
// that led to the box is gone. Under the sanitizers, a box that ran inside the
// handler of a menu window deleted while it waited shows as a use after free.
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

#include "ConsoleFixture.h"
#include "catalogue/wizard/AddTracksWizard.h"
#include "catalogue/wizard/CatalogueCheckWindow.h"
#include "common/MenuItem.h"
#include "common/Mouse.h"
#include "common/ScopedEnv.h"
#include "controls/LabelButton.h"
#include "jingles/JinglePanel.h"
#include "jingles/JingleSlots.h"
#include "jingles/Jingles.h"
#include "playlists/PlaylistModel.h"
#include "shell/AboutBox.h"
#include "shell/PopUpMenuWindow.h"

namespace velmora::test {
namespace {

// Extends the console fixture with helpers that open each pop-up menu, put a folder where a file
// belongs so that writing or reading it fails, and check afterwards that deck 1 is still playing.
class MenuBoxesTest : public ConsoleTest {
protected:
    // Dereferences without a check, so it needs the console started with its jingle part present.
    Jingles& jingles() const { return *surface->jingles(); }
    // For "Friday" this gives the jingle folder followed by /Friday.jgl, the path the cannotSave
    // pattern below expects at the end of the box text.
    static QString setFile(const QString& name) { return jinglesFolder() + QLatin1Char('/') + name + QStringLiteral(".jgl"); }
    // A folder where the set's file belongs: the write fails, for root too.
    static void block(const QString& name) {
        // Removes any file first, because mkpath cannot make a folder where a file stands; the
        // keep folder inside leaves the blocking folder non-empty.
        QFile::remove(setFile(name));
        ASSERT_TRUE(QDir().mkpath(setFile(name) + QStringLiteral("/keep")));
    }
    // Deletes the folder together with its keep folder; a failed ASSERT here only returns from the
    // helper, not from the test.
    static void unblock(const QString& name) { ASSERT_TRUE(QDir(setFile(name)).removeRecursively()); }

    // The menu `open` opened, once it has the activation, as a menu under the
    // DJ's pointer has.
    static PopUpMenuWindow* menuFrom(const std::function<void()>& open) {
        // Opens the menu first, then finds the shown one.
        open();
        PopUpMenuWindow* menu = shownMenu();
        EXPECT_TRUE(menu) << "a menu shows";
        // The lambda checks the pointer too, so a missing menu makes this wait time out instead of
        // crashing; the caller still gets null and guards with an if.
        EXPECT_TRUE(runUntil([&] { return menu && QApplication::activeWindow() == menu; })) << "the menu is active";
        return menu;
    }
    // Going by the case names, index 1 is "Save Jingle Set" and index 2 is "Save Jingle Set As".
    void releaseJingleItem(int index) {
        if (PopUpMenuWindow* menu = menuFrom([&] { release(jingles().panel().selectSet()); }))
            release(menuItem(*menu, QStringLiteral("lblJingleMenu"), index));
    }
    // Going by the case names, index 1 is "Clear Playlist" and index 3 is "Name Event/Playlist".
    void clickPlaylistOption(int index) {
        if (PopUpMenuWindow* menu = menuFrom([&] { release(surface->playlists()->views()->opener(0)); }))
            click(menuItem(*menu, QStringLiteral("lblPLOpts"), index));
    }
    // Going by the case names, index 0 is "Add MP3s" and index 1 is "Test MP3s".
    void releaseMp3Item(int index) {
        if (PopUpMenuWindow* menu = menuFrom([&] { click(window->mp3MenuLabel()); }))
            release(menuItem(*menu, QStringLiteral("lblMP3Menu"), index));
    }
    // Becomes null once the About box is gone, which is what the System Info case waits for.
    AboutBox* aboutBox() const { return window->findChild<AboutBox*>(); }
    // A folder where the catalogue belongs: reading it fails, for root too.
    static void blockCatalogue() {
        // Moves the real catalogue aside so that it can be put back; every case that calls this
        // undoes it in its own check.
        ASSERT_TRUE(QFile::rename(catalogueFile(), catalogueFile() + QStringLiteral(".aside")));
        ASSERT_TRUE(QDir().mkpath(catalogueFile()));
    }
    static void unblockCatalogue() {
        // The folder must go before the rename, because QFile::rename fails when the target
        // already exists.
        ASSERT_TRUE(QDir(catalogueFile()).removeRecursively());
        ASSERT_TRUE(QFile::rename(catalogueFile() + QStringLiteral(".aside"), catalogueFile()));
    }
    // Runs `act` once on the window named `name` as soon as it shows (inside a
    // modal window's own event loop).
    static void whenShown(const QString& name, const std::function<void(QWidget*)>& act) {
        // The timer is parented to the application so it outlives this call, and it keeps firing
        // inside the nested loop of a modal window.
        auto* poll = new QTimer(qApp);
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, name, act] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() != name || !w->isVisible()) continue;
                // The timer is stopped before act runs, because act may itself block in a modal
                // loop where the timer would fire again and run act a second time.
                poll->stop();
                poll->deleteLater();
                act(w);
                return;
            }
        });
        poll->start();
    }

    // The console is up, deck 1 plays on through 200 ms more of output, no box
    // waits and every menu window has gone.
    void expectConsolePlaysOn() {
        // An ASSERT in this void helper ends only the helper, so later checks in the helper are
        // skipped.
        ASSERT_FALSE(program->ended());
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(runUntil([&] {
            return QApplication::activeModalWidget() == nullptr && window->findChildren<PopUpMenuWindow*>().isEmpty();
        })) << "boxes or menus left";
        ASSERT_EQ(engine->GetPlayerStatus(0), PlayerStatus::Playing);
        // Compares deck 1's position before and after 200 ms of output to show that it is still
        // advancing.
        const qint32 before = engine->GetPosition(0);
        play(200);
        EXPECT_GT(engine->GetPosition(0), before) << "deck 1 plays on";
    }
};

TEST_F(MenuBoxesTest, EveryBoxFromAMenuAnsweredFromTheKeyboardLeavesTheConsolePlaying) {
    addTrack(QStringLiteral("TRKID1"), QStringLiteral("Alpha Sine"), QStringLiteral("Ann"), 440);
    // An empty "Friday" file gives the set list a row; after it is loaded, saving it writes all
    // ten slots, which the second case counts.
    writeBytes(setFile(QStringLiteral("Friday")), "");
    start();
    ASSERT_TRUE(loadFirstHit(QStringLiteral("Sine"), QStringLiteral("Alpha Sine")));
    // Starts deck 1 so that every later case can check that playback survives the boxes.
    QTest::mouseClick(consoleButton(*window, QStringLiteral("imgPlayButt"), 0), Qt::LeftButton);
    play(300);
    ASSERT_EQ(engine->GetPlayerStatus(0), PlayerStatus::Playing);
    // Feature 1 slides the jingle panel in; its menu is used by the first five cases.
    press(consoleButton(*window, QStringLiteral("imgFeatSel"), 1));
    ASSERT_TRUE(runUntil([&] { return !window->featureSlide().sliding(); }));
    // "Friday" is the current set: the set list's first row loads it.
    if (PopUpMenuWindow* menu = menuFrom([&] { release(jingles().panel().selectSet()); })) {
        hover(menuItem(*menu, QStringLiteral("lblJingleMenu"), 0));
        release(menuItem(*menu, QStringLiteral("lblJingleSetName"), 0));
    }
    ASSERT_EQ(jingles().slotBoxes().currentSetName(), QStringLiteral("Friday"));
    expectConsolePlaysOn();

    // Kept alive for the whole test body, because the PATH set below points at this folder.
    QTemporaryDir noPrograms;  // a path on which no system-information program is found
    const ScopedEnv path("PATH", QFile::encodeName(noPrograms.path()));
    const QString todays = playlist().currentName();
    const QString checkQuestion = QStringLiteral("^This will check all entries in the catalogue");
    // Both %1 are filled by one arg call; with "Friday" the pattern ends in /Friday\.jgl: and
    // [^:]* stands for the folder path, which may not contain a colon.
    const QString cannotSave = QStringLiteral("^The jingle set \"%1\" could not be saved: Cannot write [^:]*/%1\\.jgl: ");
    struct Case {
        const char* name;
        std::function<void()> before;  // sets the failure up, or takes it away
        std::function<void()> open;    // the menu item that leads to the boxes
        QList<KeyAnswer> answers;
        QStringList texts;  // patterns of the boxes' texts, in turn
        std::function<void()> check;
    };
    // The cases run in order and share files. Case one blocks Friday, case two unblocks it and
    // saves ten lines, and case three blocks it again. In each Save As case the first answer types
    // the name into an input box whose text is empty, hence the pattern ^$.
    const Case cases[] = {
        {"Save Jingle Set, a folder at the set's file", [] { block(QStringLiteral("Friday")); },
         [&] { releaseJingleItem(1); }, {{Qt::Key_Return, {}}}, {cannotSave.arg(QStringLiteral("Friday"))},
         [] { EXPECT_TRUE(QFileInfo(setFile(QStringLiteral("Friday"))).isDir()); }},
        {"Save Jingle Set, the folder gone", [] { unblock(QStringLiteral("Friday")); }, [&] { releaseJingleItem(1); },
         {}, {},
         [&] {
             // Ten newlines means one line for each of the ten slots.
             EXPECT_TRUE(runUntil([] { return readBytes(setFile(QStringLiteral("Friday"))).count('\n') == 10; }))
                 << "the ten slots written";
         }},
        {"Save Jingle Set, a folder there again, answered with Escape", [] { block(QStringLiteral("Friday")); },
         [&] { releaseJingleItem(1); }, {{Qt::Key_Escape, {}}}, {cannotSave.arg(QStringLiteral("Friday"))},
         [] { EXPECT_TRUE(QFileInfo(setFile(QStringLiteral("Friday"))).isDir()); }},
        {"Save Jingle Set As, a folder at the new set's file", [] { block(QStringLiteral("Blocked")); },
         [&] { releaseJingleItem(2); }, {{Qt::Key_Return, QStringLiteral("Blocked")}, {Qt::Key_Enter, {}}},
         {QStringLiteral("^$"), cannotSave.arg(QStringLiteral("Blocked"))},
         [&] { EXPECT_EQ(jingles().slotBoxes().currentSetName(), QStringLiteral("Friday")); }},
        {"Save Jingle Set As, a name that leaves the jingle folder", [] {}, [&] { releaseJingleItem(2); },
         {{Qt::Key_Return, QStringLiteral("../Outside")}, {Qt::Key_Return, {}}},
         {QStringLiteral("^$"), QStringLiteral("^A jingle set's name cannot hold \"/\" or \"\\\\\": \"\\.\\./Outside\"$")},
         [] { EXPECT_FALSE(QFileInfo::exists(jinglesFolder() + QStringLiteral("/../Outside.jgl"))); }},
        {"System Info in the About box, no program on the path",
         [&] {
             // Uses menuFrom's result without a null check, so a help menu that fails to show
             // crashes here instead of failing the check.
             click(menuItem(*menuFrom([&] { click(window->helpMenuLabel()); }), QStringLiteral("lblHelp"), 1));
             ASSERT_TRUE(runUntil([&] { return aboutBox() && aboutBox()->isVisible(); }));
         },
         [&] { click(aboutBox()->sysInfoButton()); }, {{Qt::Key_Return, {}}, {Qt::Key_Escape, {}}},
         {QStringLiteral("^System Information Is Unavailable At This Time$"), QStringLiteral("^About Trenholt Velmora$")},
         [&] { EXPECT_TRUE(runUntil([&] { return aboutBox() == nullptr; })); }},
        {"Clear Playlist, declined with Escape", [] {}, [&] { clickPlaylistOption(1); }, {{Qt::Key_Escape, {}}},
         {QStringLiteral("^Are you sure you want to clear the playlist\\?$")},
         [&] { EXPECT_EQ(playlist().PlaylistEntryCount(), 1); }},
        {"Name Event/Playlist, cancelled with Escape", [] {}, [&] { clickPlaylistOption(3); },
         {{Qt::Key_Escape, QStringLiteral("Saturday")}}, {QStringLiteral("^Enter new name for Playlist$")},
         [&] { EXPECT_EQ(playlist().currentName(), todays); }},
        {"Test MP3s, declined with Escape", [] {}, [&] { releaseMp3Item(1); }, {{Qt::Key_Escape, {}}},
         {checkQuestion}, [&] { EXPECT_EQ(window->findChild<CatalogueCheckWindow*>(), nullptr); }},
        {"Test MP3s, a folder at the catalogue's file", [] { blockCatalogue(); }, [&] { releaseMp3Item(1); },
         {{Qt::Key_Return, {}}, {Qt::Key_Return, {}, QStringLiteral("checkFailureBox")}, {Qt::Key_Escape, {}, QStringLiteral("frmTestMP3")}},
         {checkQuestion, QStringLiteral("^The check could not read the catalogue: "), QStringLiteral("^$")},
         [&] {
             // Waits for the check window to close before putting the catalogue back, so that
             // later cases read the real catalogue.
             EXPECT_TRUE(runUntil([&] { return window->findChild<CatalogueCheckWindow*>() == nullptr; }));
             unblockCatalogue();
         }},
        {"Add MP3s, Begin Scan with a folder at the catalogue's file", [] { blockCatalogue(); },
         [&] {
             // Registered before the menu item is released, because the wizard runs its own event
             // loop and the two clicks have to happen inside it.
             whenShown(QStringLiteral("frmAddNewTracks"), [](QWidget* w) {
                 auto* wizard = qobject_cast<AddTracksWizard*>(w);
                 ASSERT_TRUE(wizard);
                 click(wizard->lblAddBy(0));  // "Scan drives"
                 click(wizard->lblScan(0));   // "Begin Scan"
             });
             releaseMp3Item(0);
         },
         {{Qt::Key_Return, {}, QStringLiteral("scanFailureBox")}, {Qt::Key_Escape, {}, QStringLiteral("frmAddNewTracks")}},
         {QStringLiteral("^The scan could not read the catalogue: "), QStringLiteral("^")},
         [&] {
             // Restores the catalogue only after the wizard has gone.
             EXPECT_TRUE(runUntil([&] { return window->findChild<AddTracksWizard*>() == nullptr; }));
             unblockCatalogue();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the box texts so that each case is checked only against its own boxes.
        boxTexts.clear();
        c.before();
        // Arms the key answers before the menu opens, because the boxes appear while the open
        // action is still running.
        answerBoxesWithKeys(c.answers);
        c.open();
        // On a timeout, prints the boxes that did show, to point at the answer that was not used.
        ASSERT_TRUE(runUntil([&] { return answersLeft == 0; })) << boxTexts.join(QLatin1Char('\n')).toStdString();
        // The count must match exactly, so an extra box or a missing one fails the case.
        ASSERT_EQ(boxTexts.size(), c.texts.size());
        for (int i = 0; i < c.texts.size(); ++i) {
            EXPECT_TRUE(QRegularExpression(c.texts[i]).match(boxTexts[i]).hasMatch()) << boxTexts[i].toStdString();
            // A cause repeated inside one box text shows up as two "Cannot write" in it.
            EXPECT_LE(boxTexts[i].count(QStringLiteral("Cannot write")), 1) << "the cause once";
        }
        c.check();
        // Runs after every case, so a menu or box left behind by one case fails that case instead
        // of a later one.
        expectConsolePlaysOn();
    }
}

}  // namespace
}  // namespace velmora::test
