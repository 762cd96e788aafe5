#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QSignalSpy>

#include "common/ErrorLog.h"
#include "common/Mouse.h"
#include "common/Pictures.h"
#include "controls/HFader.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// A pointer position given in knob units, relative to where the knob stands now,
// as a real mouse would be found by the knob after it has moved.
QPointF onKnob(const HFader& f, double knobX, double knobY = 5.0) {
    const QRectF k = f.knobRect();
    return QPointF(k.left() + knobX * k.width() / 10.0, k.top() + knobY * k.height() / 10.0);
}

QList<float> raisedValues(const QSignalSpy& spy) {
    QList<float> out;
    for (const auto& args : spy) out << args.at(0).toFloat();
    return out;
}

}  // namespace

TEST(HFader, KnobFollowsOnEverySecondQualifyingStepAndRaisesOnlyChanges) {
    HFader f;
    f.setCurrPitch(0);
    QSignalSpy changed(&f, &HFader::PitchChanged);
    press(f, onKnob(f, 5.0));  // grab point 5
    moveTo(f, onKnob(f, 7.0));   // toggle false: the knob stays, value 0 is not new
    EXPECT_DOUBLE_EQ(f.knobLeft(), -5.0);
    EXPECT_TRUE(changed.isEmpty());
    moveTo(f, onKnob(f, 8.0));  // toggle true: Left = -5 + 8 - 5
    EXPECT_DOUBLE_EQ(f.knobLeft(), -2.0);
    moveTo(f, onKnob(f, 6.0));  // toggle false again: stays, value 3 already raised
    EXPECT_DOUBLE_EQ(f.knobLeft(), -2.0);
    moveTo(f, onKnob(f, 4.0));  // moves back by one unit
    EXPECT_DOUBLE_EQ(f.knobLeft(), -3.0);
    EXPECT_EQ(raisedValues(changed), (QList<float>{3.0f, 2.0f}));
    EXPECT_FLOAT_EQ(f.CurrPitch(), 2.0f);
    release(f, onKnob(f, 4.0));
    EXPECT_FALSE(f.isDragging());
}

TEST(HFader, MoveWithinATenthOfAUnitChangesNothing) {
    HFader f;
    f.setCurrPitch(0);
    press(f, onKnob(f, 5.0));
    moveTo(f, onKnob(f, 7.0));   // counts: toggle becomes true
    moveTo(f, onKnob(f, 7.04));  // same X to one decimal: ignored, toggle stays true
    moveTo(f, onKnob(f, 8.0));   // so this step moves the knob
    EXPECT_DOUBLE_EQ(f.knobLeft(), -2.0);
}

TEST(HFader, OnlyTheLeftButtonAloneDragsButEveryMoveIsReported) {
    const struct {
        Qt::MouseButton press;
        Qt::MouseButtons held;
        qint16 mask;
    } cases[] = {
        {Qt::RightButton, Qt::RightButton, 2},
        {Qt::MiddleButton, Qt::MiddleButton, 4},
        {Qt::LeftButton, Qt::LeftButton | Qt::RightButton, 3},
    };
    for (const auto& c : cases) {
        HFader f;
        f.setCurrPitch(10);
        QSignalSpy changed(&f, &HFader::PitchChanged);
        QSignalSpy moves(&f, &HFader::MouseMove);
        press(f, onKnob(f, 5.0), c.press);
        for (double x : {7.0, 9.0, 3.0, 8.0}) moveTo(f, onKnob(f, x, 2.0), c.held);
        EXPECT_DOUBLE_EQ(f.knobLeft(), 5.0) << c.mask;
        EXPECT_TRUE(changed.isEmpty()) << c.mask;
        ASSERT_EQ(moves.size(), 4) << c.mask;
        EXPECT_EQ(moves.at(0).at(0).value<qint16>(), c.mask);
        EXPECT_NEAR(moves.at(0).at(2).toFloat(), 7.0f, 1e-4);
        EXPECT_NEAR(moves.at(0).at(3).toFloat(), 2.0f, 1e-4);
    }
}

