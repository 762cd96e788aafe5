#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cmath>

#include "common/ErrorLog.h"
#include "common/Mouse.h"
#include "common/Pictures.h"
#include "controls/VEQFader.h"

using namespace velmora;
using namespace velmora::test;

namespace {

constexpr double kKnobUnitPixels = 34.5 / 15.0;  // the knob's y unit, in pixels

// The widget point at knob-unit y `knobY` on the knob as it stands now.
QPointF onKnob(const VEQFader& f, double knobY) {
    const QRectF k = f.knobRect();
    return QPointF(k.center().x(), k.top() + knobY * kKnobUnitPixels);
}

// The colour of the knob's mark as drawn (the middle stroke, in the knob's slot).
QColor drawnMark(VEQFader& f) {
    const QImage img = shot(f);
    const QRectF k = f.knobRect();
    return img.pixelColor(int(std::floor(k.left())) + 5, int(std::floor(k.top())) + 11);
}

}  // namespace

TEST(VEQFader, SettingTheGainClampsPlacesAndTintsWithoutEvents) {
    VEQFader f;
    QSignalSpy changed(&f, &VEQFader::EQBandChanged);
    EXPECT_TRUE(sameColour(drawnMark(f), QColor(18, 18, 20), 2));  // no mark before the first set
    struct Case {
        qint16 set, gain;
        double position;
        QColor mark;
    };
    const Case cases[] = {{150, 100, 204, QColor(0, 255, 0)},     {-150, -100, 4, QColor(255, 10, 10)},
                          {0, 0, 104, QColor(255, 255, 255)},     {50, 50, 154, QColor(128, 255, 128)},
                          {-54, -54, 50, QColor(255, 128, 128)},  {-2, -2, 102, QColor(255, 255, 255)},
                          {32767, 100, 204, QColor(0, 255, 0)},   {-32768, -100, 4, QColor(255, 10, 10)}};
    for (const Case& c : cases) {
        f.setCurrGain(c.set);
        EXPECT_EQ(f.CurrGain(), c.gain) << c.set;
        EXPECT_DOUBLE_EQ(f.KnobPosition(), c.position) << c.set;
        ASSERT_TRUE(f.MarkColour().has_value());
        EXPECT_EQ(*f.MarkColour(), c.mark) << c.set;
        EXPECT_TRUE(sameColour(drawnMark(f), c.mark, 0)) << c.set << " drawn " << rgbText(drawnMark(f)).toStdString();
    }
    EXPECT_EQ(changed.count(), 0);
}

TEST(VEQFader, TintRunsFromRedThroughWhiteToGreen) {
    struct Case {
        double position;
        QColor tint;
    };
    // Between 100 and 104 the green-side formula exceeds 255: held at 255, white, never black.
    const Case cases[] = {{0, QColor(255, 0, 0)},       {50, QColor(255, 128, 128)},  {99.4, QColor(255, 252, 252)},
                          {100, QColor(255, 255, 255)}, {101, QColor(255, 255, 255)}, {104, QColor(255, 255, 255)},
                          {154, QColor(128, 255, 128)}, {204, QColor(0, 255, 0)}};
    for (const Case& c : cases) EXPECT_EQ(VEQFader::diodeColourFor(c.position), c.tint) << c.position;
}

TEST(VEQFader, DragStopsAtTheEndsWithoutEventsAndReleaseReportsTheEnd) {
    struct Case {
        double pixelsUp;
        double endPosition;
        qint16 gain;
    };
    const Case cases[] = {{400, 204, 100}, {-400, 0, -100}};
    for (const Case& c : cases) {
        VEQFader f;
        f.RaiseEventOnScroll(true);
        f.setCurrGain(30);
        const QColor tintBefore = *f.MarkColour();
        QSignalSpy changed(&f, &VEQFader::EQBandChanged);
        const QPointF grab = onKnob(f, 5);
        press(f, grab);
        moveTo(f, grab - QPointF(0, c.pixelsUp));
        EXPECT_DOUBLE_EQ(f.KnobPosition(), c.endPosition);
        EXPECT_EQ(changed.count(), 0);             // the move that hits an end raises nothing
        EXPECT_EQ(*f.MarkColour(), tintBefore);    // and leaves the tint
        EXPECT_EQ(f.CurrGain(), 30);
        release(f, grab - QPointF(0, c.pixelsUp));
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(f.CurrGain(), c.gain);
    }
}

