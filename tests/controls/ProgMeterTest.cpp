#include <gtest/gtest.h>

#include <QSignalSpy>

#include "common/ErrorLog.h"
#include "common/Mouse.h"
#include "common/Pictures.h"
#include "controls/ProgMeter.h"
#include "skin/meters/ProgMeterArt.h"

using namespace velmora;
using namespace velmora::test;

namespace {

const QColor kBack(0x00, 0x29, 0x35), kLow(0x64, 0xFF, 0xFF), kHigh(0xC8, 0, 0);

// The last column of the persistent bar that is not background, or -1.
int barEnd(const ProgMeter& m) {
    const QImage& bar = m.BarImage();
    for (int x = bar.width() - 1; x >= 0; --x)
        if (bar.pixelColor(x, bar.height() / 2) != kBack) return x;
    return -1;
}
QColor barAt(const ProgMeter& m, int x) { return m.BarImage().pixelColor(x, m.BarImage().height() / 2); }

// A deck-1 meter, 1000 pixels wide, 10 meter units to a pixel, warning at `warning`.
struct WideMeter {
    explicit WideMeter(qint32 warning = 20000) {
        m.resize(1000, 13);
        m.SetMeterParams(10000, 0x352900, 0xFFFF64, 200, warning);
    }
    ProgMeter m;
};

// A meter whose owner answers from `armed`.
class ArmedDeck : public ::testing::Test {
protected:
    void askArmed(ProgMeter& m) { m.setArmedQuery([this] { return armed; }); }
    bool armed = false;
};

}  // namespace

TEST(ProgMeterDrawing, RedrawsOnlyFiveHundredAheadOrBackwards) {
    ProgMeter m;  // fresh: last drawn level 0
    m.resize(1000, 13);
    m.SetMeterParams(10000, 0x352900, 0xFFFF64, 200, 20000);
    struct Step {
        qint32 level;
        int end;        // last painted column after the call
        qint32 last;    // last drawn level after the call
    };
    const Step steps[] = {{499, -1, 0},   {500, 50, 500},   {999, 50, 500},  {1000, 100, 1000}, {1499, 100, 1000},
                          {-5, 100, 1000}, {700, 70, 700},   {9000, 900, 9000}, {0, 0, 0}};
    for (const Step& s : steps) {
        m.Prog(s.level);
        EXPECT_EQ(barEnd(m), s.end) << "Prog(" << s.level << ")";
        EXPECT_EQ(m.LastDrawnLevel(), s.last) << "Prog(" << s.level << ")";
    }
}

TEST(ProgMeterDrawing, SetMeterParamsClearsButKeepsTheLastLevel) {
    WideMeter w;
    w.m.Prog(5000);
    ASSERT_EQ(barEnd(w.m), 500);
    w.m.SetMeterParams(10000, 0x352900, 0xFFFF64, 200, 20000);
    EXPECT_EQ(barEnd(w.m), -1);
    EXPECT_EQ(w.m.LastDrawnLevel(), 5000);
    w.m.Prog(5200);  // only 200 ahead of the remembered level: nothing
    EXPECT_EQ(barEnd(w.m), -1);
    w.m.Prog(5000);  // the same level again redraws
    EXPECT_EQ(barEnd(w.m), 500);
}

TEST(ProgMeterDrawing, WarningZoneIsDrawnInTheHighColour) {
    struct Case {
        qint32 warning, level;
        std::vector<std::pair<int, QColor>> probes;
    };
    const Case cases[] = {
        {7000, 7000, {{0, kLow}, {700, kLow}, {701, kBack}}},
        {7000, 7001, {{699, kLow}, {700, kHigh}, {701, kBack}}},
        {7000, 9000, {{699, kLow}, {700, kHigh}, {900, kHigh}, {901, kBack}}},
        {-5000, 3000, {{0, kHigh}, {150, kHigh}, {300, kHigh}, {301, kBack}}},  // track shorter than the warning
    };
    for (const Case& c : cases) {
        WideMeter w(c.warning);
        w.m.Prog(c.level);
        for (const auto& [x, colour] : c.probes)
            EXPECT_EQ(barAt(w.m, x), colour) << "warning " << c.warning << " level " << c.level << " column " << x;
    }
}

