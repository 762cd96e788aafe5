#pragma once
#include <QColor>
#include <QImage>

namespace velmora::skin {

// The seven-segment digit pictures of the deck clocks: 94 x 156 pixels, segments
// on a black ground, unlit segments in dark teal.
inline constexpr int kDigitPictureWidth = 94;
inline constexpr int kDigitPictureHeight = 156;
inline constexpr int kDigitPictureCount = 11;   // 0..9 and the blank (blue) or dark tile (red)
inline constexpr int kSegmentPictureCount = 8;  // the single-segment pictures

enum class DigitInk { Blue, Red };

// The seven faces, in the order the single-segment pictures are numbered
// (the middle segment appears twice there, as pictures 2 and 6).
enum class Segment { Top, UpperLeft, Middle, LowerRight, Bottom, LowerLeft, UpperRight };

QColor unlitSegmentColour();           // red 0, green 41, blue 53
QColor litSegmentColour(DigitInk ink);  // cyan or red
QColor darkTileColour();               // red 64: every segment of the red blank

// Digit picture 0..9, or 10: a blank digit (blue) or the dark tile (red).
// Out-of-range indexes give a null image.
const QImage& digitPicture(DigitInk ink, int index);
// Single-segment picture 0..7: 0 top, 1 upper left, 2 middle, 3 lower right,
// 4 bottom, 5 lower left, 6 middle, 7 upper right. Out of range: a null image.
const QImage& segmentPicture(DigitInk ink, int index);

// Whether a digit 0..9 lights a segment.
bool digitLightsSegment(int digit, Segment segment);

}  // namespace velmora::skin
