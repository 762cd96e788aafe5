#include <gtest/gtest.h>

#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include "common/Mouse.h"
#include "common/TestEnv.h"
#include "controls/LabelButton.h"
#include "controls/VEQFader.h"
#include "core/Units.h"
#include "shell/PopUpMenuWindow.h"
#include "skin/console/TwipCanvas.h"

using namespace velmora;

namespace {

const MenuColors kColors{0x808080, 0x00C800};

QStringList visiblePanels(const PopUpMenuWindow& m) {
    QStringList shown;
    for (const QString& name : PopUpMenuWindow::panelOrder())
        if (!m.panel(name)->isHidden()) shown << name;
    return shown;
}

int greyRow(const PopUpMenuWindow& m, const QString& panel, int row) {
    return QColor(m.panel(panel)->canvas().image().pixel(5, row)).red();
}

}  // namespace

TEST(PopUpMenu, OpensAtThePositionSizedToThePanel) {
    struct Case {
        void (PopUpMenuWindow::*opener)(qint32, qint32);
        const char* panel;
        QSize size;
    };
    const Case cases[] = {{&PopUpMenuWindow::GetFileMenu, "picFileMenu", QSize(73, 29)},
                          {&PopUpMenuWindow::GetMP3Menu, "picMP3Menu", QSize(85, 61)},
                          {&PopUpMenuWindow::GetHelpMenu, "picHelp", QSize(85, 61)}};
    for (const Case& c : cases) {
        PopUpMenuWindow m(kColors);
        EXPECT_TRUE(visiblePanels(m).isEmpty());  // a load starts with every panel hidden
        (m.*c.opener)(1500, 3000);
        EXPECT_EQ(m.geometry(), QRect(QPoint(100, 200), c.size)) << c.panel;
        EXPECT_EQ(visiblePanels(m), QStringList{QString::fromLatin1(c.panel)});
        EXPECT_EQ(m.panel(QString::fromLatin1(c.panel))->pos(), QPoint(0, 0));
        EXPECT_TRUE(m.isVisible());
        EXPECT_TRUE(m.windowFlags() & Qt::FramelessWindowHint);
    }
    PopUpMenuWindow m(kColors);
    EXPECT_FALSE(m.GetJingleMenu(-300, 45).isValid());
    EXPECT_EQ(m.geometry(), QRect(-20, 3, 133, 65));  // not clamped to the screen
}

TEST(PopUpMenu, ShadingRunsOnFromPanelToPanel) {
    PopUpMenuWindow m(kColors);
    const auto help = m.shade(QStringLiteral("picHelp"));
    EXPECT_EQ(help.first, 2);
    EXPECT_EQ(help.peak, 94);
    EXPECT_EQ(help.last, 2);
    const auto file = m.shade(QStringLiteral("picFileMenu"));
    EXPECT_EQ(file.first, 22);
    EXPECT_EQ(file.peak, 66);
    EXPECT_EQ(file.last, 22);
    // Each panel starts two grey levels above where the previous one ended.
    const QStringList order = PopUpMenuWindow::panelOrder();
    ASSERT_EQ(order.size(), 11);
    for (int i = 1; i < order.size(); ++i)
        EXPECT_EQ(m.shade(order[i]).first, m.shade(order[i - 1]).last + 2) << order[i].toStdString();
    // On the pixels: picHelp peaks at row 30 (twip 460), the File panel at row 14.
    EXPECT_EQ(greyRow(m, QStringLiteral("picHelp"), 30), 94);
    EXPECT_EQ(greyRow(m, QStringLiteral("picFileMenu"), 14), 66);
    EXPECT_LT(greyRow(m, QStringLiteral("picFileMenu"), 28), 66);
    // No row is left unshaded (the panels start black).
    for (const QString& name : order) {
        const QImage img = m.panel(name)->canvas().image();
        for (int y = 0; y < img.height(); ++y) EXPECT_GT(QColor(img.pixel(0, y)).red(), 0) << name.toStdString() << y;
    }
}