TEST(ProgMeterDrawing, BadScaleWidthIsLoggedAndThePreviousScaleKept) {
    TempHome home;
    WideMeter w;
    w.m.Prog(8000);
    for (qint32 bad : {0, -10}) {
        w.m.SetMeterParams(bad, 0x000000, 0x00FF00, 0xFF0000, 4000);
        EXPECT_EQ(w.m.ScaleWidth(), 10000.0);
        EXPECT_EQ(w.m.GridTileCount(), 12);
        EXPECT_TRUE(logged("ProgMeter", "SetMeterParams"));
    }
    // The rest of the call still took effect: new colours and warning point.
    w.m.Prog(5000);
    EXPECT_EQ(barAt(w.m, 300), QColor(0, 255, 0));
    EXPECT_EQ(barAt(w.m, 450), QColor(0, 0, 255));
    EXPECT_EQ(barAt(w.m, 600), QColor(0, 0, 0));
}

TEST(ProgMeterDrawing, DrawingSurvivesRepaintsAndResizes) {
    WideMeter w;
    w.m.Prog(4000);
    w.m.repaint();
    w.m.resize(1200, 13);
    EXPECT_EQ(barEnd(w.m), 400);
    EXPECT_EQ(w.m.BarImage().size(), QSize(1200, 13));
}

TEST(ProgMeterDrawing, GridLineAndPointersLieOverTheBar) {
    ProgMeter m;  // the console's size: 4335 x 195 twips
    ASSERT_EQ(m.size(), QSize(289, 13));
    EXPECT_EQ(m.GridTileCount(), 1);
    m.InitializeComponent(0);
    m.SetMeterParams(10000, 0x352900, 0xFFFF64, 200, 7000);
    EXPECT_EQ(m.GridTileCount(), 12);
    m.SetMeterParams(20000, 0x352900, 0xFFFF64, 200, 7000);
    EXPECT_EQ(m.GridTileCount(), 12);
    m.Prog(20000);

    bool armed = true;
    m.setArmedQuery([&armed] { return armed; });
    press(m, QPointF(100, 6));
    armed = false;
    const QImage img = shot(m);
    EXPECT_EQ(img.pixelColor(0, 6), QColor(Qt::black));  // the line at the left edge
    // A tile divider darkens the bar; the middle of a cell shows it nearly pure.
    EXPECT_LT(img.pixelColor(31, 8).green(), 100);
    EXPECT_TRUE(sameColour(img.pixelColor(40, 8), kLow, 2));
    // Pointer 0's tip on the bottom edge, centred on the press.
    const int tipRow = m.height() - skin::kRangePointerHeight;
    EXPECT_TRUE(sameColour(img.pixelColor(100, m.height() - 1), QColor(255, 214, 0), 2));
    EXPECT_TRUE(sameColour(img.pixelColor(100, tipRow), QColor(255, 255, 200), 2));
    EXPECT_TRUE(sameColour(img.pixelColor(100, tipRow - 1), kLow, 2));
}

TEST(ProgMeterMouse, PositionIsTileOffsetPlusRoundedInTileOffset) {
    ProgMeter m;
    m.resize(200, 13);  // 3000 twips
    m.SetMeterParams(100, 0, 0xFF, 0xFF, 1000);
    QSignalSpy moves(&m, &ProgMeter::MouseMove);
    // In-tile offsets of 15, 45, 75 twips are 0.5, 1.5, 2.5 units: rounded halves to even.
    struct Case {
        int pixel;
        float position;
    };
    const Case cases[] = {{0, 0.f}, {1, 0.f}, {3, 2.f}, {5, 2.f}, {31, 16.f}, {33, 16.f}, {35, 18.f}, {199, 100.f}};
    for (const Case& c : cases) {
        moveTo(m, QPointF(c.pixel, 5), Qt::NoButton);
        ASSERT_FALSE(moves.isEmpty());
        EXPECT_FLOAT_EQ(moves.takeLast().at(0).toFloat(), c.position) << "pixel " << c.pixel;
    }
}

