#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "common/Mouse.h"
#include "common/TestEnv.h"
#include "controls/DualHFader.h"
#include "controls/HFader.h"
#include "controls/ImageButton.h"
#include "controls/LabelButton.h"
#include "controls/VEQFader.h"
#include "controls/VFader.h"
#include "controls/VUMeter.h"
#include "core/Units.h"
#include "shell/ConsoleWindow.h"
#include "shell/PopUpMenuWindow.h"

using namespace velmora;

namespace {

QRect tw(int l, int t, int w, int h) { return twipsRect(l, t, w, h); }

}  // namespace

TEST(ConsoleWindow, WindowIsBorderlessFixedAndCaptioned) {
    ConsoleWindow w;
    EXPECT_EQ(w.size(), QSize(783, 545));
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Trenholt Velmora"));
    EXPECT_EQ(w.titleText(), QStringLiteral("Trenholt Velmora"));
    EXPECT_FALSE(w.windowIcon().isNull());
    w.setTitleText(QStringLiteral("Executing from: /tmp/x"));
    EXPECT_EQ(w.titleText(), QStringLiteral("Executing from: /tmp/x"));
    EXPECT_EQ(w.label(QStringLiteral("lblTitle"))->geometry(), tw(60, 30, 10215, 255));
}

TEST(ConsoleWindow, AreasLieWhereTheLayoutPutsThem) {
    ConsoleWindow w;
    struct Area {
        const char* name;
        int index;
        QRect rect;
    };
    const Area areas[] = {
        {"picCTLBox", 0, tw(0, 0, 11745, 315)},
        {"picSearchResults", 0, tw(1975, 720, 9615, 1935)},
        {"picFacilities", 0, tw(180, 2700, 11415, 1395)},
        {"picEQ", 0, tw(0, 0, 11350, 1330)},
        {"picJingleLoop", 0, tw(0, -1330, 11350, 1330)},
        {"picPlayList1", 0, tw(780, 4140, 5055, 855)},
        {"picPlayList2", 0, tw(5940, 4140, 5055, 855)},
        {"picTrackInfo", 0, tw(780, 5100, 5055, 1215)},
        {"picTrackInfo", 1, tw(5940, 5100, 5055, 1215)},
        {"picVolume", 0, tw(510, 4320, 165, 3195)},
        {"picVolume", 1, tw(11040, 4320, 165, 3195)},
    };
    for (const Area& a : areas) {
        QWidget* widget = w.area(QString::fromLatin1(a.name), a.index);
        ASSERT_NE(widget, nullptr) << a.name;
        EXPECT_EQ(widget->geometry(), a.rect) << a.name << " " << a.index;
    }
    EXPECT_EQ(w.area(QStringLiteral("picEQ"))->parentWidget(), w.area(QStringLiteral("picFacilities")));
    EXPECT_EQ(w.area(QStringLiteral("picTrackInfo"), 2), nullptr);
    EXPECT_EQ(w.area(QStringLiteral("nothing")), nullptr);
    // The tap bars rest hidden with no width.
    EXPECT_TRUE(w.area(QStringLiteral("picBPMTap"), 0)->isHidden());
    EXPECT_EQ(w.area(QStringLiteral("picBPMTap"), 1)->width(), 0);
}

