/*
 * Converts the console's layout and colour values: twips to pixels and back, rounded to nearest
 * with halves to even under the default rounding mode, and colours between QColor and a packed
 * integer that holds red in its low byte, green in the middle byte and blue in the high byte.
 * Every helper is a stateless inline function.
 */
#pragma once
#include <QColor>
#include <QPoint>
#include <QRect>
#include <cmath>

namespace velmora {

// The console's rounding: to nearest, halves to even.
inline double roundHalfEven(double v) { return std::nearbyint(v); }
// vbRound(2.5) gives 2 and vbRound(3.5) gives 4.
inline int vbRound(double v) { return static_cast<int>(std::nearbyint(v)); }

// Twips: the layout unit of the console, 15 to a pixel.
inline constexpr int kTwipsPerPixel = 15;
inline double twipsToPixelsF(double twips) { return twips / kTwipsPerPixel; }
// 22.5 twips is 1.5 pixels and becomes 2, while 37.5 twips is 2.5 pixels and also becomes 2.
inline int twipsToPixels(double twips) { return vbRound(twips / kTwipsPerPixel); }
inline int pixelsToTwips(double pixels) { return vbRound(pixels * kTwipsPerPixel); }
inline QRect twipsRect(double left, double top, double width, double height) {
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

// Colours are stored as 0xBBGGRR.
inline int clampComponent(double v) { return v < 0 ? 0 : (v > 255 ? 255 : vbRound(v)); }
inline QColor rgbClamped(double r, double g, double b) {
    return QColor(clampComponent(r), clampComponent(g), clampComponent(b));
}
inline QColor colorFromBgr(qint64 bgr) {
    // Only the low 24 bits count, so 0x1000000FF gives pure red.
    const auto v = static_cast<quint32>(bgr & 0xFFFFFF);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}
inline qint32 bgrFromColor(const QColor& c) { return qint32(c.red() | (c.green() << 8) | (c.blue() << 16)); }
// Components are clamped before packing, so bgr(300, 0, -5) gives 0x0000FF.
inline qint32 bgr(int r, int g, int b) {
    return qint32(clampComponent(r) | (clampComponent(g) << 8) | (clampComponent(b) << 16));
}

}  // namespace velmora
