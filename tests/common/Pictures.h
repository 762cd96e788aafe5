#pragma once
// Reading what a widget shows: its picture, pixels and colours.
#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdlib>

namespace velmora::test {

// What the widget shows now, as 32-bit RGB.
inline QImage shot(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// A pixel's colour without its alpha, to compare with rgb().
inline QRgb rgbAt(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }
inline QRgb rgb(int r, int g, int b) { return QColor(r, g, b).rgb() & 0xFFFFFF; }

// Two colours within `tolerance` of each other in every channel.
inline bool sameColour(const QColor& a, const QColor& b, int tolerance = 8) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// "(r,g,b)", for failure messages.
inline QString rgbText(const QColor& c) { return QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue()); }

}  // namespace velmora::test
