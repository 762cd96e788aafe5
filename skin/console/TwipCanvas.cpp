/*
 * Keeps the drawn picture in a QImage sized in pixels, while callers give coordinates in twips
 * that pixelOf converts before painting. resize must run first, since fillBox and line do nothing
 * on a null image.
 */
#include "skin/console/TwipCanvas.h"

#include <QPainter>
#include <cmath>

#include "core/Units.h"

namespace velmora {

// floor rather than truncation, so a negative twip coordinate falls in the pixel to its left
// instead of in pixel 0.
int TwipCanvas::pixelOf(int twips) { return int(std::floor(double(twips) / kTwipsPerPixel)); }

void TwipCanvas::resize(QSize pixels, const QColor& back) {
    if (m_image.size() == pixels) return;
    // A zero size is raised to 1, so the image is never null after a resize. The old picture is
    // copied at the origin, so shrinking crops its right and bottom.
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
    // normalized lets the corners come in either order; a QRect built from two points includes
    // both end pixels.
    const QRect box = QRect(QPoint(pixelOf(x1), pixelOf(y1)), QPoint(pixelOf(x2), pixelOf(y2))).normalized();
    QPainter p(&m_image);
    p.fillRect(box, colour);
}

void TwipCanvas::line(int x1, int y1, int x2, int y2, const QColor& colour) {
    if (m_image.isNull()) return;
    QPainter p(&m_image);
    // Width 0 is Qt's cosmetic pen, one pixel wide at any scale.
    p.setPen(QPen(colour, 0));
    p.drawLine(pixelOf(x1), pixelOf(y1), pixelOf(x2), pixelOf(y2));
}

}  // namespace velmora
