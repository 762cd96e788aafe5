#include "skin/console/TwipCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "controls/MouseMasks.h"
#include "core/Units.h"

namespace velmora {

int TwipCanvas::pixelOf(int twips) { return int(std::floor(double(twips) / kTwipsPerPixel)); }

void TwipCanvas::resize(QSize pixels, const QColor& back) {
    if (m_image.size() == pixels) return;
    QImage next(pixels.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    next.fill(back);
    if (!m_image.isNull()) {
        QPainter p(&next);
        p.drawImage(0, 0, m_image);
    }
    m_image = next;
}

void TwipCanvas::clear(const QColor& back) { m_image.fill(back); }

void TwipCanvas::fillBox(int x1, int y1, int x2, int y2, const QColor& colour) {
    if (m_image.isNull()) return;
    const QRect box = QRect(QPoint(pixelOf(x1), pixelOf(y1)), QPoint(pixelOf(x2), pixelOf(y2))).normalized();
    QPainter p(&m_image);
    p.fillRect(box, colour);
}

void TwipCanvas::line(int x1, int y1, int x2, int y2, const QColor& colour) {
    if (m_image.isNull()) return;
    QPainter p(&m_image);
    p.setPen(QPen(colour, 0));
    p.drawLine(pixelOf(x1), pixelOf(y1), pixelOf(x2), pixelOf(y2));
}

PaintedPanel::PaintedPanel(QWidget* parent, const QColor& back) : QWidget(parent), m_back(back) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    m_canvas.resize(QSize(1, 1), back);
}

TwipCanvas& PaintedPanel::canvas() {
    m_canvas.resize(size(), m_back);
    return m_canvas;
}

double PaintedPanel::widthTwips() const { return double(width()) * kTwipsPerPixel; }
double PaintedPanel::heightTwips() const { return double(height()) * kTwipsPerPixel; }

void PaintedPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, canvas().image());
}

void PaintedPanel::resizeEvent(QResizeEvent*) { m_canvas.resize(size(), m_back); }

void PaintedPanel::mouseMoveEvent(QMouseEvent* e) { emit mouseMoved(skin::buttonMask(e->buttons())); }

}  // namespace velmora
