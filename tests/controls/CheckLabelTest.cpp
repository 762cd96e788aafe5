/*
 * Tests the CheckLabel check box through its public calls and through screenshots of it: the tick
 * is found by counting strongly red pixels inside tickRect, and the box colour by one pixel near
 * its corner. Mouse clicks are compared with setSelected, because only clicks raise SelectChange.
 * The tests also check the signal's arguments and what is painted while it fires, the Processed
 * colouring, handle conversion, and the stored-properties round trip.
 */
#include <gtest/gtest.h>

#include <QPoint>
#include <QSignalSpy>
#include <QTest>

#include "common/ErrorLog.h"
#include "common/Mouse.h"
#include "common/Pictures.h"
#include "controls/CheckLabel.h"
#include "core/Trap.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// How many pixels of the tick's red show inside the tick's area.
int tickPixels(CheckLabel& c) {
    // Each call takes a fresh screenshot. A pixel counts when red is above 200 and green and blue
    // are below 80, and callers read more than 6 such pixels as the tick being shown.
    const QImage img = shot(c);
    const QRect r = CheckLabel::tickRect();
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (p.red() > 200 && p.green() < 80 && p.blue() < 80) ++n;
        }
    return n;
}

// Reads the pixel 1 right and 12 down from the box's top-left, from a fresh screenshot, which
// gives the box's fill colour.
QColor boxCorner(CheckLabel& c) { return shot(c).pixelColor(CheckLabel::boxRect().topLeft() + QPoint(1, 12)); }

}  // namespace

// A new control is 19 by 21 and selected. setSelected repaints to match even when it repeats a
// value, yet after four calls the spy has seen no SelectChange.
TEST(CheckLabel, StartsSelectedAndSettingRaisesNothing) {
    CheckLabel c;
    EXPECT_EQ(c.size(), QSize(19, 21));
    EXPECT_TRUE(c.Selected());
    EXPECT_GT(tickPixels(c), 6);
    QSignalSpy changes(&c, &CheckLabel::SelectChange);
    for (bool v : {true, false, false, true}) {
        c.setSelected(v);
        EXPECT_EQ(c.Selected(), v);
        EXPECT_EQ(tickPixels(c) > 6, v);
    }
    EXPECT_EQ(changes.count(), 0);
}

TEST(CheckLabel, ClicksOnTheBoxOrTickToggleWithAnyButton) {
    struct Case {
        Qt::MouseButton button;
        QPoint pressAt, releaseAt;
        bool toggles;
    };
    const QPoint tick = CheckLabel::tickRect().center(), boxEdge = CheckLabel::boxRect().topLeft();
    // The press point alone decides. Left, right and middle presses on the tick or box edge
    // toggle, even when released at (40, 40). Presses at (1, 1) or (18, 19) change nothing.
    const Case cases[] = {
        {Qt::LeftButton, tick, tick, true},          {Qt::RightButton, tick, tick, true},
        {Qt::MiddleButton, boxEdge, boxEdge, true},  {Qt::LeftButton, boxEdge, QPoint(40, 40), true},  // released elsewhere
        {Qt::LeftButton, QPoint(1, 1), QPoint(1, 1), false},  // beside the box
        {Qt::LeftButton, QPoint(18, 19), tick, false},
    };
    for (const Case& k : cases) {
        CheckLabel c;
        QSignalSpy changes(&c, &CheckLabel::SelectChange);
        QTest::mousePress(&c, k.button, {}, k.pressAt);
        QTest::mouseRelease(&c, k.button, {}, k.releaseAt);
        EXPECT_EQ(c.Selected(), !k.toggles) << k.pressAt.x() << "," << k.pressAt.y();
        EXPECT_EQ(changes.count(), k.toggles ? 1 : 0);
        EXPECT_EQ(tickPixels(c) > 6, c.Selected());
    }
}

TEST(CheckLabel, EventCarriesHandleCaptionAndTheNewState) {
    CheckLabel c;
    c.setHandle(QStringLiteral("chlCDROM"));
    c.setLabelCaption(QStringLiteral("CD-ROM drives"));
    std::vector<bool> tickDuringEvent;
    // The lambda runs while SelectChange is delivered and records whether the tick is painted at
    // that moment. The first click clears the tick, so it sees false, and the second sees true.
    QObject::connect(&c, &CheckLabel::SelectChange, [&] { tickDuringEvent.push_back(tickPixels(c) > 6); });
    QSignalSpy changes(&c, &CheckLabel::SelectChange);
    const QPoint box = CheckLabel::boxRect().center();
    QTest::mouseClick(&c, Qt::LeftButton, {}, box);
    QTest::mouseClick(&c, Qt::LeftButton, {}, box);
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.at(0), (QList<QVariant>{QStringLiteral("chlCDROM"), QStringLiteral("CD-ROM drives"), false}));
    EXPECT_EQ(changes.at(1), (QList<QVariant>{QStringLiteral("chlCDROM"), QStringLiteral("CD-ROM drives"), true}));
    EXPECT_EQ(tickDuringEvent, (std::vector<bool>{false, true}));  // toggled before the event
}

TEST(CheckLabel, ProcessedColoursTheBoxOnly) {
    CheckLabel c;
    const QColor grey(64, 64, 64), green(0, 255, 0);
    EXPECT_EQ(boxCorner(c), grey);
    for (bool selected : {true, false}) {
        c.setSelected(selected);
        c.Processed(true);
        EXPECT_EQ(boxCorner(c), green);
        EXPECT_EQ(tickPixels(c) > 6, selected);
        c.Processed(false);
        EXPECT_EQ(boxCorner(c), grey);
    }
}

TEST(CheckLabel, HandleTakesAnyTextLikeValue) {
    CheckLabel c;
    c.setHandle(42);
    EXPECT_EQ(c.Handle(), QStringLiteral("42"));
    c.setHandle(2.5);
    EXPECT_EQ(c.Handle(), QStringLiteral("2.5"));
    // A value with no text form goes to the caller, and the old handle stays.
    EXPECT_THROW(c.setHandle(QVariant(QPoint(1, 2))), Failure);
    EXPECT_EQ(c.Handle(), QStringLiteral("2.5"));
}

TEST(CheckLabel, StoredPropertiesSkipDefaultsAndKeepTheCaption) {
    CheckLabel c;
    // At its defaults the control writes nothing. ReadProperties with an empty map returns missing
    // keys to their defaults: selected, with no caption.
    EXPECT_TRUE(c.WriteProperties().isEmpty());
    c.setLabelCaption(QStringLiteral("Use tag"));
    c.setHandle(QStringLiteral("7"));
    c.setSelected(false);
    const QVariantMap stored = c.WriteProperties();
    EXPECT_EQ(stored, (QVariantMap{{QStringLiteral("Selected"), false},
                                   {QStringLiteral("Caption"), QStringLiteral("Use tag")},
                                   {QStringLiteral("Handle"), QStringLiteral("7")}}));
    CheckLabel loaded;
    loaded.ReadProperties(stored);
    EXPECT_FALSE(loaded.Selected());
    EXPECT_EQ(tickPixels(loaded), 0);
    EXPECT_EQ(loaded.LabelCaption(), QStringLiteral("Use tag"));
    EXPECT_EQ(loaded.Handle(), QStringLiteral("7"));
    loaded.ReadProperties({});
    EXPECT_TRUE(loaded.Selected());
    EXPECT_TRUE(loaded.LabelCaption().isEmpty());
}
