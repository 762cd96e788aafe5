#include "skin/knobs/KnobArt.h"

#include <QLinearGradient>
#include <QPainter>

namespace velmora::skin {
namespace {

// A raised cap: dark rubber rim, a bright brushed-aluminium face, light top edge.
void paintCap(QPainter& p, const QRectF& r, Qt::Orientation ridges) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(18, 18, 20));
    p.drawRoundedRect(r, 3, 3);

    const QRectF face = r.adjusted(1.5, 1.5, -1.5, -1.5);
    QLinearGradient g(face.topLeft(), ridges == Qt::Vertical ? face.topRight() : face.bottomLeft());
    g.setColorAt(0.0, QColor(150, 154, 160));
    g.setColorAt(0.35, QColor(236, 238, 242));
    g.setColorAt(0.5, QColor(250, 250, 252));
    g.setColorAt(0.65, QColor(228, 230, 234));
    g.setColorAt(1.0, QColor(120, 124, 130));
    p.setBrush(g);
    p.drawRoundedRect(face, 2, 2);

    // Grip ridges across the face.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(170, 174, 180));
    if (ridges == Qt::Vertical) {
        for (int x = int(face.left()) + 3; x < face.right() - 2; x += 4)
            p.drawLine(QPointF(x, face.top() + 2), QPointF(x, face.bottom() - 2));
    } else {
        for (int y = int(face.top()) + 3; y < face.bottom() - 2; y += 4)
            p.drawLine(QPointF(face.left() + 2, y), QPointF(face.right() - 2, y));
    }
}

// A cap of the given size with a dark slot where the control paints its mark or line.
QImage makeKnob(QSize size, Qt::Orientation ridges, const QRectF& slot) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    paintCap(p, QRectF(QPointF(0, 0), QSizeF(size)), ridges);
    p.fillRect(slot, QColor(40, 40, 44));
    return img;
}

QImage makeVerticalFaderKnob() {
    QImage img = makeKnob(QSize(27, 33), Qt::Horizontal, QRectF(2, 15, 23, 3));
    // The light centre line that marks the fader's level.
    QPainter p(&img);
    p.fillRect(QRectF(3, 16, 21, 1), QColor(255, 255, 255));
    return img;
}

}  // namespace

const QImage& horizontalFaderKnob() {
    static const QImage img = makeKnob(QSize(33, 18), Qt::Vertical, QRectF(14, 2, 4, 14));
    return img;
}

const QImage& verticalFaderKnob() {
    static const QImage img = makeVerticalFaderKnob();
    return img;
}

const QImage& crossFaderKnob() {
    static const QImage img = makeKnob(QSize(33, 27), Qt::Vertical, QRectF(14, 3, 4, 21));
    return img;
}

}  // namespace velmora::skin
