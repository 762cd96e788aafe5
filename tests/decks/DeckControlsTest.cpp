/*
 * Builds the decks' controls on a fresh console window for each test and checks where the faders,
 * meters, EQ knobs and buttons lie in twips and which pictures the buttons show. It also checks
 * that the controls keep the object names lookups rely on, and that the cross-fader's captions are
 * stacked beneath it. Last, it places the search keys and saves a screenshot of the idle console.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "catalogue/ui/SearchArea.h"
#include "common/ConsoleControls.h"
#include "common/TestEnv.h"
#include "controls/DualHFader.h"
#include "controls/HFader.h"
#include "controls/VEQFader.h"
#include "controls/VFader.h"
#include "controls/VUMeter.h"
#include "core/Units.h"
#include "decks/DeckControls.h"
#include "shell/ConsoleWindow.h"
#include "controls/ImageButton.h"

using namespace velmora;

namespace {

// Short form of twipsRect for the many geometry checks.
QRect tw(int l, int t, int w, int h) { return twipsRect(l, t, w, h); }

// The console window with the decks' controls built on it, as the decks build them.
struct DeckControlsTest : ::testing::Test {
    ConsoleWindow w;
    // Members are built in declaration order, so the window exists before the controls are built
    // onto it.
    DeckControls c = buildDeckControls(w, *w.eqPanel());
};

}  // namespace

TEST_F(DeckControlsTest, FadersKnobsAndMetersLieWhereTheLayoutPutsThem) {
    EXPECT_EQ(c.masterVolume->geometry(), tw(180, 1080, 1635, 285));
    EXPECT_EQ(c.monitorVolume->geometry(), tw(180, 1740, 1635, 285));
    EXPECT_EQ(c.deck[0].pitch->geometry(), tw(660, 6570, 5175, 285));
    EXPECT_EQ(c.deck[1].pitch->geometry(), tw(5880, 6575, 5175, 285));
    EXPECT_EQ(c.deck[0].volume->geometry(), tw(60, 4140, 495, 3735));
    EXPECT_EQ(c.deck[1].volume->geometry(), tw(11250, 4140, 495, 3735));
    EXPECT_EQ(c.crossFader->geometry(), tw(3475, 6850, 4815, 900));
    EXPECT_EQ(c.deck[0].volumeBox->geometry(), tw(510, 4320, 165, 3195));
    EXPECT_EQ(c.deck[1].volumeBox->geometry(), tw(11040, 4320, 165, 3195));
    EXPECT_EQ(c.deck[1].volumeMeter->parentWidget(), c.deck[1].volumeBox);
    EXPECT_EQ(c.deck[1].volumeMeter->geometry(), tw(0, 0, 150, 3150));
    for (int band = 1; band <= 10; ++band) {
        // Band n of deck 0 lies at 120 + 240·(n − 1) twips, so band 10 is at 2280. Deck 1's bands
        // start at 8880.
        EXPECT_EQ(c.eqFader(0, band)->geometry(), tw(120 + 240 * (band - 1), 60, 195, 1215)) << band;
        EXPECT_EQ(c.eqFader(1, band)->geometry(), tw(8880 + 240 * (band - 1), 60, 195, 1215)) << band;
        EXPECT_EQ(c.eqFader(0, band)->parentWidget(), w.eqPanel());
    }
    // The tap bars rest hidden with no width under the tap keys.
    EXPECT_TRUE(c.deck[0].bpmTapBar->isHidden());
    EXPECT_EQ(c.deck[1].bpmTapBar->geometry(), tw(9210, 6520, 0, 50));
    // Tests and styling still know the controls by their object names.
    EXPECT_EQ(test::pitchFader(w, 1), c.deck[1].pitch);
    EXPECT_EQ(test::eqFader(w, 1, 10), c.eqFader(1, 10));
    EXPECT_EQ(test::consoleButton(w, QStringLiteral("imgREWButt"), 1), c.deck[1].rewind);
}

// The deck letters at the cross-fader's ends lie within its area: they are
// stacked below it, so a knob at its end covers the letter instead of wearing it.
TEST_F(DeckControlsTest, CrossFaderCaptionsLieBelowTheCrossFader) {
    // A widget's children are stacked in this order, with later siblings drawn above earlier ones.
    // A caption listed before the fader therefore lies beneath it.
    const QObjectList order = w.children();
    const qsizetype fader = order.indexOf(c.crossFader);
    ASSERT_GE(fader, 0);
    int overlapping = 0;
    for (const char* name : {"lblDeckA", "lblDeckB", "lblXFade"})
        for (int i = 0; i < 4; ++i) {
            QLabel* l = test::consoleCaption(w, QString::fromLatin1(name), i);
            // Captions that do not exist, or lie clear of the cross-fader, are skipped.
            if (!l || !l->geometry().intersects(c.crossFader->geometry())) continue;
            ++overlapping;
            EXPECT_LT(order.indexOf(l), fader) << name << " " << i;
        }
    EXPECT_GE(overlapping, 4) << "the right-hand letters and their shadows lie within the cross-fader";
}

TEST_F(DeckControlsTest, ButtonsShowTheirNormalPictures) {
    const DeckControlSet& a = c.deck[0];
    const DeckControlSet& b = c.deck[1];
    // Each entry gives the control, its object name with deck index, its top-left in twips, and
    // the picture set and index it shows.
    const test::ButtonLook buttons[] = {
        {a.play, "imgPlayButt 0", 960, 6960, "imgButtImg", 0},
        {a.stop, "imgStopButt 0", 1410, 6960, "imgButtImg", 3},
        {a.pause, "imgPauseButt 0", 1860, 6960, "imgButtImg", 6},
        {a.rewind, "imgREWButt 0", 2310, 6960, "imgButtImg", 9},
        {a.fastForward, "imgFFButt 0", 2760, 6960, "imgButtImg", 12},
        {b.play, "imgPlayButt 1", 8520, 6960, "imgButtImg", 0},
        {b.fastForward, "imgFFButt 1", 10320, 6960, "imgButtImg", 12},
        {a.outputLED1, "imgOutputLED1 0", 960, 7380, "imgOutputLEDIMG", 1},
        {b.outputLED2, "imgOutputLED2 1", 8970, 7380, "imgOutputLEDIMG", 0},
        {b.playBackPA, "imgPlayBackPA 1", 8520, 7530, "imgOutputPA", 2},
        {a.playBackMon, "imgPlayBackMon 0", 1410, 7530, "imgOutputMon", 0},
        {a.jogL, "imgJogL 0", 1980, 7500, "imgJogLIMG", 0},
        {b.jogElip, "imgJogElip 1", 10290, 7500, "imgCueElipIMG", 0},
        {a.cueR, "imgCueR 0", 2350, 7675, "imgCueRIMG", 0},
        {b.cueL, "imgCueL 1", 9540, 7680, "imgCueLIMG", 0},
        {b.cueElip, "imgCueElip 1", 10290, 7680, "imgCueElipIMG", 0},
        {a.autoFader, "imgAutoFader 0", 3660, 7680, "imgFade", 0},
        {b.autoFader, "imgAutoFader 1", 7140, 7680, "imgFade", 1},
        {a.volVUElipses, "imgVolVUElipses 0", 480, 7560, "imgElipSml", 0},
        {b.volVUElipses, "imgVolVUElipses 1", 11010, 7560, "imgElipSml", 0},
        {a.defBPM, "imgDefBPM 0", 2625, 6310, "imgDefBPMIMG", 0},
        {b.bpmEquals, "imgBPMEquals 1", 8685, 6310, "imgBequalsA", 0},
        {a.eqFlat, "imgEQFlat 0", 2535, 60, "imgFlat", 0},
        {b.eqDisp, "imgEQDisp 1", 8445, 1100, "imgOsc", 0},
    };
    for (const test::ButtonLook& look : buttons) test::expectButtonLook(look);
    EXPECT_EQ(b.eqDisp->parentWidget(), w.eqPanel());
    // The transport keys are 435 x 345 twips, the auto-fade keys 900 x 345.
    EXPECT_EQ(b.stop->size(), tw(0, 0, 435, 345).size());
    EXPECT_EQ(b.autoFader->size(), tw(0, 0, 900, 345).size());
}

TEST_F(DeckControlsTest, SearchKeysLieRightOfTheSearchBar) {
    const SearchKeys keys = buildSearchKeys(w);
    // The keys' positions are compared in pixels converted from twips.
    EXPECT_EQ(keys.search->pos(), QPoint(twipsToPixels(5640), twipsToPixels(390)));
    EXPECT_EQ(keys.search->pictureSet(), QStringLiteral("cmdSearchIMG"));
    EXPECT_EQ(keys.add->pos(), QPoint(twipsToPixels(6540), twipsToPixels(390)));
    EXPECT_EQ(keys.add->pictureSet(), QStringLiteral("cmdAddIMG"));
    EXPECT_EQ(keys.add->pictureIndex(), 0);
}

TEST_F(DeckControlsTest, IdleConsoleScreenshot) {
    buildSearchKeys(w);
    w.paintConsoleArtwork();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QImage shot = w.grab().toImage();
    // The whole console is 783 × 545 pixels.
    ASSERT_EQ(shot.size(), QSize(783, 545));
    // The gradient shows on the background, the title strip is near black.
    EXPECT_EQ(QColor(shot.pixel(1, 300)).red(), 26);
    EXPECT_EQ(QColor(shot.pixel(200, 10)), QColor(0x14, 0x14, 0x14));
    const QString path = test::picturePath(QStringLiteral("idle-console.png"));
    // The shot is saved under the pictures path for viewing, and the test fails if it cannot be
    // written.
    EXPECT_TRUE(shot.save(path)) << path.toStdString();
}
