/*
 * Paints the gain slider's cap and the check label's tick with QPainter into transparent ARGB32
 * images. Each getter keeps its picture in a function-local static, so the first call paints it
 * and every later call returns that same image.
 */
#include "skin/marks/MarkArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace velmora::skin {
namespace {

QImage paintEqKnob() {
    QImage img(kEqKnobWidth, kEqKnobHeight, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    // The gradient runs left to right only, so each column has one shade: dark at both edges and
    // brightest at 0.35 of the width, about x 3.9 of 11.
    QLinearGradient body(0, 0, kEqKnobWidth, 0);
    body.setColorAt(0.0, QColor(120, 122, 128));
    body.setColorAt(0.35, QColor(226, 228, 232));
    body.setColorAt(1.0, QColor(92, 94, 100));
    p.fillRect(QRect(0, 0, kEqKnobWidth, kEqKnobHeight), body);
    // Grip ridges above and below the slot.
    p.setPen(QColor(70, 72, 78));
    // Rows 3 and 6 lie above the slot (rows 9 to 13) and rows 16 and 19 below it; x 1 to 9 leaves
    // the outline columns free.
    for (int y : {3, 6, 16, 19}) p.drawLine(1, y, kEqKnobWidth - 2, y);
    // The slot that carries the tinted mark.
    p.fillRect(QRect(1, 9, kEqKnobWidth - 2, 5), QColor(18, 18, 20));
    p.setPen(QColor(20, 20, 22));
    p.setBrush(Qt::NoBrush);
    // The pen adds a pixel to the rectangle's size, so width minus one puts the outline on columns
    // 0 and 10 of the 11.
    p.drawRect(QRect(0, 0, kEqKnobWidth - 1, kEqKnobHeight - 1));
    return img;
}

QImage paintTick() {
    QImage img(kTickWidth, kTickHeight, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tick;
    tick.moveTo(1.5, 5.5);
    tick.lineTo(4.5, 8.8);
    tick.lineTo(10.5, 1.5);
    p.setBrush(Qt::NoBrush);
    // The same path is stroked twice: a 3.6-wide dark pen, then a 1.8-wide red one over it,
    // leaving 0.9 pixels of dark on each side.
    p.setPen(QPen(QColor(16, 10, 10), 3.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    p.setPen(QPen(tickColour(), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    return img;
}

}  // namespace

const QImage& eqKnobPicture() {
    static const QImage knob = paintEqKnob();
    return knob;
}

QColor tickColour() { return QColor(251, 5, 5); }

const QImage& checkTickPicture() {
    static const QImage tick = paintTick();
    return tick;
}

}  // namespace velmora::skin