TEST(ProgMeterMouse, TheTileThatTookThePressKeepsReporting) {
    ProgMeter m;  // 4335 twips, 10000 units
    m.SetMeterParams(10000, 0, 0xFF, 0xFF, 1000);
    QSignalSpy moves(&m, &ProgMeter::MouseMove);
    moveTo(m, QPointF(100, 5), Qt::NoButton);  // over tile 3: 1440 twips + round(138.4)
    EXPECT_NEAR(moves.takeLast().at(0).toFloat(), 3321.7993f + 138.f, 0.01);
    press(m, QPointF(10, 5));
    moveTo(m, QPointF(100, 5));  // still tile 0: round(3460.2)
    EXPECT_FLOAT_EQ(moves.takeLast().at(0).toFloat(), 3460.f);
    moveTo(m, QPointF(-20, 5));  // left of the meter: a negative position
    EXPECT_FLOAT_EQ(moves.takeLast().at(0).toFloat(), -692.f);
    release(m, QPointF(-20, 5));
}

TEST(ProgMeterMouse, OnlyTheTilesTakeInput) {
    ProgMeter m;  // before SetMeterParams only tile 0 (32 pixels) exists
    QSignalSpy downs(&m, &ProgMeter::MouseDown), moves(&m, &ProgMeter::MouseMove), ups(&m, &ProgMeter::MouseUp);
    moveTo(m, QPointF(100, 5), Qt::NoButton);
    press(m, QPointF(100, 5));
    release(m, QPointF(100, 5));
    EXPECT_EQ(downs.count() + moves.count() + ups.count(), 0);
    press(m, QPointF(20, 5));
    release(m, QPointF(20, 5));
    ASSERT_EQ(downs.count(), 1);
    EXPECT_FLOAT_EQ(downs.at(0).at(0).toFloat(), 300.f);  // the unscaled meter counts twips
    EXPECT_EQ(ups.count(), 1);
}

TEST_F(ArmedDeck, ClearFlagReportsPositionsOnly) {
    ProgMeter m;
    m.InitializeComponent(0);
    m.SetMeterParams(10000, 0, 0xFF, 0xFF, 1000);
    QSignalSpy ups(&m, &ProgMeter::MouseUp);
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton}) {
        press(m, QPointF(50, 5), b);
        release(m, QPointF(150, 5), b);
    }
    ASSERT_EQ(ups.count(), 2);
    for (const QList<QVariant>& up : ups) {
        EXPECT_NEAR(up.at(0).toFloat(), 5190.27f, 0.01);
        EXPECT_EQ(up.at(1).value<qint16>(), 0);
        EXPECT_NEAR(up.at(2).toFloat(), 1730.27f, 0.01);
    }
    EXPECT_FALSE(m.PointerVisible(0));
    EXPECT_FALSE(m.PointerVisible(1));
}

