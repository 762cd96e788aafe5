#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "common/ErrorLog.h"
#include "common/Mouse.h"
#include "common/Pictures.h"
#include "controls/VUMeter.h"

using namespace velmora;
using namespace velmora::test;

namespace {

const QRgb kGreen = rgb(0, 255, 0), kYellow = rgb(255, 255, 0), kRed = rgb(255, 0, 0);
const QRgb kBack = rgb(0x20, 0x20, 0x20);

// A channel-volume meter (150 x 3150 twips, one level step = 25 twips) without
// separator lines below the top one, on a dark grey background.
struct Meter {
    VUMeter m;
    explicit Meter(int heightPx = 210) {
        m.resize(10, heightPx);
        m.SetLEDSize(0);
        m.SetMeterBackgroundColor(0x202020);
    }
    qint16 draw(qint16 level, bool fade = false, qint32 lo = 0, qint32 mid = 0, qint32 hi = 0) {
        m.VU(level, fade, lo, mid, hi);
        return level;
    }
    QRgb at(int row) { return rgbAt(shot(m), 5, row); }
};

// The pixel row of a twip line, as the meter converts it.
int row(double twips) { return int(std::nearbyint(twips / 15.0)); }

}  // namespace

TEST(VUMeter, ZonesFollowTheLevelAfterTheGain) {
    const struct {
        qint16 level;
        int lowTop, midTop, highTop;  // first row of each zone, -1 when absent
    } cases[] = {
        {72, row(3150 - 72 * 25), -1, -1},
        {73, row(3150 - 72 * 25 + 1) + 1, row(3150 - 73 * 25), -1},
        {100, row(3150 - 72 * 25 + 1) + 1, row(3150 - 100 * 25 + 1) + 1, row(3150 - 100 * 25)},
        {120, row(3150 - 72 * 25 + 1) + 1, row(3150 - 100 * 25 + 1) + 1, row(3150 - 120 * 25)},
    };
    for (const auto& c : cases) {
        Meter meter;
        EXPECT_EQ(meter.m.stepHeight(), 25);
        meter.draw(c.level);
        const QImage img = shot(meter.m);
        const int base = row(3150 - 20);
        int firstLow = -1, firstMid = -1, firstHigh = -1;
        for (int y = 0; y < img.height(); ++y) {
            const QRgb px = rgbAt(img, 5, y);
            if (px == kGreen && firstLow < 0) firstLow = y;
            if (px == kYellow && firstMid < 0) firstMid = y;
            if (px == kRed && firstHigh < 0) firstHigh = y;
        }
        EXPECT_EQ(firstLow, c.lowTop) << c.level;
        EXPECT_EQ(firstMid, c.midTop) << c.level;
        EXPECT_EQ(firstHigh, c.highTop) << c.level;
        EXPECT_EQ(rgbAt(img, 5, base), kGreen) << c.level;
        EXPECT_EQ(rgbAt(img, 5, 1), kBack) << c.level;
    }
}

TEST(VUMeter, ColourArgumentsAreBgrAndZeroTakesTheDefault) {
    Meter meter;
    meter.draw(110, false, 0xFF0000, 0, 0x00FFFF);  // blue low, default mid, yellow high
    EXPECT_EQ(meter.at(row(3150 - 50 * 25)), rgb(0, 0, 255));
    EXPECT_EQ(meter.at(row(3150 - 90 * 25)), kYellow);
    EXPECT_EQ(meter.at(row(3150 - 105 * 25)), kYellow);
}

TEST(VUMeter, GainIsAddedToPositiveLevelsAndWrittenBack) {
    Meter meter;
    meter.m.SetVUMeterGain(10);
    EXPECT_EQ(meter.draw(65), 75);
    EXPECT_EQ(meter.at(row(3150 - 74 * 25)), kYellow);  // 75 paints the mid zone
    // Zero or below: only the blind is lifted; the bar stays and no gain is added.
    EXPECT_EQ(meter.draw(0), 0);
    EXPECT_EQ(meter.draw(-4), -4);
    EXPECT_EQ(meter.at(row(3150 - 74 * 25)), kYellow);
    // A large level is clipped at the top edge.
    EXPECT_EQ(meter.draw(400), 410);
    EXPECT_EQ(meter.at(2), kRed);  // row 0 is the top separator line
}

