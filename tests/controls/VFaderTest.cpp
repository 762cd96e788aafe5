/*
 * Tests the vertical volume fader: a set volume reads back unchanged at several heights and across
 * resizes, out-of-range sets clamp, drags stop at either end, only a lone left button drags, and
 * the knob is painted where the volume puts it. Two helpers drive the tests. One turns knob units
 * into widget points. The other drags in three-pixel steps, checks that each VolumeChanged value
 * equals CurrVolume at that moment, and collects the volume carried by the release's MouseUp.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "common/ErrorLog.h"
#include "common/Mouse.h"
#include "common/Pictures.h"
#include "controls/VFader.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Knob units count from the knob's middle, with ten units across its height: 0 is the centre and
// -5 and +5 are its top and bottom edges; x is always 10 pixels.
QPointF onKnob(const VFader& f, double knobY) {
    const QRectF k = f.knobRect();
    return QPointF(10.0, k.top() + (knobY + 5.0) * k.height() / 10.0);
}

// Drags the knob with the left button from its middle to an absolute pixel row,
// in small steps like a real hand, checking at every change that the event carries
// what CurrVolume then reads.
QList<qint16> dragToRow(VFader& f, double targetRow, QList<qint16>* upValue = nullptr) {
    QList<qint16> raised;
    // The lambda captures the local list by reference, so the connection is cut before returning;
    // otherwise a later drag would write into a dead list.
    auto c = QObject::connect(&f, &VFader::VolumeChanged, &f, [&](qint16 v) {
        EXPECT_EQ(v, f.CurrVolume());
        raised << v;
    });
    QPointF pos = onKnob(f, 0.0);
    press(f, pos);
    // Each move goes three pixels towards the target, and the loop stops once the target row is
    // reached or just passed, so the last move may overshoot it by less than one step.
    const double step = targetRow > pos.y() ? 3.0 : -3.0;
    while ((step > 0 && pos.y() < targetRow) || (step < 0 && pos.y() > targetRow)) {
        pos.ry() += step;
        moveTo(f, pos);
    }
    // The spy is made just before the release so it sees only that release; the fifth MouseUp
    // argument is taken as the volume, and only when exactly one MouseUp came.
    QSignalSpy up(&f, &VFader::MouseUp);
    release(f, pos);
    if (upValue && up.size() == 1) *upValue << up.at(0).at(4).value<qint16>();
    QObject::disconnect(c);
    return raised;
}

}  // namespace

TEST(VFader, VolumeSetIsVolumeReadForEveryValueAndHeight) {
    // Every volume from 0 to 100 must read back at each height; then 150 and -20 must place the
    // knob as for 100 and 0, and no set may raise either signal.
    for (int heightPx : {249, 150, 400}) {
        VFader f;
        f.resize(f.width(), heightPx);
        QSignalSpy changed(&f, &VFader::VolumeChanged);
        QSignalSpy up(&f, &VFader::MouseUp);
        for (int v = 0; v <= 100; ++v) {
            f.setCurrVolume(qint16(v));
            ASSERT_EQ(f.CurrVolume(), v) << "height " << heightPx;
        }
        f.setCurrVolume(150);
        EXPECT_DOUBLE_EQ(f.knobTop(), f.topForVolume(100));
        f.setCurrVolume(-20);
        EXPECT_DOUBLE_EQ(f.knobTop(), f.topForVolume(0));
        EXPECT_TRUE(changed.isEmpty());
        EXPECT_TRUE(up.isEmpty());
    }
    VFader console;  // 3735 twips: the knob's top at -3.95 for 100 and 96.05 for 0
    console.setCurrVolume(100);
    EXPECT_NEAR(console.knobTop(), -3.95, 0.01);
    console.setCurrVolume(0);
    EXPECT_NEAR(console.knobTop(), 96.05, 0.01);
}

TEST(VFader, ResizeKeepsTheVolumeThatWasSet) {
    VFader f;
    f.setCurrVolume(75);
    f.resize(f.width(), 150);
    EXPECT_EQ(f.CurrVolume(), 75);
    f.resize(f.width(), 300);
    EXPECT_EQ(f.CurrVolume(), 75);
}

TEST(VFader, DraggedToTheBottomItStopsAtVolumeZeroAndReadsZero) {
    VFader f;
    f.setCurrVolume(20);
    QList<qint16> up;
    // The target lies 120 pixels below the widget, so the drag always passes the bottom end; the
    // raised volumes must never rise along the way.
    const QList<qint16> raised = dragToRow(f, f.height() + 120.0, &up);
    ASSERT_FALSE(raised.isEmpty());
    EXPECT_EQ(raised.last(), 0);
    EXPECT_EQ(f.CurrVolume(), 0);
    EXPECT_DOUBLE_EQ(f.knobTop(), f.topForVolume(0));
    EXPECT_EQ(up, QList<qint16>{0});
    for (int i = 1; i < raised.size(); ++i) EXPECT_LE(raised[i], raised[i - 1]);
}

TEST(VFader, DraggedToTheTopItStopsAtMinusFiveAndReadsHundred) {
    VFader f;
    f.setCurrVolume(80);
    QList<qint16> up;
    const QList<qint16> raised = dragToRow(f, -150.0, &up);
    ASSERT_FALSE(raised.isEmpty());
    EXPECT_EQ(raised.last(), 100);
    EXPECT_DOUBLE_EQ(f.knobTop(), -5.0);
    EXPECT_EQ(up, QList<qint16>{100});
    for (qint16 v : raised) EXPECT_TRUE(v >= 0 && v <= 100);
}

TEST(VFader, FirstQualifyingMoveReportsWithoutMovingAndOnlyLeftAloneDrags) {
    VFader f;
    f.setCurrVolume(75);
    const double top = f.knobTop();
    QSignalSpy changed(&f, &VFader::VolumeChanged);
    // Right, middle or two buttons: nothing, but the release still reports.
    for (auto held : {Qt::MouseButtons(Qt::RightButton), Qt::MouseButtons(Qt::MiddleButton),
                      Qt::MouseButtons(Qt::LeftButton | Qt::RightButton)}) {
        // The press is always the right button while the held buttons vary; the first MouseUp
        // argument is 2, the value of Qt::RightButton, and the volume stays 75.
        press(f, onKnob(f, 0.0), Qt::RightButton);
        moveTo(f, onKnob(f, 2.0), held);
        moveTo(f, onKnob(f, 4.0), held);
        QSignalSpy up(&f, &VFader::MouseUp);
        release(f, onKnob(f, 4.0), Qt::RightButton);
        ASSERT_EQ(up.size(), 1);
        EXPECT_EQ(up.at(0).at(0).value<qint16>(), 2);
        EXPECT_EQ(up.at(0).at(4).value<qint16>(), 75);
    }
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_DOUBLE_EQ(f.knobTop(), top);

    // The toggle starts false: the knob stays, but its position differs from the
    // kept one (0), so the volume is reported.
    press(f, onKnob(f, 0.0));
    moveTo(f, onKnob(f, 2.0));
    EXPECT_DOUBLE_EQ(f.knobTop(), top);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<qint16>(), 75);
    // Same whole knob unit: ignored, so the next distinct move is the one that moves.
    moveTo(f, onKnob(f, 2.3));
    moveTo(f, onKnob(f, 3.0));
    // The move to 2.3 falls in the same whole knob unit as 2 and is skipped, so the move to 3 is
    // the one that shifts the knob; the last reported volume must then equal CurrVolume.
    EXPECT_DOUBLE_EQ(f.knobTop(), double(std::nearbyint(top)) + 3.0);
    EXPECT_EQ(f.CurrVolume(), changed.last().at(0).value<qint16>());
}

TEST(VFader, KnobIsDrawnWhereTheVolumePutsIt) {
    VFader f;
    // The knob's centre line lies 16 pixels below its rounded top; after setting 0 only the bottom
    // knob is painted, so the row it had at 100 must not be white at x 13.
    const auto centreLineRow = [&f] { return int(std::round(f.knobRect().top())) + 16; };
    f.setCurrVolume(100);
    const int topRow = centreLineRow();
    f.setCurrVolume(0);
    const int bottomRow = centreLineRow();
    const QImage img = shot(f);
    EXPECT_EQ(rgbAt(img, 13, bottomRow), rgb(255, 255, 255));
    EXPECT_NE(rgbAt(img, 13, topRow), rgb(255, 255, 255));
    EXPECT_LT(topRow, 30);
    EXPECT_GT(bottomRow, 200);
}