TEST_F(ArmedDeck, ArmedPressAndReleaseMarkTheGlideRange) {
    struct Case {
        int pressPx, releasePx;
        bool p0, p1;
        qint16 interval;
    };
    // 289 pixels, 100000 units: one pixel is about 346 units.
    const Case cases[] = {
        {100, 100, true, true, 0},     // release on the press: pointer 1 over pointer 0
        {100, 60, false, false, 0},    // release left of the press hides both
        {100, 200, true, true, 346},   // 34602 units: 346
        {0, 288, true, true, 997},
    };
    for (const Case& c : cases) {
        ProgMeter m;
        m.InitializeComponent(1);
        askArmed(m);
        armed = true;
        m.SetMeterParams(100000, 0, 0xFF, 0xFF, 1000);
        QSignalSpy downs(&m, &ProgMeter::MouseDown), ups(&m, &ProgMeter::MouseUp);
        bool pointerShownDuringDown = true;
        QObject::connect(&m, &ProgMeter::MouseDown, [&] { pointerShownDuringDown = m.PointerVisible(0); });
        bool pointersReadyDuringUp = false;
        QObject::connect(&m, &ProgMeter::MouseUp, [&] { pointersReadyDuringUp = m.PointerVisible(1) == c.p1; });

        press(m, QPointF(c.pressPx, 5));
        EXPECT_FALSE(pointerShownDuringDown);  // the owner runs before the pointer appears
        EXPECT_TRUE(m.PointerVisible(0));
        EXPECT_FALSE(m.PointerVisible(1));
        release(m, QPointF(c.releasePx, 5));

        ASSERT_EQ(ups.count(), 1);
        const float down = downs.at(0).at(0).toFloat(), up = ups.at(0).at(0).toFloat();
        EXPECT_EQ(ups.at(0).at(1).value<qint16>(), c.interval) << c.pressPx << "->" << c.releasePx;
        EXPECT_FLOAT_EQ(ups.at(0).at(2).toFloat(), down);
        EXPECT_TRUE(pointersReadyDuringUp);
        EXPECT_EQ(m.PointerVisible(0), c.p0);
        EXPECT_EQ(m.PointerVisible(1), c.p1);
        if (c.p1) {
            EXPECT_NEAR(m.PointerPosition(0), down, 0.5);
            EXPECT_NEAR(m.PointerPosition(1), up, 0.5);
        }
        // A press while the button is not armed leaves the pointers where they are.
        armed = false;
        press(m, QPointF(250, 5));
        release(m, QPointF(270, 5));
        EXPECT_EQ(m.PointerVisible(0), c.p0);
        EXPECT_EQ(m.PointerVisible(1), c.p1);
        // SetMeterParams hides them again.
        m.SetMeterParams(100000, 0, 0xFF, 0xFF, 1000);
        EXPECT_FALSE(m.PointerVisible(0) || m.PointerVisible(1));
    }
}

TEST_F(ArmedDeck, LongGlideSaturatesAndMouseUpAlwaysComes) {
    ProgMeter m;
    m.InitializeComponent(0);
    askArmed(m);
    armed = true;
    m.SetMeterParams(4000000, 0, 0xFF, 0xFF, 1000);  // about 66 minutes
    QSignalSpy ups(&m, &ProgMeter::MouseUp);
    press(m, QPointF(1, 5));
    release(m, QPointF(288, 5));
    ASSERT_EQ(ups.count(), 1);
    EXPECT_GT(ups.at(0).at(0).toFloat() - ups.at(0).at(2).toFloat(), 3276750.f);
    EXPECT_EQ(ups.at(0).at(1).value<qint16>(), 32767);
}

TEST_F(ArmedDeck, TheMeterAsksItsOwnerAndKeepsItsDeckNumber) {
    TempHome home;
    ProgMeter m;
    m.SetMeterParams(10000, 0, 0xFF, 0xFF, 1000);
    armed = true;
    press(m, QPointF(50, 5));  // nobody to ask yet: not armed
    release(m, QPointF(50, 5));
    EXPECT_FALSE(m.PointerVisible(0));

    m.InitializeComponent(1);
    m.InitializeComponent(5);  // no such deck: logged, deck 1 kept
    EXPECT_EQ(m.Instance(), 1);
    EXPECT_TRUE(logged("ProgMeter", "InitializeComponent"));
    askArmed(m);
    QSignalSpy ups(&m, &ProgMeter::MouseUp);
    press(m, QPointF(50, 5));
    release(m, QPointF(50, 5));
    EXPECT_TRUE(m.PointerVisible(0));
    EXPECT_EQ(ups.count(), 1);
}