TEST(ConsoleWindow, ControlsArePlacedAndReachable) {
    ConsoleWindow w;
    EXPECT_EQ(w.masterVolume()->geometry(), tw(180, 1080, 1635, 285));
    EXPECT_EQ(w.monitorVolume()->geometry(), tw(180, 1740, 1635, 285));
    EXPECT_EQ(w.pitchFader(0)->geometry(), tw(660, 6570, 5175, 285));
    EXPECT_EQ(w.pitchFader(1)->geometry(), tw(5880, 6575, 5175, 285));
    EXPECT_EQ(w.vFader1(0)->geometry(), tw(60, 4140, 495, 3735));
    EXPECT_EQ(w.vFader1(1)->geometry(), tw(11250, 4140, 495, 3735));
    EXPECT_EQ(w.crossFader()->geometry(), tw(3475, 6850, 4815, 900));
    EXPECT_EQ(w.vuVol(1)->parentWidget(), w.area(QStringLiteral("picVolume"), 1));
    for (int band = 1; band <= 10; ++band) {
        EXPECT_EQ(w.eqFaderL(band)->geometry(), tw(120 + 240 * (band - 1), 60, 195, 1215)) << band;
        EXPECT_EQ(w.eqFaderR(band)->geometry(), tw(8880 + 240 * (band - 1), 60, 195, 1215)) << band;
        EXPECT_EQ(w.eqFaderL(band)->parentWidget(), w.eqPanel());
    }
    EXPECT_EQ(w.eqFaderL(0), nullptr);
    EXPECT_EQ(w.eqFaderR(11), nullptr);
    EXPECT_EQ(w.vFader1(2), nullptr);
    EXPECT_EQ(w.pitchFader(-1), nullptr);
}

// The deck letters at the cross-fader's ends lie within its area: they are
// stacked below it, so a knob at its end covers the letter instead of wearing it.
TEST(ConsoleWindow, CrossFaderCaptionsLieBelowTheCrossFader) {
    ConsoleWindow w;
    const QObjectList order = w.children();
    const qsizetype fader = order.indexOf(w.crossFader());
    ASSERT_GE(fader, 0);
    int overlapping = 0;
    for (const char* name : {"lblDeckA", "lblDeckB", "lblXFade"})
        for (int i = 0; i < 4; ++i) {
            QLabel* l = w.label(QString::fromLatin1(name), i);
            if (!l || !l->geometry().intersects(w.crossFader()->geometry())) continue;
            ++overlapping;
            EXPECT_LT(order.indexOf(l), fader) << name << " " << i;
        }
    EXPECT_GE(overlapping, 4) << "the right-hand letters and their shadows lie within the cross-fader";
}

TEST(ConsoleWindow, ImageButtonsShowTheirNormalPictures) {
    ConsoleWindow w;
    struct Button {
        const char* name;
        int index;
        int left, top;
        const char* set;
        int picture;
    };
    const Button buttons[] = {
        {"imgMinimize", 0, 10980, 0, "imgMin", 0},          {"imgCloseApp", 0, 11340, 0, "imgClose", 0},
        {"cmdSearch", 0, 5640, 390, "cmdSearchIMG", 0},     {"cmdAdd", 0, 6540, 390, "cmdAddIMG", 0},
        {"imgFeatSel", 0, 120, 2280, "imgFeatEQ", 2},       {"imgFeatSel", 1, 1020, 2280, "imgJing", 0},
        {"imgPlayButt", 0, 960, 6960, "imgButtImg", 0},     {"imgStopButt", 0, 1410, 6960, "imgButtImg", 3},
        {"imgPauseButt", 0, 1860, 6960, "imgButtImg", 6},   {"imgREWButt", 0, 2310, 6960, "imgButtImg", 9},
        {"imgFFButt", 0, 2760, 6960, "imgButtImg", 12},     {"imgPlayButt", 1, 8520, 6960, "imgButtImg", 0},
        {"imgFFButt", 1, 10320, 6960, "imgButtImg", 12},    {"imgOutputLED1", 0, 960, 7380, "imgOutputLEDIMG", 1},
        {"imgOutputLED2", 1, 8970, 7380, "imgOutputLEDIMG", 0}, {"imgPlayBackPA", 1, 8520, 7530, "imgOutputPA", 2},
        {"imgPlayBackMon", 0, 1410, 7530, "imgOutputMon", 0}, {"imgJogL", 0, 1980, 7500, "imgJogLIMG", 0},
        {"imgJogElip", 1, 10290, 7500, "imgCueElipIMG", 0}, {"imgCueR", 0, 2350, 7675, "imgCueRIMG", 0},
        {"imgCueL", 1, 9540, 7680, "imgCueLIMG", 0},        {"imgCueElip", 1, 10290, 7680, "imgCueElipIMG", 0},
        {"imgAutoFader", 0, 3660, 7680, "imgFade", 0},      {"imgAutoFader", 1, 7140, 7680, "imgFade", 1},
        {"imgVolVUElipses", 0, 480, 7560, "imgElipSml", 0}, {"imgVolVUElipses", 1, 11010, 7560, "imgElipSml", 0},
        {"imgDefBPM", 0, 2625, 6310, "imgDefBPMIMG", 0},    {"imgBPMEquals", 1, 8685, 6310, "imgBequalsA", 0},
    };
    for (const Button& b : buttons) {
        SCOPED_TRACE(std::string(b.name) + " " + std::to_string(b.index));
        ImageButton* button = w.imageButton(QString::fromLatin1(b.name), b.index);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->pos(), QPoint(twipsToPixels(b.left), twipsToPixels(b.top)));
        EXPECT_EQ(button->pictureSet(), QString::fromLatin1(b.set));
        EXPECT_EQ(button->pictureIndex(), b.picture);
        EXPECT_EQ(button->size(), button->picture().size());
    }
    // The transport keys are 435 x 345 twips, the auto-fade keys 900 x 345.
    EXPECT_EQ(w.imageButton(QStringLiteral("imgStopButt"), 1)->size(), tw(0, 0, 435, 345).size());
    EXPECT_EQ(w.imageButton(QStringLiteral("imgAutoFader"), 1)->size(), tw(0, 0, 900, 345).size());
}

