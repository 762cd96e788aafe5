/*
 * Paints the clock pictures of both inks with QPainter. Each picture is the same seven hexagonal
 * segments on black, and only their colours differ: lit, unlit or dark tile. paintDigit takes its
 * colours from the per-digit bit masks, and paintSegment lights the one segment its picture number
 * names. digitPicture and segmentPicture keep each set in function-local statics built by
 * paintSet, and return references into them or to a shared null image.
 */
#include "skin/digits/DigitArt.h"

#include <QPainter>
#include <QPolygonF>
#include <array>

namespace velmora::skin {
namespace {

// Segment axes in pixels: the verticals sit on x 14 and 80, and the horizontals on y 12, 78 and
// 144, inside the 94 x 156 picture.
constexpr double kLeft = 14, kRight = 80, kTop = 12, kMiddle = 78, kBottom = 144;
constexpr double kHalfThickness = 7;
constexpr double kGap = 3;  // the dark slit between neighbouring segments

// A segment as a long hexagon between two end points, horizontal or vertical.
QPolygonF segmentShape(Segment s) {
    // The ends are pulled in by kGap and pointed over kHalfThickness; the top segment comes out as
    // (17,12), (24,5), (70,5), (77,12), (70,19), (24,19).
    auto horizontal = [](double y) {
        const double a = kLeft + kGap, b = kRight - kGap, h = kHalfThickness;
        return QPolygonF({QPointF(a, y), QPointF(a + h, y - h), QPointF(b - h, y - h), QPointF(b, y),
                          QPointF(b - h, y + h), QPointF(a + h, y + h)});
    };
    // Example: the upper left segment, on x 14 from y 12 to 78, has its tips at y 15 and 75 and
    // its sides at x 7 and 21.
    auto vertical = [](double x, double y0, double y1) {
        const double a = y0 + kGap, b = y1 - kGap, h = kHalfThickness;
        return QPolygonF({QPointF(x, a), QPointF(x + h, a + h), QPointF(x + h, b - h), QPointF(x, b),
                          QPointF(x - h, b - h), QPointF(x - h, a + h)});
    };
    switch (s) {
        case Segment::Top: return horizontal(kTop);
        case Segment::Middle: return horizontal(kMiddle);
        case Segment::Bottom: return horizontal(kBottom);
        case Segment::UpperLeft: return vertical(kLeft, kTop, kMiddle);
        case Segment::UpperRight: return vertical(kRight, kTop, kMiddle);
        case Segment::LowerLeft: return vertical(kLeft, kMiddle, kBottom);
        case Segment::LowerRight: return vertical(kRight, kMiddle, kBottom);
    }
    // Reached only for a value outside the enum; an empty polygon draws nothing.
    return {};
}

// Listed in Segment value order, so position i here is bit i of the masks and entry i of a colour
// array.
constexpr std::array<Segment, 7> kAllSegments = {Segment::Top,        Segment::UpperLeft, Segment::Middle,
                                                 Segment::LowerRight, Segment::Bottom,    Segment::LowerLeft,
                                                 Segment::UpperRight};

// Lit segments of each digit: bit n is the segment whose Segment value is n
// (bit 0 top, 1 upper left, 2 middle, 3 lower right, 4 bottom, 5 lower left,
// 6 upper right).
constexpr std::array<unsigned, 10> kDigitMasks = {
    0b1111011,  // 0: all but the middle
    0b1001000,  // 1: right side
    0b1110101,  // 2: top, upper right, middle, lower left, bottom
    0b1011101,  // 3
    0b1001110,  // 4: upper left, middle, upper right, lower right
    0b0011111,  // 5
    0b0111111,  // 6
    0b1001001,  // 7
    0b1111111,  // 8
    0b1011111,  // 9
};

unsigned bitOf(Segment s) { return 1u << static_cast<unsigned>(s); }

// Fills the whole picture black first so the slits between segments stay black; segments are
// filled antialiased with no outline, colour i going to kAllSegments[i].
QImage paintFace(const std::array<QColor, 7>& colours) {
    QImage img(kDigitPictureWidth, kDigitPictureHeight, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (std::size_t i = 0; i < kAllSegments.size(); ++i) {
        p.setBrush(colours[i]);
        p.drawPolygon(segmentShape(kAllSegments[i]));
    }
    return img;
}

QImage paintDigit(DigitInk ink, int index) {
    std::array<QColor, 7> colours;
    for (std::size_t i = 0; i < kAllSegments.size(); ++i) {
        // Index 10 bypasses the masks: in blue every segment is unlit, giving a blank digit; in
        // red every segment takes the dark tile colour.
        if (index == 10)
            colours[i] = ink == DigitInk::Red ? darkTileColour() : unlitSegmentColour();
        else
            colours[i] = digitLightsSegment(index, kAllSegments[i]) ? litSegmentColour(ink) : unlitSegmentColour();
    }
    return paintFace(colours);
}

Segment segmentOfPicture(int index) {
    // Maps a single-segment picture number to its face. The index is not range-checked here;
    // paintSet only passes 0 to 7.
    static constexpr std::array<Segment, kSegmentPictureCount> order = {
        Segment::Top,    Segment::UpperLeft, Segment::Middle, Segment::LowerRight,
        Segment::Bottom, Segment::LowerLeft, Segment::Middle, Segment::UpperRight};
    return order[static_cast<std::size_t>(index)];
}

QImage paintSegment(DigitInk ink, int index) {
    std::array<QColor, 7> colours;
    for (std::size_t i = 0; i < kAllSegments.size(); ++i)
        colours[i] = kAllSegments[i] == segmentOfPicture(index) ? litSegmentColour(ink) : unlitSegmentColour();
    return paintFace(colours);
}

// Each picture set is painted once, on first use.
template <int N, class Paint>
std::array<QImage, N> paintSet(Paint paint) {
    // Calls paint with 0 to N-1 and stores each result at that index.
    std::array<QImage, N> s;
    for (int i = 0; i < N; ++i) s[static_cast<std::size_t>(i)] = paint(i);
    return s;
}

// A static null image, so the lookups can return a reference even for an out-of-range index.
const QImage& nullImage() {
    static const QImage none;
    return none;
}

}  // namespace

QColor unlitSegmentColour() { return QColor(0, 41, 53); }
QColor litSegmentColour(DigitInk ink) { return ink == DigitInk::Blue ? QColor(0, 255, 255) : QColor(255, 0, 0); }
QColor darkTileColour() { return QColor(64, 0, 0); }

bool digitLightsSegment(int digit, Segment segment) {
    if (digit < 0 || digit > 9) return false;
    // Example: digit 4 has mask 0b1001110, bits 1, 2, 3 and 6 (upper left, middle, lower right,
    // upper right), so Segment::Top, bit 0, is unlit.
    return (kDigitMasks[static_cast<std::size_t>(digit)] & bitOf(segment)) != 0;
}

const QImage& digitPicture(DigitInk ink, int index) {
    // Both ink sets are painted on the first call for either ink, before the index check, so even
    // a rejected index pays for them; the language initialises these statics once.
    static const auto blue = paintSet<kDigitPictureCount>([](int n) { return paintDigit(DigitInk::Blue, n); });
    static const auto red = paintSet<kDigitPictureCount>([](int n) { return paintDigit(DigitInk::Red, n); });
    if (index < 0 || index >= kDigitPictureCount) return nullImage();
    return (ink == DigitInk::Blue ? blue : red)[static_cast<std::size_t>(index)];
}

const QImage& segmentPicture(DigitInk ink, int index) {
    // Same scheme as digitPicture, with the eight single-segment pictures per ink.
    static const auto blue = paintSet<kSegmentPictureCount>([](int n) { return paintSegment(DigitInk::Blue, n); });
    static const auto red = paintSet<kSegmentPictureCount>([](int n) { return paintSegment(DigitInk::Red, n); });
    if (index < 0 || index >= kSegmentPictureCount) return nullImage();
    return (ink == DigitInk::Blue ? blue : red)[static_cast<std::size_t>(index)];
}

}  // namespace velmora::skin