TEST(PopUpMenu, HoverRecoloursOnFirstAndEveryThirdMove) {
    PopUpMenuWindow m(kColors);
    m.GetMP3Menu(0, 0);
    LabelButton* add = m.item(QStringLiteral("lblMP3Menu"), 0);
    LabelButton* testItem = m.item(QStringLiteral("lblMP3Menu"), 1);
    LabelButton* quit = m.item(QStringLiteral("lblFileMenItem"), 0);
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
    // A label tagged "1" is skipped.
    add->setTag(QStringLiteral("1"));
    add->setForeColor(0x111111);
    test::hover(add);
    test::hover(add);
    test::hover(add);
    EXPECT_EQ(add->foreColor(), 0x111111);
    // A colour above 0 given by the caller wins over the highlight colour; the
    // counter stands at 1 here, so the third call is the one that colours.
    m.HighlightControl(QStringLiteral("lblMP3Menu"), 1, 0x0000FF);
    m.HighlightControl(QStringLiteral("lblMP3Menu"), 1, 0x0000FF);
    EXPECT_EQ(testItem->foreColor(), 0x808080);
    m.HighlightControl(QStringLiteral("lblMP3Menu"), 1, 0x0000FF);
    EXPECT_EQ(testItem->foreColor(), 0x0000FF);
}

