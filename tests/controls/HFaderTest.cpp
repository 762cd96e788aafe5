#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "common/ErrorLog.h"
#include "common/TestEnv.h"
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

// Where the pointer must be for the knob to stand at `left` (fader units) when it
// was grabbed `grabX` knob units from its left edge.
QPointF pointerFor(const HFader& f, double left, double grabX = 5.0) {
    const QRectF k = f.knobRect();
    return QPointF((left - HFader::kScaleLeft) * f.width() / HFader::kScaleWidth + grabX * k.width() / 10.0,
                   k.top() + k.height() / 2);
}

// A drag in small steps from the knob's place to `left`, released there.
void dragTo(HFader& f, double left, int steps = 20) {
    const double from = f.knobLeft();
    press(f, pointerFor(f, from));
    for (int i = 1; i <= steps; ++i) moveTo(f, pointerFor(f, from + (left - from) * i / steps));
    release(f, pointerFor(f, left));
}

// The knob's place and its value agree from one end of the track to the other, on
// the default scale (Left + 5) and on a deck's pitch scale (-90 to +100 %, 0 in
// the middle): set from the program or dragged there, the same value, the same place.
TEST(HFader, TheKnobsPlaceAndItsValueAgreeOverTheWholeRange) {
    const struct {
        float lowest, highest;
        float value;
        double left;
    } cases[] = {
        {-90, 90, -90, -95.0}, {-90, 90, -42.5f, -47.5}, {-90, 90, 0, -5.0}, {-90, 90, 61, 56.0}, {-90, 90, 90, 85.0},
        {-90, 100, -90, -95.0}, {-90, 100, -61, -66.0}, {-90, 100, 0, -5.0}, {-90, 100, 50, 40.0},
        {-90, 100, 90, 76.0},   {-90, 100, 100, 85.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.lowest << ".." << c.highest << " at " << c.value);
        HFader f;
        f.setValueRange(c.lowest, c.highest);
        f.setCurrPitch(c.value);
        EXPECT_NEAR(f.knobLeft(), c.left, 1e-4);

        f.setCurrPitch(c.value > 0 ? -30 : 30);
        QSignalSpy changed(&f, &HFader::PitchChanged);
        dragTo(f, c.left);
        EXPECT_NEAR(f.knobLeft(), c.left, 1e-4);
        EXPECT_FLOAT_EQ(f.CurrPitch(), c.value);
        ASSERT_FALSE(changed.isEmpty());
        EXPECT_FLOAT_EQ(changed.last().at(0).toFloat(), c.value);
        EXPECT_NEAR(f.valueAtKnobLeft(f.knobLeft()), f.CurrPitch(), 1e-4);
    }
}

// One long move, as a quick hand makes it, to where the grabbed point stands with
// the knob at an end, or past it: the knob lands at the end and the end's value is
// raised, on the default scale and on the pitch scale.
TEST(HFader, AFastDragReachesTheEndValue) {
    const struct {
        float lowest, highest;
        float start;
        bool right;
        int overshoot;  // pixels past the end's place
        float end;
    } cases[] = {{-90, 90, 0, true, 0, 90},      {-90, 90, 0, false, 0, -90},   {-90, 100, 0, true, 0, 100},
                 {-90, 100, 0, false, 0, -90},   {-90, 100, -61, true, 0, 100}, {-90, 100, 90, false, 0, -90},
                 {-90, 100, 0, true, 300, 100}, {-90, 100, 0, false, 300, -90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.lowest << ".." << c.highest << " from " << c.start
                                          << (c.right ? " right" : " left") << " overshoot " << c.overshoot);
        QWidget window;
        auto* f = new HFader(&window);
        f->setValueRange(c.lowest, c.highest);
        f->setCurrPitch(c.start);
        window.show();
        QSignalSpy changed(f, &HFader::PitchChanged);
        const QPoint grab = f->knobRect().center().toPoint();
        const QPointF endPlace = pointerFor(*f, c.right ? 85.0 : -95.0, (grab.x() - f->knobRect().left()) * 10.0 /
                                                                           f->knobRect().width());
        const QPoint beyond(qRound(endPlace.x()) + (c.right ? c.overshoot : -c.overshoot), grab.y());
        QTest::mousePress(f, Qt::LeftButton, Qt::NoModifier, grab);
        QTest::mouseMove(f, beyond);
        QTest::mouseRelease(f, Qt::LeftButton, Qt::NoModifier, beyond);
        EXPECT_FLOAT_EQ(f->CurrPitch(), c.end);
        EXPECT_DOUBLE_EQ(f->knobLeft(), c.right ? 85.0 : -95.0);
        EXPECT_EQ(raisedValues(changed), QList<float>{c.end});
    }
}

