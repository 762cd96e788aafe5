#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include "common/TestEnv.h"
#include "controls/ImageButton.h"
#include "core/Units.h"
#include "shell/ConsoleDrawing.h"
#include "controls/PaintedPanel.h"
#include "skin/console/TwipCanvas.h"

using namespace velmora;

namespace {

// A bare surface of a given pixel size, like the console window or a panel.
class Surface : public PaintedSurface {
public:
    Surface(int w, int h, QColor back = QColor(0x40, 0x40, 0x40)) : m_w(w), m_h(h), m_back(back) {
        m_canvas.resize(QSize(w, h), back);
    }
    TwipCanvas& canvas() override { return m_canvas; }
    double widthTwips() const override { return m_w * 15.0; }
    double heightTwips() const override { return m_h * 15.0; }
    void canvasChanged() override { ++changes; }
    QColor at(int x, int y) const { return QColor(m_canvas.image().pixel(x, y)); }
    int changes = 0;

private:
    TwipCanvas m_canvas;
    int m_w, m_h;
    QColor m_back;
};

int greyAt(const Surface& s, int x, int y) {
    const QColor c = s.at(x, y);
    EXPECT_EQ(c.red(), c.green());
    EXPECT_EQ(c.green(), c.blue());
    return c.red();
}

const QColor kBack(0x40, 0x40, 0x40);

}  // namespace

TEST(ColorBackground, ConsoleGetsHundredBandsEachSide) {
    Surface console(783, 545);  // 11745 x 8175 twips
    ColorBackground(console);
    EXPECT_EQ(console.changes, 1);
    // Greys 26 up to 125 from the left edge, 124 down to 25 from the middle.
    EXPECT_EQ(greyAt(console, 0, 0), 26);
    EXPECT_EQ(greyAt(console, 0, 544), 26);
    EXPECT_EQ(greyAt(console, 390, 100), 125);
    EXPECT_EQ(greyAt(console, 392, 100), 124);
    EXPECT_EQ(greyAt(console, 782, 300), 25);
    int previous = 0;
    for (int x = 0; x <= 390; ++x) {
        const int g = greyAt(console, x, 10);
        EXPECT_GE(g, previous) << x;
        previous = g;
    }
    for (int x = 391; x < 783; ++x) {
        const int g = greyAt(console, x, 10);
        EXPECT_LE(g, previous) << x;
        previous = g;
    }
}

TEST(ColorBackground, NarrowSurfaceShowsTheLastBandOnEachPixel) {
    // 300 twips: the band width rounds half to even (1.5 -> 2), half is 150; a
    // pixel (15 twips) shows the last of the 2-twip bands that fall on it.
    Surface narrow(20, 10);
    ColorBackground(narrow);
    EXPECT_EQ(greyAt(narrow, 0, 0), 33);   // bands 0..14, greys 26..33
    EXPECT_EQ(greyAt(narrow, 10, 0), 117); // right half from 150: greys 124..117
    EXPECT_EQ(greyAt(narrow, 19, 9), 50);  // the band at 298
    // 90 twips: the band width rounds to 0; nothing is painted and the call returns.
    Surface tiny(6, 10);
    ColorBackground(tiny);
    EXPECT_EQ(tiny.at(0, 0), kBack);
    EXPECT_EQ(tiny.at(5, 9), kBack);
    EXPECT_EQ(tiny.changes, 0);
}

TEST(ConsoleDrawing, CrossFadeRampsRiseFromOneBaseLine) {
    Surface console(783, 545);
    DrawXFade(console);
    const QColor green(0, 100, 0);
    // Line 0 of the rising ramp is a point at (3575, 6950); line 76 at x 8135 is 760 high.
    EXPECT_EQ(console.at(3575 / 15, 6950 / 15), green);
    EXPECT_EQ(console.at(3575 / 15, 6950 / 15 + 1), kBack);
    EXPECT_EQ(console.at(8135 / 15, 7710 / 15), green);
    EXPECT_EQ(console.at(8135 / 15, 7710 / 15 + 1), kBack);
    // The falling ramp's tallest line stands at 3596.
    EXPECT_EQ(console.at(3596 / 15, 7710 / 15), green);
    // Nothing above the ramps' base line.
    for (int x = 230; x < 550; ++x) EXPECT_EQ(console.at(x, 6950 / 15 - 1), kBack) << x;
}

