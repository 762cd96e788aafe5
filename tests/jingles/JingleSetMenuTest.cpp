// The slot boxes and the jingle menu: loading a set into the slots, saving it
// under its name or a new one, and the list of saved sets.
#include <QScrollBar>

#include "common/MenuItem.h"
#include "JinglesFixture.h"
#include "jingles/JingleMenu.h"
#include "controls/LabelButton.h"
#include "shell/PopUpMenuWindow.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Path of a set's file: the jingles folder, the name and ".jgl".
QString setPath(const QString& name) { return jinglesFolder() + QLatin1Char('/') + name + QStringLiteral(".jgl"); }

class JingleSetMenuTest : public JinglesFixture {
protected:
    // The panel is shown before each test, so the select-set button and slot boxes exist.
    void SetUp() override {
        JinglesFixture::SetUp();
        showPanel();
    }
    void TearDown() override {
        while (PopUpMenuWindow* m = menuWindow()) delete m;
        JinglesFixture::TearDown();
    }
    void writeSet(const QString& name, const QStringList& lines) {
        // Lines are joined with CR LF and one more CR LF ends the file; an empty list writes only
        // a line end, used where only the set's name is looked at.
        writeBytes(setPath(name), (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    }
    static QString slotLine(const QString& path, int start, int stop, int vol) {
        // One slot line with the four fields and the separator between them.
        return QStringLiteral("%1\u00A6\u00B2\u00A6%2\u00A6\u00B2\u00A6%3\u00A6\u00B2\u00A6%4").arg(path).arg(start).arg(stop).arg(vol);
    }
    PopUpMenuWindow* openMenu() {
        // A release, not a press, on the select-set button opens the menu.
        sendMouse(panel().selectSet(), QEvent::MouseButtonRelease, QPoint(3, 3), Qt::LeftButton, Qt::NoButton);
        return menuWindow();
    }
    // The menu window on show, else one that is hidden but not gone yet.
    static PopUpMenuWindow* menuWindow() {
        PopUpMenuWindow* found = nullptr;
        // A visible window replaces whatever was found before; a hidden one is taken only when
        // nothing has been found yet.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<PopUpMenuWindow*>(w); m && (!found || m->isVisible())) found = m;
        return found;
    }
    static QStringList rows(PopUpMenuWindow* m) {
        QStringList out;
        // Always four rows; rows without a set show empty text.
        for (int r = 0; r < 4; ++r) out << menuItem(*m, QStringLiteral("lblJingleSetName"), r)->text();
        return out;
    }
    void release(LabelButton* label) { sendMouse(label, QEvent::MouseButtonRelease, QPoint(2, 2), Qt::LeftButton, Qt::NoButton); }
};

TEST_F(JingleSetMenuTest, LoadingASetFillsTheSlotsAndABadLineKeepsThePreviousSet) {
    // A full slot, a blank slot and a slot whose volume 130 needs clamping.
    writeSet(QStringLiteral("Good"), {slotLine(QStringLiteral("/m/a.mp3"), 1500, 9800, 75), slotLine(QString(), 0, 0, 0),
                                      slotLine(QStringLiteral("/m/c.mp3"), 10, 20, 130)});
    ASSERT_TRUE(jingles->slotBoxes().BuildJingleSet(QStringLiteral("Good")));
    EXPECT_EQ(jingles->slotBoxes().currentSetName(), QStringLiteral("Good"));
    EXPECT_EQ(panel().detail(0)->text(), QStringLiteral("/m/a.mp3"));
    // The tooltip lists the four fields, path first.
    EXPECT_EQ(panel().detail(0)->toolTip(), QStringLiteral("Path:/m/a.mp3 Start:1500 Stop:9800 Vol:75"));
    EXPECT_EQ(panel().detail(1)->text(), QString());
    // A blank path shows as empty text, unlike the missing lines below, which show "Empty".
    EXPECT_EQ(panel().detail(1)->toolTip(), QStringLiteral("Path: Start:0 Stop:0 Vol:0"));
    EXPECT_EQ(jingles->context().jingleSlots[2].Vol, 100) << "clamped";
    EXPECT_TRUE(errorLog().contains(QStringLiteral("clamped to 100")));
    for (int i = 3; i < 10; ++i) EXPECT_EQ(panel().detail(i)->text(), QStringLiteral("Empty")) << i;

    writeSet(QStringLiteral("Bad"), {slotLine(QStringLiteral("/x/1.mp3"), 0, 1, 1), slotLine(QStringLiteral("/x/2.mp3"), 0, 1, 1),
                                     slotLine(QStringLiteral("/x/3.mp3"), 0, 1, 1), QStringLiteral("/x/4.mp3\u00A6\u00B2\u00A6zero")});
    // A refused set changes neither the slots, nor the boxes, nor the current set name.
    EXPECT_FALSE(jingles->slotBoxes().BuildJingleSet(QStringLiteral("Bad")));
    EXPECT_EQ(jingles->context().jingleSlots[0].Path, QStringLiteral("/m/a.mp3")) << "the previous set stays whole";
    EXPECT_EQ(jingles->context().jingleSlots[2].Path, QStringLiteral("/m/c.mp3"));
    EXPECT_EQ(panel().detail(0)->text(), QStringLiteral("/m/a.mp3"));
    EXPECT_EQ(jingles->slotBoxes().currentSetName(), QStringLiteral("Good"));
    EXPECT_TRUE(errorLog().contains(QStringLiteral("Line 4")));
}

TEST_F(JingleSetMenuTest, ReadingASetWhileAPadPlaysSetsThePlayerToTheNewVolume) {
    jingles->context().jingleSlots[0] = JingleSlot{home.file(QStringLiteral("a.mp3")), 0, 5000, 80};
    pressPad(0);
    writeSet(QStringLiteral("Quiet"), {slotLine(home.file(QStringLiteral("a.mp3")), 0, 5000, 20)});
    engine.clearCalls();
    jingles->slotBoxes().BuildJingleSet(QStringLiteral("Quiet"));
    // Only the volume is sent to the playing player; nothing is stopped or reloaded.
    EXPECT_EQ(commands(), QStringList({"SetVolume(2,20)"}));
}

TEST_F(JingleSetMenuTest, ListShowsSortedNamesAndARowLoadsItsSet) {
    // Three sets written out of order.
    for (const char* name : {"b-set", "A-set", ".late"}) writeSet(QString::fromLatin1(name), {slotLine(QStringLiteral("/m/x.mp3"), 0, 100, 50)});
    PopUpMenuWindow* m = openMenu();
    ASSERT_NE(m, nullptr);
    // The menu opens with its main panel; the list of sets shows only after a hover over the first
    // item.
    EXPECT_FALSE(m->panel(MenuPanel::JingleMenu)->isHidden());
    hover(menuItem(*m, QStringLiteral("lblJingleMenu"), 0));
    ASSERT_FALSE(m->panel(MenuPanel::JingleSets)->isHidden());
    EXPECT_EQ(rows(m), QStringList({".late", "A-set", "b-set", ""}));
    // Three sets fit in the four rows, so the scroll bar's maximum stays at 1.
    EXPECT_EQ(menuScrollBar(*m, QStringLiteral("scrJingleIndex"))->maximum(), 1);

    // Row 1 holds "A-set", so its release loads that set.
    release(menuItem(*m, QStringLiteral("lblJingleSetName"), 1));
    EXPECT_EQ(jingles->slotBoxes().currentSetName(), QStringLiteral("A-set"));
    EXPECT_EQ(jingles->context().jingleSlots[0].Path, QStringLiteral("/m/x.mp3"));
    // The menu may close after the release returns, so the check waits.
    QTRY_VERIFY(menuWindow() == nullptr || menuWindow()->isHidden());
}

TEST_F(JingleSetMenuTest, TheListFollowsTheFirstItemBesideTheMenuOrOpensAlone) {
    writeSet(QStringLiteral("One"), {});
    PopUpMenuWindow* m = openMenu();
    ASSERT_NE(m, nullptr);
    const QPoint at = m->pos();
    hover(menuItem(*m, QStringLiteral("lblJingleMenu"), 0));
    // The list panel sits at x = 133, just past the main panel.
    EXPECT_EQ(m->panel(MenuPanel::JingleSets)->pos(), QPoint(133, 0));
    // Width (1995 + 2055) / 15 = 270 and height 65, with the window's position unchanged.
    EXPECT_EQ(m->size(), QSize((1995 + 2055) / 15, 65));
    EXPECT_EQ(m->pos(), at);
    hover(menuItem(*m, QStringLiteral("lblJingleMenu"), 1));
    EXPECT_TRUE(m->panel(MenuPanel::JingleSets)->isHidden());
    // Hovering the second item hides the list and shrinks the window back to the main panel's 133.
    EXPECT_EQ(m->width(), 133);
    hover(menuItem(*m, QStringLiteral("lblJingleMenu"), 0));
    EXPECT_EQ(m->width(), 270);
    EXPECT_EQ(rows(m), QStringList({"One", "", "", ""}));
    // Alone, without its menu, the list opens at the given place.
    PopUpMenuWindow alone;
    JingleMenu menu(alone, jingles->slotBoxes(), JingleHooks{});
    // The place 150, 150 comes out at 10, 10, the same division by 15 as the widths above.
    menu.GetJingleSet(150, 150);
    EXPECT_EQ(alone.geometry(), QRect(10, 10, 137, 65));
    EXPECT_EQ(rows(&alone), QStringList({"One", "", "", ""}));
}

TEST_F(JingleSetMenuTest, TenSetsScrollOverSevenPositions) {
    // Two-digit names keep the name order the same as the number order.
    for (int i = 1; i <= 10; ++i) writeSet(QStringLiteral("set%1").arg(i, 2, 10, QLatin1Char('0')), {});
    PopUpMenuWindow* m = openMenu();
    hover(menuItem(*m, QStringLiteral("lblJingleMenu"), 0));
    QScrollBar* bar = menuScrollBar(*m, QStringLiteral("scrJingleIndex"));
    EXPECT_EQ(bar->minimum(), 1);
    // Ten sets in four rows give first-row positions 1 to 10 - 4 + 1 = 7.
    EXPECT_EQ(bar->maximum(), 7);
    bar->setValue(7);
    // At position 7 the last four sets show.
    EXPECT_EQ(rows(m), QStringList({"set07", "set08", "set09", "set10"}));
}

// Every move over "Load Jingle Set >" reads the folder again: a set saved while
// the list shows is listed at the next move, and the list keeps its scroll place.
TEST_F(JingleSetMenuTest, EveryMoveOverTheFirstItemReadsTheFolderAgain) {
    for (int i = 1; i <= 5; ++i) writeSet(QStringLiteral("set%1").arg(i), {});
    PopUpMenuWindow* m = openMenu();
    hover(menuItem(*m, QStringLiteral("lblJingleMenu"), 0));
    QScrollBar* bar = menuScrollBar(*m, QStringLiteral("scrJingleIndex"));
    bar->setValue(2);
    EXPECT_EQ(rows(m), QStringList({"set2", "set3", "set4", "set5"}));
    // A sixth set is written while the list shows.
    writeSet(QStringLiteral("set6"), {});
    hover(menuItem(*m, QStringLiteral("lblJingleMenu"), 0));
    // Six sets give a maximum of 6 - 4 + 1 = 3, and the scroll position 2 is kept.
    EXPECT_EQ(bar->maximum(), 3);
    EXPECT_EQ(bar->value(), 2);
    bar->setValue(3);
    EXPECT_EQ(rows(m), QStringList({"set3", "set4", "set5", "set6"}));
}

TEST_F(JingleSetMenuTest, SaveAsksForANameUntilASetIsLoadedAndRefusesBadNames) {
    jingles->context().jingleSlots[0] = JingleSlot{QStringLiteral("/m/a.mp3"), 1500, 9800, 75};
    // The queued answer feeds the name prompt; the blanks around it are trimmed.
    answers << QStringLiteral("  Friday  ");
    // Row 1 is "Save Jingle Set"; with no set loaded it asks for a name.
    release(menuItem(*openMenu(), QStringLiteral("lblJingleMenu"), 1));  // "Save Jingle Set" with no set loaded
    // The save happens after the release returns, so the check waits for the file.
    QTRY_VERIFY(QFile::exists(setPath(QStringLiteral("Friday"))));
    EXPECT_TRUE(readBytes(setPath(QStringLiteral("Friday"))).startsWith("/m/a.mp3\xC2\xA6\xC2\xB2\xC2\xA6" "1500"));
    EXPECT_EQ(jingles->slotBoxes().currentSetName(), QStringLiteral("Friday")) << "the set saved under a name is current";

    // Row 2 is "Save Jingle Set As"; each bad name is refused with a notice.
    for (const char* bad : {"../x", "a/b", "   ", "."}) {
        answers << QString::fromLatin1(bad);
        release(menuItem(*openMenu(), QStringLiteral("lblJingleMenu"), 2));
        // Waits until the prompt has taken the queued name.
        QTRY_VERIFY(answers.isEmpty());
    }
    // One notice per refused name.
    QTRY_COMPARE(notices.size(), 4);
    EXPECT_EQ(QDir(jinglesFolder()).entryList(QDir::Files | QDir::Hidden), QStringList({"Friday.jgl"}));
    EXPECT_FALSE(QFile::exists(jinglesFolder() + QStringLiteral("/../x.jgl")));

    // Cancel writes nothing.
    release(menuItem(*openMenu(), QStringLiteral("lblJingleMenu"), 2));
    // Lets a deferred save, if any, run before the folder is counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(QDir(jinglesFolder()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(JingleSetMenuTest, SaveUsesTheLoadedSetsNameWithoutAsking) {
    writeSet(QStringLiteral("Morning"), {slotLine(QStringLiteral("/m/a.mp3"), 0, 100, 50)});
    jingles->slotBoxes().BuildJingleSet(QStringLiteral("Morning"));
    // The wedge sets slot 0's volume to 90 in memory only; the file still holds 50.
    jingles->pad().picJingleVol_MouseDown(0, 1, 90);
    const QByteArray before = readBytes(setPath(QStringLiteral("Morning")));
    release(menuItem(*openMenu(), QStringLiteral("lblJingleMenu"), 1));
    EXPECT_EQ(readBytes(setPath(QStringLiteral("Morning"))), before) << "the save waits for the release to return";
    EXPECT_TRUE(waitUntil([&] { return readBytes(setPath(QStringLiteral("Morning"))) != before; }));
    // The saved first line now ends in volume 90.
    EXPECT_TRUE(readBytes(setPath(QStringLiteral("Morning"))).startsWith("/m/a.mp3\xC2\xA6\xC2\xB2\xC2\xA6" "0\xC2\xA6\xC2\xB2\xC2\xA6" "100\xC2\xA6\xC2\xB2\xC2\xA6" "90\r\n"));
    // A loaded set is saved without the prompt being asked.
    EXPECT_TRUE(answers.isEmpty());
}

// After "Save Jingle Set As", "Save Jingle Set" writes the set just saved and
// leaves the set read before as it was; a refused name changes nothing.
TEST_F(JingleSetMenuTest, SaveAfterSaveAsWritesTheNewSet) {
    writeSet(QStringLiteral("A"), {slotLine(QStringLiteral("/m/a.mp3"), 0, 100, 50)});
    jingles->slotBoxes().BuildJingleSet(QStringLiteral("A"));
    const QByteArray setA = readBytes(setPath(QStringLiteral("A")));
    // "B" is given to Save As while "A" is loaded.
    answers << QStringLiteral("B");
    release(menuItem(*openMenu(), QStringLiteral("lblJingleMenu"), 2));
    QTRY_VERIFY(QFile::exists(setPath(QStringLiteral("B"))));
    // After Save As, the new name is current.
    EXPECT_EQ(jingles->slotBoxes().currentSetName(), QStringLiteral("B"));

    // A refused name with a slash, which must leave "B" current.
    answers << QStringLiteral("a/b");
    release(menuItem(*openMenu(), QStringLiteral("lblJingleMenu"), 2));
    QTRY_VERIFY(answers.isEmpty());
    QTRY_COMPARE(notices.size(), 1);
    EXPECT_EQ(jingles->slotBoxes().currentSetName(), QStringLiteral("B"));

    jingles->pad().picJingleVol_MouseDown(0, 1, 90);
    release(menuItem(*openMenu(), QStringLiteral("lblJingleMenu"), 1));
    // Save now writes "B", with the new volume 90.
    EXPECT_TRUE(waitUntil([&] { return readBytes(setPath(QStringLiteral("B"))).contains("\xC2\xA6" "90\r\n"); }));
    // Set "A" stays byte for byte as it was read.
    EXPECT_EQ(readBytes(setPath(QStringLiteral("A"))), setA);
    EXPECT_TRUE(answers.isEmpty());
}

}  // namespace