// Pressing the knob and letting go, or nudging the pointer without moving the knob
// (within the grab point, or outwards against the end it stands at), leaves the
// value as the program set it, however it lies between the fader's steps.
TEST(HFader, APressThatDoesNotMoveTheKnobKeepsTheValue) {
    const struct {
        float value;
        double grabX;
        QList<double> moves;  // pointer places in knob units from the grab point's knob
    } cases[] = {
        {100.0f, 5.0, {5.0, 5.0}},  // at the top: a press and a move to the same place
        {100.0f, 5.0, {7.0, 9.0}},  // at the top, pushed outwards: pinned, and still 100
        {-90.0f, 2.0, {1.0}},       // at the bottom, pushed outwards
        {95.3f, 6.3, {6.3}},
        {3.456f, 4.0, {4.0}},       // a value a sync set, between the tenths
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.value);
        HFader f;
        f.setValueRange(-90, 100);
        f.setCurrPitch(c.value);
        const double left = f.knobLeft();
        QSignalSpy changed(&f, &HFader::PitchChanged);
        press(f, onKnob(f, c.grabX));
        for (double x : c.moves) moveTo(f, onKnob(f, x));
        release(f, onKnob(f, c.moves.last()));
        EXPECT_TRUE(changed.isEmpty());
        EXPECT_FLOAT_EQ(f.CurrPitch(), c.value);
        EXPECT_DOUBLE_EQ(f.knobLeft(), left);
    }
}

TEST(HFader, ARangeWithoutZeroInsideIsRefusedAndLogged) {
    TempHome home;
    HFader f;
    f.setCurrPitch(30);
    f.setValueRange(10, 90);
    EXPECT_EQ(f.lowestValue(), -90.0f);
    EXPECT_EQ(f.highestValue(), 90.0f);
    EXPECT_DOUBLE_EQ(f.knobLeft(), 25.0);
    EXPECT_EQ(logRecordsFor(QStringLiteral("setValueRange")), 1);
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

TEST(HFader, PushingPastAnEndPinsTheKnobThereAndEndsTheDrag) {
    const struct {
        float start;
        double steps[2];
        QList<float> raised;
        double finalLeft;
    } cases[] = {
        // Left 83 (value 88): a move one knob unit right is about 2 fader units, past the end.
        {88.0f, {5.3, 6.0}, {88.6f, 90.0f}, 85.0},
        {-88.0f, {4.7, 4.0}, {-88.6f, -90.0f}, -95.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        HFader f;
        f.setCurrPitch(c.start);
        QSignalSpy changed(&f, &HFader::PitchChanged);
        press(f, onKnob(f, 5.0));
        for (double x : c.steps) moveTo(f, onKnob(f, x));
        EXPECT_EQ(raisedValues(changed), c.raised);
        EXPECT_DOUBLE_EQ(f.knobLeft(), c.finalLeft);
        EXPECT_FLOAT_EQ(f.CurrPitch(), c.raised.last());
        EXPECT_FALSE(f.isDragging());
        // The drag is over until the next press.
        moveTo(f, onKnob(f, c.start > 0 ? 3.0 : 8.0));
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
