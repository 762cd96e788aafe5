/*
 * Drives the EQ and jingle feature slide of ConsoleWindow, either step by step through
 * FeatureSlide::step or by letting it run on the event loop. A press on a feature selector sets
 * the current feature and emits featureShown at once. The slide then moves the two panels inside
 * the facilities panel until the chosen one rests at the corner. Presses during a slide are
 * ignored, and finish ends a slide in one go.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTimer>

#include "common/Mouse.h"
#include "common/TestEnv.h"
#include "controls/ImageButton.h"
#include "core/Units.h"
#include "shell/ConsoleWindow.h"

using namespace velmora;
namespace t = velmora::test;

namespace {
QRect tw(int l, int t, int w, int h) { return twipsRect(l, t, w, h); }
ImageButton* selector(ConsoleWindow& w, int i) { return w.featureSelector(i); }
}  // namespace

TEST(FeatureSlide, StepsByHandToTheJinglesAndBackWithThePanelsAtRest) {
    ConsoleWindow w;
    FeatureSlide& slide = w.featureSlide();
    QSignalSpy shown(&w, &ConsoleWindow::featureShown);
    // The feature switches and the signal fires at the press, before any panel has moved.
    t::press(selector(w, 1));
    EXPECT_EQ(w.currentFeature(), 1);
    EXPECT_EQ(shown.count(), 1);
    ASSERT_TRUE(slide.sliding());
    // At the press the EQ panel is nudged to 30, 30; each step then moves both panels down 40
    // twips.
    EXPECT_EQ(w.eqPanel()->geometry(), tw(30, 30, 11350, 1330));
    slide.step();
    EXPECT_EQ(w.eqPanel()->geometry(), tw(30, 70, 11350, 1330));
    EXPECT_EQ(w.jinglePanel()->geometry(), tw(0, -1290, 11350, 1330));
    int steps = 1;
    while (slide.sliding()) {
        slide.step();
        ++steps;
    }
    // The jingle panel travels 1330 twips: 33 steps of 40 leave it at -10, and the 34th step
    // brings it to rest at 0.
    EXPECT_EQ(steps, 34);
    EXPECT_EQ(w.jinglePanel()->geometry(), tw(0, 0, 11350, 1330));
    EXPECT_EQ(w.eqPanel()->geometry(), tw(30, 1361, 11350, 1330));
    EXPECT_EQ(selector(w, 1)->pictureSet(), QStringLiteral("imgJing"));
    EXPECT_EQ(selector(w, 1)->pictureIndex(), 2);
    EXPECT_EQ(selector(w, 0)->pictureIndex(), 0);

    t::press(selector(w, 0));
    // Going back, it is the jingle panel that is nudged to x 30, and it ends above the EQ panel
    // again at -1330.
    EXPECT_EQ(w.jinglePanel()->geometry(), tw(30, 30, 11350, 1330));
    while (slide.sliding()) slide.step();
    EXPECT_EQ(w.eqPanel()->geometry(), tw(0, 0, 11350, 1330));
    EXPECT_EQ(w.jinglePanel()->geometry(), tw(30, -1330, 11350, 1330));
    EXPECT_EQ(w.currentFeature(), 0);
}

TEST(FeatureSlide, APressOnTheShownPanelOrDuringASlideIsIgnored) {
    ConsoleWindow w;
    QSignalSpy shown(&w, &ConsoleWindow::featureShown);
    // Selector 0 is already shown, so this press starts no slide and emits nothing.
    t::press(selector(w, 0));
    EXPECT_FALSE(w.featureSlide().sliding());
    EXPECT_EQ(shown.count(), 0);
    t::press(selector(w, 1));
    w.featureSlide().step();
    // A press during a slide is ignored whatever the button: the target, the signal count and the
    // other selector's picture stay as they were.
    t::press(selector(w, 0), Qt::RightButton);
    EXPECT_EQ(w.currentFeature(), 1) << "the slide to the jingles runs on";
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(w.featureSlide().target(), 1);
    EXPECT_EQ(selector(w, 0)->pictureIndex(), 0);
    w.featureSlide().finish();
    EXPECT_EQ(w.jinglePanel()->geometry(), tw(0, 0, 11350, 1330));
}

TEST(FeatureSlide, ADeckClockKeepsTickingThroughTheSlide) {
    ConsoleWindow w;
    QTimer clock;  // a deck's 100 ms clock stand-in, at a faster pace
    clock.setInterval(5);
    int ticks = 0;
    QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
    clock.start();
    t::press(selector(w, 1));
    int ticksDuringSlide = 0;
    // sliding() adds 1 for each tick that lands mid-slide.
    QObject::connect(&clock, &QTimer::timeout, [&] { ticksDuringSlide += w.featureSlide().sliding(); });
    ASSERT_TRUE(t::waitUntil([&] { return !w.featureSlide().sliding(); }));
    EXPECT_GT(ticksDuringSlide, 0);
    EXPECT_TRUE(clock.isActive());
    EXPECT_EQ(w.jinglePanel()->geometry(), tw(0, 0, 11350, 1330));
    const int before = ticks;
    EXPECT_TRUE(t::waitUntil([&] { return ticks > before; }));
}

TEST(FeatureSlide, HoverOnTheOtherSelectorShowsItsHoverPictureUntilTheNextReset) {
    ConsoleWindow w;
    t::hover(selector(w, 0));
    EXPECT_EQ(selector(w, 0)->pictureIndex(), 2) << "the selected selector keeps its picture";
    t::hover(selector(w, 1));
    EXPECT_EQ(selector(w, 1)->pictureIndex(), 1);
    // On a fresh window this is the first ResetHighlights call, a resetting pass, so the hover
    // picture goes.
    w.ResetHighlights();
    EXPECT_EQ(selector(w, 1)->pictureIndex(), 0);
}