TEST(VEQFader, ScrollEventsDecideWhetherMovesRaise) {
    for (bool scroll : {false, true}) {
        VEQFader f;
        f.RaiseEventOnScroll(scroll);
        std::vector<qint16> seen;
        QObject::connect(&f, &VEQFader::EQBandChanged, [&] { seen.push_back(f.CurrGain()); });
        press(f, onKnob(f, 5));
        moveTo(f, onKnob(f, 3));  // two knob units up: the knob follows by two control units
        EXPECT_DOUBLE_EQ(f.KnobPosition(), 106);
        moveTo(f, onKnob(f, 2));
        EXPECT_DOUBLE_EQ(f.KnobPosition(), 109);
        moveTo(f, onKnob(f, 2) + QPointF(3, 0));  // a purely sideways move
        EXPECT_DOUBLE_EQ(f.KnobPosition(), 109);
        release(f, onKnob(f, 2));
        if (scroll)
            EXPECT_EQ(seen, (std::vector<qint16>{2, 5, 5, 5}));
        else
            EXPECT_EQ(seen, (std::vector<qint16>{5}));
        EXPECT_EQ(*f.MarkColour(), VEQFader::diodeColourFor(109));
    }
}

TEST(VEQFader, OnlyTheLeftButtonAloneDrags) {
    VEQFader f;
    f.RaiseEventOnScroll(true);
    f.setCurrGain(-20);
    QSignalSpy changed(&f, &VEQFader::EQBandChanged);
    // The right button: no move, but its release reports the unchanged gain.
    press(f, onKnob(f, 5), Qt::RightButton);
    moveTo(f, onKnob(f, 1), Qt::RightButton);
    release(f, onKnob(f, 1), Qt::RightButton);
    EXPECT_DOUBLE_EQ(f.KnobPosition(), 84);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(f.CurrGain(), -20);
    // Left and right together: moves are not taken and raise nothing.
    press(f, onKnob(f, 5));
    press(f, onKnob(f, 5), Qt::RightButton, Qt::LeftButton);
    moveTo(f, onKnob(f, 1), Qt::LeftButton | Qt::RightButton);
    EXPECT_DOUBLE_EQ(f.KnobPosition(), 84);
    EXPECT_EQ(changed.count(), 1);
    release(f, onKnob(f, 1), Qt::RightButton, Qt::LeftButton);
    release(f, onKnob(f, 1));
    EXPECT_EQ(changed.count(), 3);  // one per released button
    // A press beside the knob is nobody's: no drag, no event.
    press(f, QPointF(f.knobRect().center().x(), 2));
    moveTo(f, QPointF(f.knobRect().center().x(), 40));
    release(f, QPointF(f.knobRect().center().x(), 40));
    EXPECT_EQ(changed.count(), 3);
    EXPECT_DOUBLE_EQ(f.KnobPosition(), 84);
}

TEST(VEQFader, MoveToTheLastTakenKnobHeightIsIgnored) {
    VEQFader f;
    press(f, onKnob(f, 5));
    moveTo(f, onKnob(f, 4));
    ASSERT_DOUBLE_EQ(f.KnobPosition(), 105);
    // The knob moved, so the same knob height now lies elsewhere on screen; it is still not taken.
    moveTo(f, onKnob(f, 4.001));
    EXPECT_DOUBLE_EQ(f.KnobPosition(), 105);
    moveTo(f, onKnob(f, 3));
    EXPECT_DOUBLE_EQ(f.KnobPosition(), 107);
    release(f, onKnob(f, 3));
    EXPECT_EQ(f.CurrGain(), 3);
}

TEST(VEQFader, ResizeKeepsTheGainThatWasSet) {
    VEQFader f;
    f.setCurrGain(50);
    f.show();  // the first show delivers the late resize
    f.resize(20, 120);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(f.KnobPosition(), 154);
    EXPECT_EQ(f.CurrGain(), 50);
    // A click without a move reports the gain the knob shows.
    QSignalSpy changed(&f, &VEQFader::EQBandChanged);
    press(f, onKnob(f, 5));
    release(f, onKnob(f, 5));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(f.CurrGain(), 50);
    EXPECT_TRUE(sameColour(drawnMark(f), QColor(128, 255, 128), 0));
}

TEST(VEQFader, MovesOverTheKnobWithoutAButtonSetTheLastTakenHeight) {
    VEQFader f;
    QSignalSpy changed(&f, &VEQFader::EQBandChanged);
    f.RaiseEventOnScroll(true);
    // Hovering over the knob at knob height 4 takes that height as the last one...
    moveTo(f, onKnob(f, 4), Qt::NoButton);
    press(f, onKnob(f, 5));
    moveTo(f, onKnob(f, 4));
    EXPECT_DOUBLE_EQ(f.KnobPosition(), 104);  // ...so a drag to the same height moves nothing
    EXPECT_EQ(changed.count(), 1);            // (the scroll event still comes)
    moveTo(f, onKnob(f, 3));
    EXPECT_DOUBLE_EQ(f.KnobPosition(), 106);
    release(f, onKnob(f, 3));
    EXPECT_EQ(f.CurrGain(), 2);

    // A hover beside the knob is not the knob's: the last height stays.
    VEQFader g;
    moveTo(g, QPointF(g.knobRect().right() + 3, g.knobRect().top() + 4 * kKnobUnitPixels), Qt::NoButton);
    press(g, onKnob(g, 5));
    moveTo(g, onKnob(g, 4));
    EXPECT_DOUBLE_EQ(g.KnobPosition(), 105);
    release(g, onKnob(g, 4));
}