TEST(HFader, EndStopsClampTheValueThenPinTheKnobAndEndTheDrag) {
    const struct {
        float start;
        double steps[3];
        QList<float> raised;
        double finalLeft;
    } cases[] = {
        // Left 84: the first step only reports 89; +3 gives 92, reported as 90; the
        // next outward move pins the knob at 85.
        {89.0f, {6.0, 8.0, 9.0}, {89.0f, 90.0f}, 85.0},
        {-89.0f, {4.0, 2.0, 1.0}, {-89.0f, -90.0f}, -95.0},
    };
    for (const auto& c : cases) {
        HFader f;
        f.setCurrPitch(c.start);
        QSignalSpy changed(&f, &HFader::PitchChanged);
        press(f, onKnob(f, 5.0));
        for (double x : c.steps) moveTo(f, onKnob(f, x));
        EXPECT_EQ(raisedValues(changed), c.raised) << c.start;
        EXPECT_DOUBLE_EQ(f.knobLeft(), c.finalLeft) << c.start;
        EXPECT_FLOAT_EQ(f.CurrPitch(), c.raised.last());
        EXPECT_FALSE(f.isDragging());
        // The drag is over until the next press.
        moveTo(f, onKnob(f, c.steps[2] > 5 ? 3.0 : 8.0));
        EXPECT_DOUBLE_EQ(f.knobLeft(), c.finalLeft);
    }
}

TEST(HFader, OwnerMayPlaceTheKnobFromItsHandlerAndTheDragGoesOnFromThere) {
    HFader f;
    f.setCurrPitch(40);
    // The master fader's handler holds the knob at 49 or below.
    QObject::connect(&f, &HFader::PitchChanged, &f, [&f](float v) {
        if (v > 49) f.setCurrPitch(49);
    });
    press(f, onKnob(f, 5.0));
    for (int i = 0; i < 12; ++i) moveTo(f, onKnob(f, i % 2 ? 9.0 : 8.0));
    EXPECT_LE(f.knobLeft(), 44.0);
    EXPECT_LE(f.CurrPitch(), 49.0f);
    EXPECT_GT(f.CurrPitch(), 40.0f);
}

TEST(HFader, SetterIsUnclampedSilentAndRedrawsTheMarkOnlyWhenHighlighted) {
    HFader f;
    QSignalSpy changed(&f, &HFader::PitchChanged);
    // The value is kept as set; the knob stays on its track, at the end stop.
    const struct {
        float value;
        double knobLeft;
    } cases[] = {{120, 85.0}, {100, 85.0}, {90, 85.0}, {-90, -95.0}, {-100, -95.0}, {12.5f, 7.5}};
    for (const auto& c : cases) {
        f.setCurrPitch(c.value);
        EXPECT_DOUBLE_EQ(f.knobLeft(), c.knobLeft) << c.value;
        EXPECT_FLOAT_EQ(f.CurrPitch(), c.value);
    }
    EXPECT_TRUE(changed.isEmpty());

    f.setCurrPitch(0);
    const auto markPixel = [&f] {
        const QImage img = shot(f);
        return rgbAt(img, int(std::round(f.knobRect().left())) + 15, 8);
    };
    const QRgb bare = markPixel();
    f.Highlight(true);
    EXPECT_EQ(markPixel(), rgb(255, 0, 0));
    f.setCurrPitch(10);  // cleared, then painted red again
    EXPECT_EQ(markPixel(), rgb(255, 0, 0));
    f.Highlight(false);
    EXPECT_EQ(markPixel(), rgb(211, 211, 211));
    f.setCurrPitch(0);  // cleared and not painted while highlight is off
    EXPECT_FALSE(f.markColor().has_value());
    EXPECT_EQ(markPixel(), bare);
}

TEST(HFader, MovesBesideTheKnobReachTheAreaAroundTheFader) {
    struct Area : QWidget {
        int moves = 0;
        void mouseMoveEvent(QMouseEvent*) override { ++moves; }
    } area;
    area.setMouseTracking(true);
    auto* f = new HFader(&area);
    f->setCurrPitch(0);
    moveTo(f, QPointF(5, 5), Qt::NoButton);
    EXPECT_EQ(area.moves, 1);
    moveTo(f, onKnob(*f, 5.0), Qt::NoButton);
    EXPECT_EQ(area.moves, 1) << "a move over the knob is the fader's own";
}

TEST(HFader, MovesBesideTheKnobAreNotTheFadersAndAPressBesideItDoesNotDrag) {
    HFader f;
    f.setCurrPitch(0);
    QSignalSpy moves(&f, &HFader::MouseMove);
    QSignalSpy changed(&f, &HFader::PitchChanged);
    moveTo(f, QPointF(5, 5), Qt::NoButton);
    EXPECT_TRUE(moves.isEmpty());
    press(f, QPointF(5, 5));
    moveTo(f, onKnob(f, 7.0));
    moveTo(f, onKnob(f, 9.0));
    EXPECT_TRUE(moves.isEmpty());
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_DOUBLE_EQ(f.knobLeft(), -5.0);
}