TEST(ConsoleWindow, TitleStripFollowsTheWindowWidth) {
    ConsoleWindow w;
    w.show();
    w.setFixedSize(900, 545);
    EXPECT_EQ(w.area(QStringLiteral("picCTLBox"))->geometry(), QRect(0, 0, 900, 21));
    w.setFixedSize(120, 545);
    EXPECT_EQ(w.area(QStringLiteral("picCTLBox"))->width(), 120);
}

TEST(ConsoleWindow, DragFollowsTheLeftButtonOnly) {
    ConsoleWindow w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.move(100, 80);
    QLabel* title = w.label(QStringLiteral("lblTitle"));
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
    const QPoint pressGlobal = title->mapToGlobal(QPoint(20, 5));
    test::sendMouse(title, QEvent::MouseMove, {50, 25}, pressGlobal + QPoint(30, 20), Qt::NoButton, Qt::LeftButton);
    EXPECT_FALSE(w.windowDrag().systemMoveActive());
    EXPECT_EQ(w.pos(), start + QPoint(30, 20));
    // The title strip itself drags as well.
    QWidget* strip = w.area(QStringLiteral("picCTLBox"));
    const QPoint before = w.pos();
    test::sendMouse(strip, QEvent::MouseButtonPress, {700, 5}, Qt::LeftButton, Qt::LeftButton);
    const QPoint g = strip->mapToGlobal(QPoint(700, 5));
    test::sendMouse(strip, QEvent::MouseMove, {690, 5}, g + QPoint(-10, 7), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(w.pos(), before + QPoint(-10, 7));
}

TEST(ConsoleWindow, CloseAsksTheHandler) {
    ConsoleWindow w;
    QSignalSpy closing(&w, &ConsoleWindow::closing);
    w.show();
    bool allow = false;
    int asked = 0;
    w.setCloseHandler([&] {
        ++asked;
        return allow;
    });
    test::click(w.imageButton(QStringLiteral("imgCloseApp")));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(closing.size(), 0);
    allow = true;
    test::click(w.imageButton(QStringLiteral("imgCloseApp")));
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(closing.size(), 1);
}

TEST(ConsoleWindow, ChromeButtonsShowHoverAndPressPicturesAndMinimise) {
    ConsoleWindow w;
    w.show();
    ImageButton* min = w.imageButton(QStringLiteral("imgMinimize"));
    ImageButton* close = w.imageButton(QStringLiteral("imgCloseApp"));
    test::hover(close);
    EXPECT_EQ(close->pictureIndex(), 1);
    // The left button alone held: no hover picture.
    test::sendMouse(min, QEvent::MouseMove, {2, 2}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(min->pictureIndex(), 0);
    test::sendMouse(min, QEvent::MouseMove, {2, 2}, Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(min->pictureIndex(), 1);
    EXPECT_EQ(close->pictureIndex(), 0);
    test::sendMouse(min, QEvent::MouseButtonPress, {2, 2}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(min->pictureIndex(), 2);
    test::sendMouse(min, QEvent::MouseButtonRelease, {2, 2}, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(w.windowState() & Qt::WindowMinimized);
    EXPECT_EQ(min->pictureIndex(), 0);
}

TEST(ConsoleWindow, MenuBarOpensMenusUnderTheLabels) {
    ConsoleWindow w;
    w.setMenuColors(MenuColors{0xFFFFFF, 0x00C800});
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.move(100, 50);
    // "File" opens on the release of any button, at its bottom-left corner.
    auto* file = w.label(QStringLiteral("lblFileMenu"));
    EXPECT_EQ(w.menuPositionTwips(file), QPoint(60 + 1500, 570 + 750));
    test::click(file, Qt::RightButton);
    QPointer<PopUpMenuWindow> menu = w.lastMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->geometry(), QRect(104, 88, 73, 29));
    EXPECT_FALSE(menu->panel(QStringLiteral("picFileMenu"))->isHidden());
    menu->close();
    ASSERT_TRUE(test::waitUntil([&] { return !menu; }));
    // "Help" answers a click only.
    auto* help = w.label(QStringLiteral("lblHelpMenu"));
    test::click(help, Qt::RightButton);
    EXPECT_FALSE(w.lastMenu());
    test::click(help, Qt::LeftButton);
    menu = w.lastMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->pos(), QPoint(100 + 100, 50 + 38));
    EXPECT_EQ(menu->size(), QSize(85, 61));
    EXPECT_FALSE(menu->panel(QStringLiteral("picHelp"))->isHidden());
    // "MP3" opens a fresh menu window.
    test::click(w.label(QStringLiteral("lblMP3Menu")), Qt::MiddleButton);
    ASSERT_TRUE(w.lastMenu());
    EXPECT_NE(w.lastMenu(), menu.data());
    EXPECT_FALSE(w.lastMenu()->panel(QStringLiteral("picMP3Menu"))->isHidden());
    EXPECT_EQ(w.lastMenu()->pos(), QPoint(128, 88));
    delete menu.data();
    delete w.lastMenu();
}

TEST(ConsoleWindow, TheHoverResetRunsOnEveryFourthCall) {
    ConsoleWindow w;
    ImageButton* min = w.imageButton(QStringLiteral("imgMinimize"));
    ASSERT_TRUE(min);
    w.ResetHighlights();  // the console load's call: the first pass
    min->showPicture(QStringLiteral("imgMin"), 1);
    // Calls 2, 3 and 4 after the load's first call change nothing; call 5 resets.
    for (int call = 2; call <= 4; ++call) {
        w.ResetHighlights();
        EXPECT_EQ(min->pictureIndex(), 1) << "call " << call;
    }
    w.ResetHighlights();
    EXPECT_EQ(min->pictureIndex(), 0);
}

TEST(ConsoleWindow, MenuColoursComeFromTheSettingsUnlessGiven) {
    ConsoleWindow w;
    w.setMenuColors(MenuColors{0x123456, 0x00FF00});
    EXPECT_EQ(w.menuColors().fore, 0x123456);
    EXPECT_EQ(w.menuColors().highlight, 0x00FF00);
}

TEST(ConsoleWindow, IdleConsoleShowsItsGradientAndDarkTitleStrip) {
    ConsoleWindow w;
    w.paintConsoleArtwork();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QImage shot = w.grab().toImage();
    ASSERT_EQ(shot.size(), QSize(783, 545));
    // The gradient shows on the background, the title strip is near black.
    EXPECT_EQ(QColor(shot.pixel(1, 300)).red(), 26);
    EXPECT_EQ(QColor(shot.pixel(200, 10)), QColor(0x14, 0x14, 0x14));
    const QString path = test::picturePath(QStringLiteral("idle-console.png"));
    EXPECT_TRUE(shot.save(path)) << path.toStdString();
}
