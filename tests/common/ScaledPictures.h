#pragma once
// Reading back what a jingle panel's picture box shows, in the box's own units.
#include <QColor>
#include <QImage>
#include <cmath>

#include "jingles/ScaledPicture.h"

namespace velmora::test {

// The colour the box shows at a point given in its scale units, as its own
// painting puts it on screen; invalid outside the box.
inline QColor shownAt(ScaledPicture& box, double x, double y) {
    const QImage img = box.grab().toImage();
    const QPoint p(int(std::floor(box.pixelX(x))), int(std::floor(box.pixelY(y))));
    return img.rect().contains(p) ? QColor(img.pixel(p)) : QColor();
}

}  // namespace velmora::test