TEST(ConsoleDrawing, VolumeGraduationsAndEqCentreLines) {
    Surface console(783, 545);
    DrawVolumeGrads(console);
    const QColor red100(100, 0, 0);
    int marksLeft = 0, marksRight = 0;
    for (int y = 0; y < 545; ++y) {
        marksLeft += console.at(10, y) == red100;
        marksRight += console.at(11400 / 15, y) == red100;
    }
    EXPECT_EQ(marksLeft, 44);
    EXPECT_EQ(marksRight, 44);
    EXPECT_EQ(console.at(100 / 15, 7525 / 15), red100);
    EXPECT_EQ(console.at(400 / 15, 4300 / 15), red100);
    EXPECT_EQ(console.at(400 / 15 + 1, 4300 / 15), kBack);

    Surface eq(757, 89);  // 11350 x 1330 twips
    DrawEQCentreLines(eq);
    const QColor red150(150, 0, 0);
    EXPECT_EQ(eq.at(70 / 15, 655 / 15), red150);
    EXPECT_EQ(eq.at(2455 / 15, 655 / 15), red150);
    EXPECT_EQ(eq.at(2455 / 15 + 1, 655 / 15), kBack);
    EXPECT_EQ(eq.at(8830 / 15, 655 / 15), red150);
    EXPECT_EQ(eq.at(11215 / 15, 655 / 15), red150);
    EXPECT_EQ(eq.at(5000 / 15, 655 / 15), kBack);
}

TEST(ConsoleDrawing, FaderMarksAreLongAtTheEndsAndShortBetween) {
    Surface console(783, 545), eq(757, 89);
    DrawGrads(console, eq);
    const QColor mark(200, 200, 200);
    // Master fader: the end marks are long (1000..1400), the others short (1100..1300).
    EXPECT_EQ(console.at(450 / 15, 1000 / 15), mark);
    EXPECT_EQ(console.at(450 / 15, 1390 / 15), mark);
    EXPECT_EQ(console.at(530 / 15, 1200 / 15), mark);
    EXPECT_EQ(console.at(530 / 15, 1040 / 15), kBack);
    // Pitch faders: marks 154 twips apart, the middle one long.
    EXPECT_EQ(console.at((950 + 154 * 15) / 15, 6520 / 15), mark);
    EXPECT_EQ(console.at((6170 + 154 * 3) / 15, 6700 / 15), mark);
    EXPECT_EQ(console.at((6170 + 154 * 3) / 15, 6520 / 15), kBack);
    // EQ banks: a long mark at the top row left of deck 1's bank reaches 190.
    EXPECT_EQ(eq.at(50 / 15, 240 / 15), mark);
    EXPECT_EQ(eq.at(185 / 15, 240 / 15), mark);
    EXPECT_EQ(eq.at(185 / 15, 300 / 15), kBack);
    EXPECT_EQ(eq.at(11270 / 15, (240 + 60 * 14) / 15), mark);
}

TEST(ApplySelIcon, LabelsOnlyAndNotTheOnesKeepingTheDefaultPointer) {
    QWidget form;
    auto* plain = new QLabel(QStringLiteral("a"), &form);
    auto* caption = new QLabel(QStringLiteral("b"), &form);
    auto* nested = new QLabel(QStringLiteral("c"), new QWidget(&form));
    auto* image = new ImageButton(&form);
    auto* panel = new QWidget(&form);
    const QCursor hand(Qt::PointingHandCursor);
    ApplySelIcon(&form, hand, {caption});
    EXPECT_EQ(plain->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(nested->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(caption->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(image->testAttribute(Qt::WA_SetCursor));
    EXPECT_FALSE(panel->testAttribute(Qt::WA_SetCursor));
}

TEST(ApplySelIcon, NoFormIsLogged) {
    test::TempHome home;
    ApplySelIcon(nullptr, QCursor());
    const QByteArray log = test::readBytes(home.file(QStringLiteral("Logs/ErrLog.log")));
    EXPECT_TRUE(log.contains("modGeneral"));
    EXPECT_TRUE(log.contains("ApplySelIcon"));
}
