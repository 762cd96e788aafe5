/*
 * Tests the seven-segment DigitalNumeric digit by sampling screenshots at each segment's centre.
 * Segment centres are measured once from the blue single-segment pictures and scaled to the
 * control's size. expectFace then compares every segment with the lit or unlit colour that
 * digitLightsSegment predicts. Rejected indexes and texts must log and keep the picture, and the
 * last test checks the digit art itself against a hand-written table of figures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "common/ErrorLog.h"
#include "common/Mouse.h"
#include "common/Pictures.h"
#include "controls/DigitalNumeric.h"
#include "skin/digits/DigitArt.h"

using namespace velmora;
using namespace velmora::test;
using skin::Segment;

namespace {

constexpr std::array<Segment, 7> kSegments = {Segment::Top,        Segment::UpperLeft, Segment::Middle,
                                              Segment::LowerRight, Segment::Bottom,    Segment::LowerLeft,
                                              Segment::UpperRight};

// The centre of a segment in picture pixels: the middle of the pixels that its
// own single-segment picture lights (pictures 0..7: top, upper left, middle,
// lower right, bottom, lower left, middle, upper right).
QPointF segmentCentre(Segment s) {
    // Centres are cached per segment in a static map, so each picture is scanned at most once per
    // test run.
    static std::map<Segment, QPointF> centres;
    if (const auto known = centres.find(s); known != centres.end()) return known->second;
    // Only the blue picture is scanned. The same centres are then used for red pictures and for
    // whole-digit pictures.
    const QImage& picture = skin::segmentPicture(skin::DigitInk::Blue, s == Segment::UpperRight ? 7 : int(s));
    const QColor lit = skin::litSegmentColour(skin::DigitInk::Blue);
    double sumX = 0, sumY = 0;
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixelColor(x, y) == lit) {
                sumX += x;
                sumY += y;
                ++count;
            }
    // A picture with no pixel exactly in the lit colour yields (0, 0) rather than dividing by
    // zero.
    const QPointF centre = count > 0 ? QPointF(sumX / count, sumY / count) : QPointF();
    centres[s] = centre;
    return centre;
}

// The colour at a segment's centre, in a control of any size (the picture is stretched).
QColor segmentColour(DigitalNumeric& d, Segment s) {
    const QImage img = shot(d);
    const QPointF c = segmentCentre(s);
    // Scales picture pixels to control pixels. In a control twice the picture's width, a centre at
    // x 10 is read at x 20; int() truncates the result.
    const int x = int(c.x() * d.width() / skin::kDigitPictureWidth);
    const int y = int(c.y() * d.height() / skin::kDigitPictureHeight);
    return img.pixelColor(x, y);
}

// Checks every segment: lit ones in `lit`, the others in `unlit`.
void expectFace(DigitalNumeric& d, int digit, const QColor& lit, const QColor& unlit) {
    for (Segment s : kSegments) {
        const QColor want = skin::digitLightsSegment(digit, s) ? lit : unlit;
        const QColor got = segmentColour(d, s);
        EXPECT_TRUE(sameColour(got, want)) << "digit " << digit << " segment " << int(s) << ": "
                                           << rgbText(got).toStdString() << " want " << rgbText(want).toStdString();
    }
}

const QColor kCyan(0, 255, 255), kRed(255, 0, 0), kUnlit(0, 41, 53), kDarkRed(64, 0, 0);

}  // namespace

TEST(DigitalNumeric, ShowsEachDigitInTheRequestedColourSet) {
    DigitalNumeric d;
    d.resize(47, 78);
    struct Case {
        qint32 col;
        qint16 no;
        QColor lit;
        QColor unlit;
    };
    // Colour set 1 lights segments cyan and set 2 lights them red, both over the same unlit
    // colour. 8 lights every segment and 1 only two.
    const Case cases[] = {{1, 8, kCyan, kUnlit}, {2, 8, kRed, kUnlit}, {1, 1, kCyan, kUnlit}, {2, 4, kRed, kUnlit},
                          {1, 7, kCyan, kUnlit}, {1, 0, kCyan, kUnlit}, {2, 2, kRed, kUnlit}};
    for (const Case& c : cases) {
        d.SetNumberValue(c.col, c.no);
        EXPECT_EQ(d.CurrDigit(), c.no);
        expectFace(d, c.no, c.lit, c.unlit);
    }
    // 10 is the blank digit in blue and the dark tile in red.
    d.SetNumberValue(1, 10);
    // Passing digit 8 makes every segment be checked, and none may be lit.
    expectFace(d, 8, kUnlit, kUnlit);
    d.SetNumberValue(2, 10);
    expectFace(d, 8, kDarkRed, kDarkRed);
}

TEST(DigitalNumeric, OtherColourAndBadIndexKeepThePicture) {
    TempHome home;
    DigitalNumeric d;
    d.resize(47, 78);
    d.SetNumberValue(2, 3);
    const QImage before = shot(d);

    d.SetNumberValue(3, 5);  // no such colour set: only the index is stored
    EXPECT_EQ(d.CurrDigit(), 5);
    EXPECT_EQ(shot(d), before);
    EXPECT_FALSE(logged("Digit", "SetNumberValue"));

    // Indexes outside 0..10 are still stored, so CurrDigit returns 11 and -1. The picture stays
    // and the rejection is logged, whereas the unknown colour set above logged nothing.
    for (qint16 bad : {qint16(11), qint16(-1)}) {
        d.SetNumberValue(1, bad);
        EXPECT_EQ(d.CurrDigit(), bad);
        EXPECT_EQ(shot(d), before);
    }
    EXPECT_TRUE(logged("Digit", "SetNumberValue"));
}

TEST(DigitalNumeric, TakesAOneCharacterDigitText) {
    TempHome home;
    DigitalNumeric d;
    d.resize(47, 78);
    d.SetNumberValue(1, QStringLiteral("7"));
    EXPECT_EQ(d.CurrDigit(), 7);
    expectFace(d, 7, kCyan, kUnlit);

    const QImage before = shot(d);
    // A text that is not a decimal digit leaves both the picture and the stored digit unchanged,
    // unlike an out-of-range number, which is stored.
    d.SetNumberValue(1, QStringLiteral(":"));
    EXPECT_EQ(shot(d), before);
    EXPECT_EQ(d.CurrDigit(), 7);
    EXPECT_TRUE(logged("Digit", "SetNumberValue"));
}

TEST(DigitalNumeric, SegmentPicturesLightOneSegment) {
    TempHome home;
    DigitalNumeric d;
    d.resize(94, 156);
    d.SetNumberValue(1, 4);
    struct Case {
        qint32 col;
        qint16 no;
        Segment lit;
        QColor colour;
    };
    // Bit pictures 2 and 6 both light the middle segment. The colour set alternates so both inks
    // are tried.
    const Case cases[] = {{1, 0, Segment::Top, kCyan},        {2, 1, Segment::UpperLeft, kRed},
                          {1, 2, Segment::Middle, kCyan},     {2, 3, Segment::LowerRight, kRed},
                          {1, 4, Segment::Bottom, kCyan},     {2, 5, Segment::LowerLeft, kRed},
                          {1, 6, Segment::Middle, kCyan},     {2, 7, Segment::UpperRight, kRed}};
    for (const Case& c : cases) {
        d.SetBitValue(c.col, c.no);
        for (Segment s : kSegments)
            EXPECT_TRUE(sameColour(segmentColour(d, s), s == c.lit ? c.colour : kUnlit))
                << "bit " << c.no << " segment " << int(s);
    }
    EXPECT_EQ(d.CurrDigit(), 4);  // segments never change the stored digit

    const QImage before = shot(d);
    d.SetBitValue(1, 8);
    EXPECT_EQ(shot(d), before);
    EXPECT_TRUE(logged("Digit", "SetBitValue"));
}

TEST(DigitalNumeric, StoredPropertiesDecideTheFirstPicture) {
    TempHome home;
    DigitalNumeric fresh;  // made without stored properties: the dark red tile
    fresh.resize(47, 78);
    expectFace(fresh, 8, kDarkRed, kDarkRed);
    EXPECT_EQ(fresh.CurrDigit(), 0);

    DigitalNumeric loaded;
    loaded.resize(47, 78);
    loaded.ReadProperties({});  // the console's digits store 0: a cyan 0
    expectFace(loaded, 0, kCyan, kUnlit);

    loaded.ReadProperties({{QStringLiteral("CurrDigit"), 6}});
    EXPECT_EQ(loaded.CurrDigit(), 6);
    expectFace(loaded, 6, kCyan, kUnlit);

    loaded.SetNumberValue(2, 0);
    EXPECT_EQ(loaded.WriteProperties(), (QVariantMap{{QStringLiteral("CurrDigit"), 0}}));  // written even at 0

    const QImage before = shot(loaded);
    // 12 is rejected on reading, which keeps the picture and logs under
    // UserControl_ReadProperties.
    loaded.ReadProperties({{QStringLiteral("CurrDigit"), 12}});
    EXPECT_EQ(shot(loaded), before);
    EXPECT_TRUE(logged("Digit", "UserControl_ReadProperties"));
}

TEST(DigitalNumeric, ResizeStretchesTheCurrentPicture) {
    DigitalNumeric d;
    d.SetNumberValue(2, 1);
    for (QSize size : {QSize(8, 13), QSize(60, 100), QSize(188, 312)}) {
        d.resize(size);
        // Faces are compared only from 40 pixels wide; at 8 by 13 only coverage is checked.
        if (size.width() >= 40) expectFace(d, 1, kRed, kUnlit);
        // The whole control is covered: no corner is left unpainted.
        const QImage img = shot(d);
        EXPECT_EQ(img.size(), size);
        // A black bottom-right pixel shows the stretched picture reaches the last row and column.
        EXPECT_TRUE(sameColour(img.pixelColor(size.width() - 1, size.height() - 1), Qt::black));
    }
}

TEST(DigitArt, EachDigitLightsTheSegmentsOfItsFigureAndNoOthers) {
    using S = Segment;
    // Lists the segments each digit lights, written independently of the skin. The skin's lookup,
    // and the pixel at each centre in both the blue and red pictures, must agree with it.
    const std::vector<S> figures[10] = {
        {S::Top, S::UpperLeft, S::UpperRight, S::LowerLeft, S::LowerRight, S::Bottom},
        {S::UpperRight, S::LowerRight},
        {S::Top, S::UpperRight, S::Middle, S::LowerLeft, S::Bottom},
        {S::Top, S::UpperRight, S::Middle, S::LowerRight, S::Bottom},
        {S::UpperLeft, S::UpperRight, S::Middle, S::LowerRight},
        {S::Top, S::UpperLeft, S::Middle, S::LowerRight, S::Bottom},
        {S::Top, S::UpperLeft, S::Middle, S::LowerLeft, S::LowerRight, S::Bottom},
        {S::Top, S::UpperRight, S::LowerRight},
        {S::Top, S::UpperLeft, S::UpperRight, S::Middle, S::LowerLeft, S::LowerRight, S::Bottom},
        {S::Top, S::UpperLeft, S::UpperRight, S::Middle, S::LowerRight, S::Bottom},
    };
    for (int digit = 0; digit < 10; ++digit) {
        for (const skin::DigitInk ink : {skin::DigitInk::Blue, skin::DigitInk::Red}) {
            const QImage& picture = skin::digitPicture(ink, digit);
            for (const Segment s : kSegments) {
                const bool lit = std::find(figures[digit].begin(), figures[digit].end(), s) != figures[digit].end();
                EXPECT_EQ(skin::digitLightsSegment(digit, s), lit) << "digit " << digit << " segment " << int(s);
                const QPointF c = segmentCentre(s);
                // Reads the unscaled picture, so centres are used in picture pixels as measured.
                const QColor got = picture.pixelColor(int(c.x()), int(c.y()));
                const QColor want = lit ? skin::litSegmentColour(ink) : skin::unlitSegmentColour();
                EXPECT_TRUE(sameColour(got, want)) << "digit " << digit << " segment " << int(s) << ": "
                                                   << rgbText(got).toStdString();
            }
        }
    }
}
