/*
 * Tests the pop-up menu window, a frameless window holding several panels, of which an opener
 * shows exactly one at a twips position converted to pixels at 15 twips per pixel. Each panel is
 * shaded with a grey gradient that carries on from the previous panel in panelOrder. Items are
 * LabelButtons whose hover colouring fires on the first move and then on every third, and moving
 * over a panel's background resets all labels. The window deletes itself when it loses activation,
 * even while hidden. openOver makes a new child window of the console each time.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include "common/MenuItem.h"
#include "common/MenuColours.h"
#include "common/Mouse.h"
#include "common/TestEnv.h"
#include "core/Units.h"
#include "controls/LabelButton.h"
#include "shell/ConsoleMenus.h"
#include "shell/ConsoleWindow.h"
#include "controls/VEQFader.h"
#include "shell/PopUpMenuWindow.h"
#include "controls/PaintedPanel.h"
#include "skin/console/TwipCanvas.h"

using namespace velmora;

namespace {

// Fore and highlight differ from each other and from the designed white 0xFFFFFF, so every colour
// state can be told apart.
const MenuColors kColors{0x808080, 0x00C800};

// Uses isHidden rather than isVisible, so the result holds before the window is shown. Names come
// out in panelOrder.
QStringList visiblePanels(const PopUpMenuWindow& m) {
    QStringList shown;
    for (const MenuPanel panel : PopUpMenuWindow::panelOrder())
        if (!m.panel(panel)->isHidden()) shown << PopUpMenuWindow::panelName(panel);
    return shown;
}

// The shading is grey, so the red channel of column 5 gives the row's level.
int greyRow(const PopUpMenuWindow& m, MenuPanel panel, int row) {
    return QColor(m.panel(panel)->canvas().image().pixel(5, row)).red();
}

}  // namespace

// Opening at 1500, 3000 twips puts the window at 100, 200 pixels, sized to the one panel shown at
// its top left. JingleMenu at -300, 45 gives -20, 3, off-screen and kept there.
TEST(PopUpMenu, OpensAtThePositionSizedToThePanel) {
    struct Case {
        std::function<void(PopUpMenuWindow&, qint32, qint32)> opener;
        MenuPanel panel;
        QSize size;
    };
    const Case cases[] = {{&GetFileMenu, MenuPanel::FileMenu, QSize(73, 29)},
                          {[](PopUpMenuWindow& m, qint32 x, qint32 y) { GetMP3Menu(m, x, y); }, MenuPanel::MP3Menu,
                           QSize(85, 61)},
                          {&GetHelpMenu, MenuPanel::Help, QSize(85, 61)}};
    for (const Case& c : cases) {
        PopUpMenuWindow m(kColors);
        EXPECT_TRUE(visiblePanels(m).isEmpty());  // a load starts with every panel hidden
        c.opener(m, 1500, 3000);
        EXPECT_EQ(m.geometry(), QRect(QPoint(100, 200), c.size)) << PopUpMenuWindow::panelName(c.panel).toStdString();
        EXPECT_EQ(visiblePanels(m), QStringList{PopUpMenuWindow::panelName(c.panel)});
        EXPECT_EQ(m.panel(c.panel)->pos(), QPoint(0, 0));
        EXPECT_TRUE(m.isVisible());
        EXPECT_TRUE(m.windowFlags() & Qt::FramelessWindowHint);
    }
    PopUpMenuWindow m(kColors);
    m.openPanel(MenuPanel::JingleMenu, -300, 45);
    EXPECT_EQ(m.geometry(), QRect(-20, 3, 133, 65));  // not clamped to the screen
}

// Help runs 2 up to 94 and back to 2, and File runs 22 up to 66 and back to 22. The loop checks
// that each of the 11 panels starts two levels above where its predecessor ended.
TEST(PopUpMenu, ShadingRunsOnFromPanelToPanel) {
    PopUpMenuWindow m(kColors);
    const auto help = m.shade(MenuPanel::Help);
    EXPECT_EQ(help.first, 2);
    EXPECT_EQ(help.peak, 94);
    EXPECT_EQ(help.last, 2);
    const auto file = m.shade(MenuPanel::FileMenu);
    EXPECT_EQ(file.first, 22);
    EXPECT_EQ(file.peak, 66);
    EXPECT_EQ(file.last, 22);
    // Each panel starts two grey levels above where the previous one ended.
    const auto& order = PopUpMenuWindow::panelOrder();
    ASSERT_EQ(order.size(), 11u);
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_EQ(m.shade(order[i]).first, m.shade(order[i - 1]).last + 2)
            << PopUpMenuWindow::panelName(order[i]).toStdString();
    // On the pixels: picHelp peaks at row 30 (twip 460), the File panel at row 14.
    EXPECT_EQ(greyRow(m, MenuPanel::Help, 30), 94);
    EXPECT_EQ(greyRow(m, MenuPanel::FileMenu, 14), 66);
    EXPECT_LT(greyRow(m, MenuPanel::FileMenu, 28), 66);
    // No row is left unshaded (the panels start black).
    for (const MenuPanel panel : order) {
        const QImage img = m.panel(panel)->canvas().image();
        for (int y = 0; y < img.height(); ++y)
            EXPECT_GT(QColor(img.pixel(0, y)).red(), 0) << PopUpMenuWindow::panelName(panel).toStdString() << y;
    }
}

// Items start in the designed white. One move colours add, two moves over testItem change nothing,
// and the third colours testItem and resets add to fore.
TEST(PopUpMenu, HoverRecoloursOnFirstAndEveryThirdMove) {
    PopUpMenuWindow m(kColors);
    GetMP3Menu(m, 0, 0);
    LabelButton* add = test::menuItem(m, QStringLiteral("lblMP3Menu"), 0);
    LabelButton* testItem = test::menuItem(m, QStringLiteral("lblMP3Menu"), 1);
    LabelButton* quit =
        m.addItem(MenuPanel::FileMenu, QStringLiteral("lblFileMenItem"), 0, QStringLiteral("Quit"), 120, 120, 9.75);
    ASSERT_TRUE(add && testItem && quit);
    EXPECT_EQ(add->foreColor(), 0xFFFFFF);  // designed white until first coloured
    test::hover(add);
    EXPECT_EQ(add->foreColor(), 0x00C800);
    EXPECT_EQ(testItem->foreColor(), 0x808080);
    test::hover(testItem);
    test::hover(testItem);
    EXPECT_EQ(add->foreColor(), 0x00C800);
    EXPECT_EQ(testItem->foreColor(), 0x808080);
    test::hover(testItem);
    EXPECT_EQ(add->foreColor(), 0x808080);
    EXPECT_EQ(testItem->foreColor(), 0x00C800);
    // Labels on hidden panels are never touched.
    EXPECT_EQ(quit->foreColor(), 0xFFFFFF);
    // A colour above 0 given by the caller wins over the highlight colour; the
    // counter stands at 1 here, so the third call is the one that colours.
    m.HighlightControl(*testItem, 0x0000FF);
    m.HighlightControl(*testItem, 0x0000FF);
    // The second of these calls has not yet coloured, so testItem still shows the highlight.
    EXPECT_EQ(testItem->foreColor(), 0x00C800);
    m.HighlightControl(*testItem, 0x0000FF);
    EXPECT_EQ(testItem->foreColor(), 0x0000FF);
}

// A press turns the hovered item italic and keeps its highlight.
TEST(PopUpMenu, FileMenuPressAndBackground) {
    PopUpMenuWindow m(kColors);
    GetFileMenu(m, 0, 0);
    LabelButton* quit = test::menuItem(m, QStringLiteral("lblFileMenItem"), 0);
    test::hover(quit);
    test::sendMouse(quit, QEvent::MouseButtonPress, {2, 2}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(quit->italic());
    EXPECT_EQ(quit->foreColor(), 0x00C800);
    // The panel's background resets every label at once, no counter.
    LabelButton* about = m.addItem(MenuPanel::Help, QStringLiteral("lblHelp"), 1, QStringLiteral("About"), 120, 480, 9.75);
    about->setItalic(true);
    // A move over the File panel's bare area resets labels on every panel, the Help item included,
    // to fore and non-italic.
    test::hover(m.panel(MenuPanel::FileMenu), {60, 25});
    EXPECT_FALSE(quit->italic());
    EXPECT_FALSE(about->italic());
    EXPECT_EQ(quit->foreColor(), 0x808080);
    EXPECT_EQ(about->foreColor(), 0x808080);
}

// addItem places labels in twips, so 60, 60 becomes 4, 4 pixels. Items are bold, designed white,
// and every label, whatever its hover mode, gets the bitmap cursor.
TEST(PopUpMenu, ItemsGetTheHandPointerAndTheirHover) {
    PopUpMenuWindow m(kColors);
    const MenuPanel panel = MenuPanel::Playlists;
    LabelButton* plain = m.addItem(panel, QStringLiteral("lblA"), 0, QStringLiteral("A"), 60, 60, 8.25);
    LabelButton* blank = m.addItem(panel, QStringLiteral("lblB"), 0, QStringLiteral("  "), 60, 240, 8.25, 1545, 210,
                                   ItemHover::HighlightUnlessBlank);
    LabelButton* own = m.addLabel(panel, QStringLiteral("lblC"), 0, QStringLiteral("C"), ItemHover::Own);
    for (LabelButton* label : m.labels()) EXPECT_EQ(label->cursor().shape(), Qt::BitmapCursor) << label->arrayName().toStdString();
    EXPECT_EQ(plain->geometry().topLeft(), QPoint(4, 4));
    EXPECT_EQ(blank->geometry(), twipsRect(60, 240, 1545, 210));
    EXPECT_TRUE(plain->font().bold());
    EXPECT_EQ(plain->foreColor(), 0xFFFFFF);
    m.openPanel(panel, 0, 0);
    // A blank row and a label with its own hover never colour; neither counts.
    test::hover(blank);
    test::hover(own);
    EXPECT_EQ(blank->foreColor(), 0xFFFFFF);
    test::hover(plain);
    EXPECT_EQ(plain->foreColor(), 0x00C800);
    EXPECT_EQ(blank->foreColor(), 0x808080);
    // Scroll bars are children of the panel and placed in twips like the labels.
    QScrollBar* bar = m.addScrollBar(panel, QStringLiteral("scrX"), 2400, 120, 135, 915);
    EXPECT_EQ(bar->parentWidget(), m.panel(panel));
    EXPECT_EQ(bar->geometry(), twipsRect(2400, 120, 135, 915));
}

// The list sits right of the 1995-twip menu at x 133, and the window grows to (1995 + 2055) / 15 =
// 270 pixels. The position stays at 300, 600 twips, that is 20, 40 pixels.
TEST(PopUpMenu, AListBesideItsMenuWidensTheWindowAndNarrowsBack) {
    PopUpMenuWindow m(kColors);
    m.openPanel(MenuPanel::JingleMenu, 300, 600);
    m.showListBeside(MenuPanel::JingleMenu, MenuPanel::JingleSets);
    EXPECT_FALSE(m.panel(MenuPanel::JingleSets)->isHidden());
    EXPECT_EQ(m.panel(MenuPanel::JingleSets)->pos(), QPoint(133, 0));
    EXPECT_EQ(m.size(), QSize((1995 + 2055) / 15, 65));
    EXPECT_EQ(m.pos(), QPoint(20, 40));
    // Hiding the list narrows the window back to 1995 twips, which is 133 pixels.
    m.hidePanelAndNarrow(MenuPanel::JingleSets, 1995);
    EXPECT_TRUE(m.panel(MenuPanel::JingleSets)->isHidden());
    EXPECT_EQ(m.width(), 133);
    // Narrowing to a panel leaves what lies beside it shown, outside the window.
    m.showListBeside(MenuPanel::JingleMenu, MenuPanel::JingleSets);
    m.narrowToPanel(MenuPanel::JingleMenu);
    EXPECT_EQ(m.width(), 133);
    EXPECT_FALSE(m.panel(MenuPanel::JingleSets)->isHidden());
}

// The QPointer going null shows the window deleted itself after activation passed to another
// window.
TEST(PopUpMenu, ClosesWhenItLosesActivation) {
    QWidget other;
    other.resize(100, 100);
    other.show();
    QPointer<PopUpMenuWindow> menu = new PopUpMenuWindow(kColors);
    GetFileMenu(*menu, 1500, 1500);
    ASSERT_TRUE(QTest::qWaitForWindowActive(menu));
    EXPECT_TRUE(menu->isActiveWindow());
    other.activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return !menu; }));
    // The next opening starts afresh: every panel hidden but its own, shading drawn.
    PopUpMenuWindow* again = new PopUpMenuWindow(kColors);
    GetHelpMenu(*again, 0, 0);
    EXPECT_EQ(visiblePanels(*again), QStringList{QStringLiteral("picHelp")});
    EXPECT_EQ(again->shade(MenuPanel::FileMenu).first, 22);
    delete again;
}

// Hiding keeps the window alive until the dialog takes activation, and only then does it go.
TEST(PopUpMenu, HiddenMenuGoesWhenADialogTakesTheActivation) {
    QPointer<PopUpMenuWindow> menu = new PopUpMenuWindow(kColors);
    GetMP3Menu(*menu, 0, 0);
    ASSERT_TRUE(QTest::qWaitForWindowActive(menu));
    menu->hide();  // as an item that opens a dialog does
    QWidget dialog;
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return !menu; }));
}

// Two calls give two windows. Each is a top-level child of the console, takes the global menu
// colours set in this scope, and is destroyed with the console, so both QPointers are null after
// it.
TEST(PopUpMenu, EachOpeningOverTheConsoleIsAFreshWindowThatGoesWithIt) {
    QPointer<PopUpMenuWindow> a, b;
    {
        test::GlobalMenuColours colours(kColors.fore, kColors.highlight);
        ConsoleWindow console;
        a = &PopUpMenuWindow::openOver(console);
        b = &PopUpMenuWindow::openOver(console);
        EXPECT_NE(a.data(), b.data());
        EXPECT_EQ(a->parentWidget(), &console);
        EXPECT_TRUE(a->isWindow());
        EXPECT_EQ(a->colors().fore, kColors.fore);
        EXPECT_EQ(a->colors().highlight, kColors.highlight);
    }
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
}
