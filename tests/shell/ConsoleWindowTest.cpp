/*
 * Checks the console window's fixed size, the twip layout of its panels and buttons, and how it
 * behaves under synthetic mouse events. Each test builds a fresh window. Expected positions are
 * written in twips through tw and compared with pixel geometry. The drag and menu tests wait for
 * the window to be exposed, so that global coordinates hold. Menus opened from the menu bar are
 * reached through lastMenu and held in a QPointer, which clears once a menu is destroyed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "common/ConsoleControls.h"
#include "common/MenuColours.h"
#include "common/Mouse.h"
#include "common/TestEnv.h"
#include "controls/ImageButton.h"
#include "controls/LabelButton.h"
#include "core/Units.h"
#include "shell/ConsoleWindow.h"
#include "shell/PopUpMenuWindow.h"

using namespace velmora;

namespace {

// Turns twip figures into the pixel QRect that widget geometry reports, so the expectations can be
// read against the layout's twip numbers.
QRect tw(int l, int t, int w, int h) { return twipsRect(l, t, w, h); }

}  // namespace

TEST(ConsoleWindow, WindowIsBorderlessFixedAndCaptioned) {
    ConsoleWindow w;
    // 783 pixels is the title strip's 11745 twips at 15 twips per pixel. Equal minimum and maximum
    // sizes are what keep the size fixed.
    EXPECT_EQ(w.size(), QSize(783, 545));
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Trenholt Velmora"));
    EXPECT_EQ(w.titleText(), QStringLiteral("Trenholt Velmora"));
    EXPECT_FALSE(w.windowIcon().isNull());
    w.setTitleText(QStringLiteral("Executing from: /tmp/x"));
    EXPECT_EQ(w.titleText(), QStringLiteral("Executing from: /tmp/x"));
    EXPECT_EQ(w.titleLabel()->geometry(), tw(60, 30, 10215, 255));
}

TEST(ConsoleWindow, AreasLieWhereTheLayoutPutsThem) {
    ConsoleWindow w;
    struct Area {
        QWidget* panel;
        const char* name;
        QRect rect;
    };
    // The names only label failure messages; the live object names use underscores, as the last
    // check shows. The EQ and jingle rects are relative to the facilities panel: the EQ panel
    // rests at its corner and the jingle panel waits one panel height, 1330 twips, above it until
    // a feature slide brings it down.
    const Area areas[] = {
        {w.titleStrip(), "picCTLBox", tw(0, 0, 11745, 315)},
        {w.searchBar(), "searchBar", tw(1975, 360, 3625, 330)},
        {w.searchResultsPanel(), "picSearchResults", tw(1975, 720, 9615, 1935)},
        {w.facilitiesPanel(), "picFacilities", tw(180, 2700, 11415, 1395)},
        {w.eqPanel(), "picEQ", tw(0, 0, 11350, 1330)},
        {w.jinglePanel(), "picJingleLoop", tw(0, -1330, 11350, 1330)},
        {w.playlistPanel(0), "picPlayList1", tw(780, 4140, 5055, 855)},
        {w.playlistPanel(1), "picPlayList2", tw(5940, 4140, 5055, 855)},
        {w.trackInfoPanel(0), "picTrackInfo 0", tw(780, 5100, 5055, 1215)},
        {w.trackInfoPanel(1), "picTrackInfo 1", tw(5940, 5100, 5055, 1215)},
        {w.bpmPanel(0), "picBPMHolder 0", tw(660, 6310, 1215, 225)},
        {w.bpmPanel(1), "picBPMHolder 1", tw(5880, 6310, 1215, 225)},
        {w.viewBox(0), "picGraphic 0", tw(2970, 50, 2585, 1230)},
        {w.viewBox(1), "picGraphic 1", tw(5800, 50, 2585, 1230)},
    };
    for (const Area& a : areas) {
        ASSERT_NE(a.panel, nullptr) << a.name;
        EXPECT_EQ(a.panel->geometry(), a.rect) << a.name;
    }
    EXPECT_EQ(w.eqPanel()->parentWidget(), w.facilitiesPanel());
    EXPECT_EQ(w.viewBox(1)->parentWidget(), w.eqPanel());
    // Deck indices run 0 and 1 only; an index out of range on either side gives null.
    EXPECT_EQ(w.trackInfoPanel(2), nullptr);
    EXPECT_EQ(w.playlistPanel(-1), nullptr);
    // Styling and tests still know the panels by their object names.
    EXPECT_EQ(w.viewBox(1)->objectName(), QStringLiteral("picGraphic_1"));
}

TEST(ConsoleWindow, ImageButtonsShowTheirNormalPictures) {
    ConsoleWindow w;
    // Index 2 on the first feature selector is its selected picture: the EQ feature is the one
    // shown at start.
    const test::ButtonLook buttons[] = {
        {w.minimizeButton(), "imgMinimize", 10980, 0, "imgMin", 0},
        {w.closeButton(), "imgCloseApp", 11340, 0, "imgClose", 0},
        {w.featureSelector(0), "imgFeatSel 0", 120, 2280, "imgFeatEQ", 2},
        {w.featureSelector(1), "imgFeatSel 1", 1020, 2280, "imgJing", 0},
    };
    for (const test::ButtonLook& look : buttons) test::expectButtonLook(look);
    EXPECT_EQ(w.featureSelector(2), nullptr);
}

TEST(ConsoleWindow, TitleStripFollowsTheWindowWidth) {
    ConsoleWindow w;
    w.show();
    // The strip is refitted on every resize: at 900 pixels wide it keeps its 315 twip height,
    // which is 21 pixels.
    w.setFixedSize(900, 545);
    EXPECT_EQ(w.titleStrip()->geometry(), QRect(0, 0, 900, 21));
    w.setFixedSize(120, 545);
    EXPECT_EQ(w.titleStrip()->width(), 120);
}

TEST(ConsoleWindow, DragFollowsTheLeftButtonOnly) {
    ConsoleWindow w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.move(100, 80);
    QLabel* title = w.titleLabel();
    const QPoint start = w.pos();
    // Moves with no button, the right button, or left and right together move nothing.
    test::sendMouse(title, QEvent::MouseButtonPress, {20, 5}, Qt::RightButton, Qt::RightButton);
    test::sendMouse(title, QEvent::MouseMove, {60, 25}, Qt::NoButton, Qt::RightButton);
    test::sendMouse(title, QEvent::MouseMove, {60, 25}, Qt::NoButton, Qt::LeftButton | Qt::RightButton);
    test::sendMouse(title, QEvent::MouseMove, {60, 25}, Qt::NoButton, Qt::NoButton);
    test::sendMouse(title, QEvent::MouseButtonRelease, {60, 25}, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(w.pos(), start);
    // The offscreen platform refuses a system move: the window follows the pointer's travel.
    test::sendMouse(title, QEvent::MouseButtonPress, {20, 5}, Qt::LeftButton, Qt::LeftButton);
    // The move carries its global point explicitly, 30 by 20 pixels past the press, so the
    // window's shift comes from the global travel and not from the local point 50, 25.
    const QPoint pressGlobal = title->mapToGlobal(QPoint(20, 5));
    test::sendMouse(title, QEvent::MouseMove, {50, 25}, pressGlobal + QPoint(30, 20), Qt::NoButton, Qt::LeftButton);
    EXPECT_FALSE(w.windowDrag().systemMoveActive());
    EXPECT_EQ(w.pos(), start + QPoint(30, 20));
    // The title strip itself drags as well.
    QWidget* strip = w.titleStrip();
    const QPoint before = w.pos();
    // x 700 lies past the title label, which ends at (60 + 10215) / 15 = 685 pixels, so this press
    // lands on the strip itself.
    test::sendMouse(strip, QEvent::MouseButtonPress, {700, 5}, Qt::LeftButton, Qt::LeftButton);
    const QPoint g = strip->mapToGlobal(QPoint(700, 5));
    test::sendMouse(strip, QEvent::MouseMove, {690, 5}, g + QPoint(-10, 7), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(w.pos(), before + QPoint(-10, 7));
}

TEST(ConsoleWindow, ChromeButtonsShowHoverAndPressPicturesAndMinimise) {
    ConsoleWindow w;
    w.show();
    ImageButton* min = w.minimizeButton();
    ImageButton* close = w.closeButton();
    // Picture index 1 is the hover picture; 0 is normal and 2 is pressed.
    test::hover(close);
    EXPECT_EQ(close->pictureIndex(), 1);
    // The left button alone held: no hover picture.
    test::sendMouse(min, QEvent::MouseMove, {2, 2}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(min->pictureIndex(), 0);
    test::sendMouse(min, QEvent::MouseMove, {2, 2}, Qt::NoButton, Qt::RightButton);
    // Hovering the minimise button puts the close button back to its normal picture.
    EXPECT_EQ(min->pictureIndex(), 1);
    EXPECT_EQ(close->pictureIndex(), 0);
    test::sendMouse(min, QEvent::MouseButtonPress, {2, 2}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(min->pictureIndex(), 2);
    // The release over the button is what minimises, and it also returns the picture to normal.
    test::sendMouse(min, QEvent::MouseButtonRelease, {2, 2}, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(w.windowState() & Qt::WindowMinimized);
    EXPECT_EQ(min->pictureIndex(), 0);
}

TEST(ConsoleWindow, MenuBarOpensMenusUnderTheLabels) {
    test::GlobalMenuColours colours(0xFFFFFF, 0x00C800);
    ConsoleWindow w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.move(100, 50);
    // "File" opens on the release of any button, at its bottom-left corner.
    auto* file = w.fileMenuLabel();
    // The window at 100, 50 pixels is 1500, 750 twips; the File label's bottom-left corner adds
    // 60, 570. That gives 1560, 1320 twips, the 104, 88 pixels checked next.
    EXPECT_EQ(w.menuPositionTwips(file), QPoint(60 + 1500, 570 + 750));
    test::click(file, Qt::RightButton);
    QPointer<PopUpMenuWindow> menu = w.lastMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->geometry(), QRect(104, 88, 73, 29));
    EXPECT_FALSE(menu->panel(MenuPanel::FileMenu)->isHidden());
    menu->close();
    // close does not delete the menu at once; the guarded pointer clears only when the event loop
    // destroys it.
    ASSERT_TRUE(test::waitUntil([&] { return !menu; }));
    // "Help" answers a click only.
    auto* help = w.helpMenuLabel();
    test::click(help, Qt::RightButton);
    // A right-button click on Help opens nothing, so lastMenu stays empty.
    EXPECT_FALSE(w.lastMenu());
    test::click(help, Qt::LeftButton);
    menu = w.lastMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->pos(), QPoint(100 + 100, 50 + 38));
    EXPECT_EQ(menu->size(), QSize(85, 61));
    EXPECT_FALSE(menu->panel(MenuPanel::Help)->isHidden());
    // "MP3" opens a fresh menu window.
    test::click(w.mp3MenuLabel(), Qt::MiddleButton);
    ASSERT_TRUE(w.lastMenu());
    EXPECT_NE(w.lastMenu(), menu.data());
    EXPECT_FALSE(w.lastMenu()->panel(MenuPanel::MP3Menu)->isHidden());
    // 128, 88 is the window's 100, 50 plus the MP3 label's 28, 38 pixel corner, on the same row as
    // the other menus.
    EXPECT_EQ(w.lastMenu()->pos(), QPoint(128, 88));
    delete menu.data();
    delete w.lastMenu();
}

TEST(ConsoleWindow, TheHoverResetRunsOnEveryFourthCall) {
    ConsoleWindow w;
    ImageButton* min = w.minimizeButton();
    ASSERT_TRUE(min);
    w.ResetHighlights();  // the console load's call: the first pass
    // A hover picture is put on by hand so the next resetting pass has something to clear.
    min->showPicture(QStringLiteral("imgMin"), 1);
    // Calls 2, 3 and 4 after the load's first call change nothing; call 5 resets.
    for (int call = 2; call <= 4; ++call) {
        w.ResetHighlights();
        EXPECT_EQ(min->pictureIndex(), 1) << "call " << call;
    }
    w.ResetHighlights();
    EXPECT_EQ(min->pictureIndex(), 0);
}

// Read at each opening, so a change made in the options dialog shows in the next menu.
TEST(ConsoleWindow, MenuColoursComeFromTheSettingsAtEachOpening) {
    ConsoleWindow w;
    {
        test::GlobalMenuColours colours(0x123456, 0x00FF00);
        // Each menuColors call reads the global setting anew, so the inner values show inside the
        // block and the changed ones after it.
        EXPECT_EQ(w.menuColors().fore, 0x123456);
        EXPECT_EQ(w.menuColors().highlight, 0x00FF00);
    }
    test::GlobalMenuColours changed(0x654321, 0x0000FF);
    EXPECT_EQ(w.menuColors().fore, 0x654321);
    EXPECT_EQ(w.menuColors().highlight, 0x0000FF);
}
