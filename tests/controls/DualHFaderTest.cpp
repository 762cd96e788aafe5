/*
 * Tests the two-knob DualHFader cross-fader through its knob geometry, levels and mouse handling,
 * with pointer positions given in knob units across and twips down. The cases bear out one rule: a
 * knob's left edge is its position minus 5, knob 1's level equals its position, and knob 0's level
 * is 100 minus it. The mark tint runs from red at level 0 to green at 100. VolumeChanged is
 * recorded as (index, level) pairs so that drags, linking, end pinning, Nudge and rejected indexes
 * can be compared exactly.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "common/ErrorLog.h"
#include "common/Mouse.h"
#include "common/Pictures.h"
#include "controls/DualHFader.h"
#include "core/Units.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// A pointer position on knob `index`: x in knob units, y in twips from its top.
QPointF onKnob(const DualHFader& f, int index, double knobX, double knobYTwips) {
    const QRectF k = f.knobRect(index);
    // Each knob unit is a tenth of the knob's width, so 5.0 is its middle. Twips are divided by
    // 15, so 315 twips is 21 pixels below the knob's top.
    return QPointF(k.left() + knobX * k.width() / 10.0, k.top() + knobYTwips / 15.0);
}

using Raised = QList<QPair<int, int>>;
Raised raised(const QSignalSpy& spy) {
    Raised out;
    // Converting each signal's qint16 index and level to int pairs lets a whole sequence be
    // compared with one Raised literal.
    for (const auto& a : spy) out << qMakePair(int(a.at(0).value<qint16>()), int(a.at(1).value<qint16>()));
    return out;
}

QRgb markPixel(DualHFader& f, int index) {
    const QImage img = shot(f);
    const QRectF k = f.knobRect(index);
    return rgbAt(img, int(std::round(k.left())) + 15, int(k.top()) + 12);
}

}  // namespace

TEST(DualHFader, SettingALevelPlacesTheKnobAndTintsItsMarkSilently) {
    // Level 50 on knob 0 gives position 50 and left 45, while level 0 on knob 1 gives left -5. The
    // tint is red 255*(100-level)/100 and green 255*level/100, so 50 gives (128, 128, 0) and 150
    // gives pure green.
    const struct {
        qint16 index, level;
        double left;
        QRgb mark;
    } cases[] = {
        {0, 100, -5.0, rgb(0, 255, 0)},   {1, 0, -5.0, rgb(255, 0, 0)},
        {0, 50, 45.0, rgb(128, 128, 0)},  {1, 100, 95.0, rgb(0, 255, 0)},
        {1, 150, 145.0, rgb(0, 255, 0)},  // components past 255 or below 0 are clamped
        {0, -30, 125.0, rgb(255, 0, 0)},
    };
    for (const auto& c : cases) {
        DualHFader f;
        QSignalSpy changed(&f, &DualHFader::VolumeChanged);
        f.setCurrVolume(c.index, c.level);
        EXPECT_DOUBLE_EQ(f.knobLeft(c.index), c.left) << c.index << " " << c.level;
        EXPECT_EQ(f.CurrVolume(c.index), c.level);
        ASSERT_TRUE(f.markColor(c.index).has_value());
        EXPECT_EQ(f.markColor(c.index)->rgb() & 0xFFFFFF, c.mark) << c.index << " " << c.level;
        EXPECT_TRUE(changed.isEmpty());
        // Only knobs with a left in -5..95 are sampled on screen; the others are checked through
        // markColor alone.
        if (c.left >= -5.0 && c.left <= 95.0) {
            EXPECT_EQ(markPixel(f, c.index), c.mark);
        }
    }
}

TEST(DualHFader, InnerQuarterLinksBothKnobsAndSetsTheFourWayPointer) {
    const struct {
        int index;
        double yTwips;
        bool linked;
    } cases[] = {// whole pixels, as a mouse gives them: 15 twips each
                 {0, 315, true}, {0, 300, false}, {1, 90, true}, {1, 105, false}};
    for (const auto& c : cases) {
        DualHFader f;
        f.setCurrVolume(0, 70);
        f.setCurrVolume(1, 70);
        moveTo(f, onKnob(f, c.index, 5.0, c.yTwips), Qt::NoButton);
        EXPECT_EQ(f.cursor().shape(), c.linked ? Qt::SizeAllCursor : Qt::SizeHorCursor) << c.index << c.yTwips;
        press(f, onKnob(f, c.index, 5.0, c.yTwips));
        EXPECT_EQ(f.isDragging(c.index), true);
        EXPECT_EQ(f.isDragging(1 - c.index), c.linked) << c.index << " " << c.yTwips;
        release(f, onKnob(f, c.index, 5.0, c.yTwips));
        EXPECT_FALSE(f.isDragging(0) || f.isDragging(1));
    }
}

TEST(DualHFader, LinkedDragRaisesBothKnobsAndDeckTwoFollowsItsKnob) {
    DualHFader f;
    f.setCurrVolume(0, 52);  // Left 43
    f.setCurrVolume(1, 48);  // Left 43
    QSignalSpy changed(&f, &DualHFader::VolumeChanged);
    press(f, onKnob(f, 0, 5.0, 350));
    moveTo(f, onKnob(f, 0, 6.0, 350));  // both knobs move one unit: position 50, both levels 50
    EXPECT_EQ(raised(changed), (Raised{{0, 50}, {1, 50}}));
    EXPECT_EQ(f.CurrVolume(0), 50);
    EXPECT_EQ(f.CurrVolume(1), 50);
    // Further steps: every knob's stored level is the one its position gives.
    for (double x : {8.0, 9.0, 3.0, 2.0, 7.0}) {
        moveTo(f, onKnob(f, 0, x, 350));
        // Knob 0 reads its level as 100 minus its position and knob 1 reads its position directly.
        EXPECT_EQ(f.CurrVolume(0), 100 - f.knobPosition(0));
        EXPECT_EQ(f.CurrVolume(1), f.knobPosition(1));
    }
    EXPECT_DOUBLE_EQ(f.knobLeft(0), f.knobLeft(1));
}

TEST(DualHFader, PushingAKnobAgainstAnEndPinsItRaisesTheEndLevelAndEndsItsDrag) {
    const struct {
        int index;
        qint16 level;
        double pressY, moveX;
        double pinnedLeft;
        int endLevel;
    } cases[] = {
        {1, 100, 200, 6.0, 95.0, 100},  // knob 1 at the right end
        {0, 0, 200, 6.0, 95.0, 0},      // knob 0 at the right end
        {0, 100, 100, -1.0, -5.0, 100}, // knob 0 at the left end
        {1, 0, 300, -1.0, -5.0, 0},
    };
    // Each case starts at an end and pushes one unit past it. The test expects one raised pair
    // with the end level, a left pinned at -5 or 95, and the drag ended.
    for (const auto& c : cases) {
        DualHFader f;
        f.setCurrVolume(qint16(c.index), c.level);
        QSignalSpy changed(&f, &DualHFader::VolumeChanged);
        press(f, onKnob(f, c.index, 5.0, c.pressY));
        moveTo(f, onKnob(f, c.index, c.moveX, c.pressY));
        EXPECT_EQ(raised(changed), (Raised{{c.index, c.endLevel}})) << c.index << " " << c.level;
        EXPECT_DOUBLE_EQ(f.knobLeft(c.index), c.pinnedLeft);
        EXPECT_EQ(f.CurrVolume(qint16(c.index)), c.endLevel);
        EXPECT_FALSE(f.isDragging(c.index));
    }
}

// A quick drag at the console's size: the knob outruns the pointer, so the
// pointer's x on the knob falls while the knob passes the end. The knob is
// pinned at the end it passes, ends its drag, and stays inside the control,
// where the next press still grabs it.
TEST(DualHFader, QuickDragPastAnEndPinsTheKnobWhereItCanBeGrabbedAgain) {
    const struct {
        int index;
        double direction;
        double pinnedLeft;
        int endLevel;
    } cases[] = {{0, 1, 95.0, 0}, {1, 1, 95.0, 100}, {0, -1, -5.0, 100}, {1, -1, -5.0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "knob " << c.index << " direction " << c.direction);
        DualHFader f;
        // Uses the console's size in twips. The pointer moves 27 pixels, then 60, 60, 20 and 20
        // further.
        f.setGeometry(twipsRect(0, 0, 4815, 900));
        f.setCurrVolume(qint16(c.index), 50);
        const QPointF start = onKnob(f, c.index, 5.0, 200);
        press(f, start);
        for (double dx : {27.0, 87.0, 147.0, 167.0, 187.0}) moveTo(f, start + QPointF(c.direction * dx, 0));
        release(f, start + QPointF(c.direction * 187.0, 0));
        EXPECT_DOUBLE_EQ(f.knobLeft(c.index), c.pinnedLeft);
        EXPECT_EQ(f.CurrVolume(qint16(c.index)), c.endLevel);
        EXPECT_FALSE(f.isDragging(c.index));
        const QRectF knob = f.knobRect(c.index);
        EXPECT_TRUE(QRectF(f.rect()).contains(knob.center())) << "the knob can be grabbed again";
        // And it is: a press on it and a move drag it back inside.
        const QPointF on = onKnob(f, c.index, 5.0, 200);
        press(f, on);
        // Moving 30 pixels back changes the level, so the pinned knob really was grabbed.
        moveTo(f, on - QPointF(c.direction * 30.0, 0));
        EXPECT_NE(f.CurrVolume(qint16(c.index)), c.endLevel);
        release(f, on - QPointF(c.direction * 30.0, 0));
    }
}

TEST(DualHFader, RightButtonDragsLikeTheLeftAndMovesWithoutAButtonOnlySetThePointer) {
    DualHFader f;
    f.setCurrVolume(1, 50);  // Left 45
    QSignalSpy changed(&f, &DualHFader::VolumeChanged);
    // A buttonless move only sets the pointer and the remembered x; the knob stays at left 45.
    moveTo(f, onKnob(f, 1, 3.0, 200), Qt::NoButton);  // kept as the last x
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_DOUBLE_EQ(f.knobLeft(1), 45.0);
    press(f, onKnob(f, 1, 5.0, 200), Qt::RightButton);
    moveTo(f, onKnob(f, 1, 7.0, 200), Qt::RightButton);
    EXPECT_DOUBLE_EQ(f.knobLeft(1), 47.0);
    EXPECT_EQ(raised(changed), (Raised{{1, f.knobPosition(1)}}));
}

TEST(DualHFader, NudgeOvershootsOneUnitThenPinsAndAlwaysRaises) {
    {
        DualHFader f;
        f.setCurrVolume(1, 99);  // Left 94
        QSignalSpy changed(&f, &DualHFader::VolumeChanged);
        // From left 94 the right nudges go to 95 and then 96, one past the end. The third nudge
        // pins the knob back to 95 and returns true, and the cycle repeats. All five nudges raise
        // level 100.
        const bool expected[] = {false, false, true, false, true};
        const double lefts[] = {95, 96, 95, 96, 95};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(f.Nudge(1, true), expected[i]) << i;
            EXPECT_DOUBLE_EQ(f.knobLeft(1), lefts[i]) << i;
        }
        ASSERT_EQ(changed.size(), 5);
        for (const auto& a : changed) EXPECT_EQ(a.at(1).value<qint16>(), 100);
        EXPECT_EQ(f.CurrVolume(1), 100);
    }
    {
        DualHFader f;
        f.setCurrVolume(0, 99);  // Left -4
        const bool expected[] = {false, false, true, false, true};
        // Going left, knob 0 overshoots to -6, is pinned at -5.5 with true returned, then swings
        // between -6.5 and -5.5.
        const double lefts[] = {-5, -6, -5.5, -6.5, -5.5};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(f.Nudge(0, false), expected[i]) << i;
            EXPECT_DOUBLE_EQ(f.knobLeft(0), lefts[i]) << i;
        }
        EXPECT_EQ(f.CurrVolume(0), 100);
    }
}

TEST(DualHFader, BadKnobIndexIsLoggedAndChangesNothing) {
    TempHome home;
    DualHFader f;
    f.setCurrVolume(0, 40);
    QSignalSpy changed(&f, &DualHFader::VolumeChanged);
    // Makes four bad-index calls, which the final count expects as four "Subscript out of range"
    // lines, while the out-parameter and knob 0's level stay unchanged.
    EXPECT_EQ(f.CurrVolume(2), 0);
    EXPECT_FALSE(f.Nudge(-1, true));
    f.setCurrVolume(5, 10);
    qint16 vol = 30;
    f.DrawDiode(3, vol);
    EXPECT_EQ(vol, 30);
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(f.CurrVolume(0), 40);
    const QString log = errorLog();
    for (const char* proc : {"CurrVolume", "Nudge", "DrawDiode"}) {
        EXPECT_TRUE(log.contains(QStringLiteral("DualHFader")));
        EXPECT_TRUE(log.contains(QString::fromLatin1(proc))) << proc;
    }
    EXPECT_EQ(log.count(QStringLiteral("Subscript out of range")), 4);
}

TEST(DualHFader, DrawDiodeTurnsKnobZerosPositionIntoItsLevel) {
    DualHFader f;
    qint16 pos = 20;
    // Converts in place: knob 0's position 20 becomes level 80, tinted (51, 204, 0), while knob
    // 1's 20 stays 20, tinted (204, 51, 0).
    f.DrawDiode(0, pos);
    EXPECT_EQ(pos, 80);
    EXPECT_EQ(f.markColor(0)->rgb() & 0xFFFFFF, rgb(51, 204, 0));
    pos = 20;
    f.DrawDiode(1, pos);
    EXPECT_EQ(pos, 20);
    EXPECT_EQ(f.markColor(1)->rgb() & 0xFFFFFF, rgb(204, 51, 0));
}

TEST(DualHFader, RefreshTimerRunsOnceAfterCreationAndWhenEnabled) {
    DualHFader f;
    EXPECT_TRUE(f.refreshTimerActive());
    ASSERT_TRUE(test::waitUntil([&] { return !f.refreshTimerActive(); }));
    // Each run of the timer stops on its own, and waitUntil waits for that.
    f.setEnableRefreshTimer(false);  // the value is not consulted
    EXPECT_TRUE(f.refreshTimerActive());
    ASSERT_TRUE(test::waitUntil([&] { return !f.refreshTimerActive(); }));
}