TEST(PopUpMenu, FileMenuPressAndBackground) {
    PopUpMenuWindow m(kColors);
    m.GetFileMenu(0, 0);
    LabelButton* quit = m.item(QStringLiteral("lblFileMenItem"), 0);
    test::hover(quit);
    test::sendMouse(quit, QEvent::MouseButtonPress, {2, 2}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(quit->italic());
    EXPECT_EQ(quit->foreColor(), 0x00C800);
    // The panel's background resets every label at once, no counter.
    LabelButton* about = m.item(QStringLiteral("lblHelp"), 1);
    about->setItalic(true);
    test::hover(m.panel(QStringLiteral("picFileMenu")), {60, 25});
    EXPECT_FALSE(quit->italic());
    EXPECT_FALSE(about->italic());
    EXPECT_EQ(quit->foreColor(), 0x808080);
    EXPECT_EQ(about->foreColor(), 0x808080);
}

TEST(PopUpMenu, JingleListOpensBesideItsMenu) {
    PopUpMenuWindow m(kColors);
    m.GetJingleMenu(300, 600);
    test::hover(m.item(QStringLiteral("lblJingleMenu"), 0));
    EXPECT_FALSE(m.panel(QStringLiteral("picJingleSets"))->isHidden());
    EXPECT_EQ(m.panel(QStringLiteral("picJingleSets"))->pos(), QPoint(133, 0));
    EXPECT_EQ(m.size(), QSize((1995 + 2055) / 15, 65));
    EXPECT_EQ(m.pos(), QPoint(20, 40));
    test::hover(m.item(QStringLiteral("lblJingleMenu"), 1));
    EXPECT_TRUE(m.panel(QStringLiteral("picJingleSets"))->isHidden());
    EXPECT_EQ(m.width(), 133);
    test::hover(m.item(QStringLiteral("lblJingleMenu"), 0));
    EXPECT_EQ(m.width(), 270);
    // Alone, without its menu, the list opens at the given place.
    PopUpMenuWindow alone(kColors);
    alone.GetJingleSet(150, 150);
    EXPECT_EQ(alone.geometry(), QRect(10, 10, 137, 65));
}

TEST(PopUpMenu, PlaylistListAndBlankRows) {
    PopUpMenuWindow m(kColors);
    m.openPanel(QStringLiteral("picPLMenu"), 0, 0);
    EXPECT_EQ(m.size(), QSize(121, 69));
    test::hover(m.item(QStringLiteral("lblPLOpts"), 2));
    EXPECT_FALSE(m.panel(QStringLiteral("picPlaylists"))->isHidden());
    EXPECT_EQ(m.width(), (1815 + 2535) / 15);
    test::hover(m.item(QStringLiteral("lblPLOpts"), 3));
    EXPECT_TRUE(m.panel(QStringLiteral("picPlaylists"))->isHidden());
    EXPECT_EQ(m.width(), 121);
    test::hover(m.item(QStringLiteral("lblPLOpts"), 2));
    // A blank row never highlights; a row with a caption does.
    LabelButton* blank = m.item(QStringLiteral("lblPlaylistName"), 0);
    LabelButton* named = m.item(QStringLiteral("lblPlaylistName"), 1);
    blank->setText(QStringLiteral("   "));
    for (int i = 0; i < 3; ++i) test::hover(m.item(QStringLiteral("lblPLOpts"), 2));  // counter back to 0
    test::hover(blank);
    EXPECT_NE(blank->foreColor(), 0x00C800);
    test::hover(named);  // the blank row did not count: this is the first call
    EXPECT_EQ(named->foreColor(), 0x00C800);
}

TEST(PopUpMenu, CueRowsColourBySaveMode) {
    PopUpMenuWindow m(kColors);
    m.openPanel(QStringLiteral("picCues"), 0, 0);
    m.setCueSaveMode(true);
    test::hover(m.item(QStringLiteral("lblCueParam"), 1));
    EXPECT_EQ(m.item(QStringLiteral("lblCueParam"), 1)->foreColor(), 0x00C800);
    EXPECT_EQ(m.item(QStringLiteral("lblCueParam"), 0)->foreColor(), 0x0000FF);
    m.setCueSaveMode(false);
    test::hover(m.item(QStringLiteral("lblCueParam"), 2));
    test::hover(m.item(QStringLiteral("lblCueParam"), 2));
    test::hover(m.item(QStringLiteral("lblCueParam"), 2));
    EXPECT_EQ(m.item(QStringLiteral("lblCueParam"), 2)->foreColor(), 0x00C800);
    EXPECT_EQ(m.item(QStringLiteral("lblCueParam"), 1)->foreColor(), 0xFFFFFF);
    // The cue menu's background sets the window to the menu's own width.
    m.showListBeside(QStringLiteral("picCueMenu"), QStringLiteral("picCues"));
    test::hover(m.panel(QStringLiteral("picCueMenu")));
    EXPECT_EQ(m.width(), 1815 / 15);
}

TEST(PopUpMenu, LabelsGetTheHandPointer) {
    PopUpMenuWindow m(kColors);
    for (LabelButton* label : m.labels()) EXPECT_EQ(label->cursor().shape(), Qt::BitmapCursor) << label->objectName().toStdString();
    EXPECT_EQ(m.labels().size(), 1 + 2 + 2 + 3 + 4 + 4 + 5 + 3 + 2 + 4 + 1);
    EXPECT_NE(m.scrollBar(QStringLiteral("scrCuesIndex")), nullptr);
    ASSERT_NE(m.jogSlider(), nullptr);
    EXPECT_EQ(m.jogSlider()->geometry(), twipsRect(90, 60, 135, 1185));
    EXPECT_EQ(m.item(QStringLiteral("lblJogMS"), 0)->geometry(), twipsRect(0, 1328, 375, 195));
}

TEST(PopUpMenu, ClosesWhenItLosesActivation) {
    QWidget other;
    other.resize(100, 100);
    other.show();
    QPointer<PopUpMenuWindow> menu = new PopUpMenuWindow(kColors);
    menu->GetFileMenu(1500, 1500);
    ASSERT_TRUE(QTest::qWaitForWindowActive(menu));
    EXPECT_TRUE(menu->isActiveWindow());
    other.activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return !menu; }));
    // The next opening starts afresh: every panel hidden but its own, shading drawn.
    PopUpMenuWindow* again = new PopUpMenuWindow(kColors);
    again->GetHelpMenu(0, 0);
    EXPECT_EQ(visiblePanels(*again), QStringList{QStringLiteral("picHelp")});
    EXPECT_EQ(again->shade(QStringLiteral("picFileMenu")).first, 22);
    delete again;
}

TEST(PopUpMenu, HiddenMenuGoesWhenADialogTakesTheActivation) {
    QPointer<PopUpMenuWindow> menu = new PopUpMenuWindow(kColors);
    menu->GetMP3Menu(0, 0);
    ASSERT_TRUE(QTest::qWaitForWindowActive(menu));
    menu->hide();  // as an item that opens a dialog does
    QWidget dialog;
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return !menu; }));
}

TEST(PopUpMenu, SharedInstanceLivesUntilItCloses) {
    QPointer<PopUpMenuWindow> a = PopUpMenuWindow::shared(kColors);
    EXPECT_EQ(PopUpMenuWindow::shared(kColors), a.data());
    a->close();
    ASSERT_TRUE(test::waitUntil([&] { return !a; }));
    PopUpMenuWindow* b = PopUpMenuWindow::shared(kColors);
    EXPECT_NE(b, nullptr);
    delete b;
}