TEST(VUMeter, OverflowIsLoggedAndLeavesTheLastBar) {
    TempHome home;
    Meter meter;
    meter.draw(50, true);
    ASSERT_TRUE(meter.m.blindTimerActive());
    meter.m.SetVUMeterGain(32000);
    EXPECT_EQ(meter.draw(1000, true), 1000);
    EXPECT_FALSE(meter.m.blindTimerActive());
    EXPECT_EQ(meter.at(row(3150 - 40 * 25)), kGreen);
    const QString log = errorLog();
    EXPECT_TRUE(log.contains(QStringLiteral("VUMeter")));
    EXPECT_TRUE(log.contains(QStringLiteral("Overflow")));
}

TEST(VUMeter, LedSizeLaysOutLinesAndPitchSetsTheirWidth) {
    VUMeter m;  // 950-twip wave meter: 63 pixels, 945 twips
    m.resize(13, 63);
    m.SetLEDPitch(3);
    m.SetLEDSize(150);
    const QVector<int> lines = m.separatorLinesTwips();
    ASSERT_EQ(lines.size(), 151);
    for (int i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i], 6 * i);
    for (int w : m.separatorWidths()) EXPECT_EQ(w, 3);  // new lines copy the top line
    m.SetLEDSize(151);
    m.SetLEDSize(-1);
    EXPECT_EQ(m.separatorLinesTwips().size(), 151);
    m.SetLEDPitch(0);  // refused: widths stay
    EXPECT_EQ(m.separatorWidths().first(), 3);
    m.SetLEDSize(0);
    EXPECT_EQ(m.separatorLinesTwips(), QVector<int>{0});

    // Lines lie over the bar as LED gaps in the separator colour.
    m.SetLEDPitch(1);
    m.SetLEDSize(9);  // 105 twips apart: rows 7, 14, ...
    qint16 level = 127;
    m.VU(level, false, 0, 0, 0);
    const QImage img = shot(m);
    EXPECT_EQ(rgbAt(img, 5, 7), rgb(0, 0, 0));
    EXPECT_EQ(rgbAt(img, 5, 8), kRed);
}

TEST(VUMeter, BlindFallsInHundredTwipStepsAndEndsOnlyPastTheBottom) {
    Meter meter(60);  // 900 twips: a depth of exactly 900 takes one more tick
    meter.draw(127, true);
    EXPECT_TRUE(meter.m.blindTimerActive());
    EXPECT_EQ(meter.m.blindTimerInterval(), 250);
    for (int i = 1; i <= 5; ++i) meter.m.blindTick();
    EXPECT_EQ(meter.m.blindDepth(), 500);
    EXPECT_EQ(meter.m.blindTimerInterval(), 25);
    EXPECT_EQ(meter.at(row(400)), kBack);  // hidden by the blind
    EXPECT_NE(meter.at(row(800)), kBack);  // still painted below it

    // A report during the fall lifts the blind but keeps its depth and fall speed.
    meter.draw(127, true);
    EXPECT_EQ(meter.m.blindLabelHeightTwips(), 0.0);
    EXPECT_EQ(meter.m.blindDepth(), 500);
    EXPECT_EQ(meter.m.blindTimerInterval(), 25);
    EXPECT_NE(meter.at(row(400)), kBack);

    for (int i = 6; i <= 9; ++i) meter.m.blindTick();
    EXPECT_EQ(meter.m.blindDepth(), 900);
    EXPECT_TRUE(meter.m.blindTimerActive());
    meter.m.blindTick();
    EXPECT_FALSE(meter.m.blindTimerActive());
    EXPECT_EQ(meter.m.blindDepth(), 0);
    EXPECT_EQ(meter.m.blindTimerInterval(), 250);
    EXPECT_EQ(meter.at(row(800)), kBack);  // the bar is gone
}

TEST(VUMeter, ArmedBlindWipesTheBarOnItsOwnButAStillBarStays) {
    Meter fading(40), still(40);
    fading.draw(100, true);
    still.draw(100, false);
    EXPECT_FALSE(still.m.blindTimerActive());
    ASSERT_TRUE(test::waitUntil([&] { return !fading.m.blindTimerActive(); }));
    EXPECT_EQ(fading.at(30), kBack);
    EXPECT_EQ(still.at(30), kGreen);
    still.m.CloseBlind();
    EXPECT_EQ(still.at(30), kBack);
}

TEST(VUMeter, ReportsMouseMovesInTwips) {
    VUMeter m;
    QSignalSpy moves(&m, &VUMeter::MouseMove);
    moveTo(m, QPointF(4, 10), Qt::RightButton);
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves.at(0).at(0).value<qint16>(), 2);
    EXPECT_FLOAT_EQ(moves.at(0).at(2).toFloat(), 60.0f);
    EXPECT_FLOAT_EQ(moves.at(0).at(3).toFloat(), 150.0f);
}
