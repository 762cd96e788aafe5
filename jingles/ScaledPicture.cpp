/*
 * A widget that draws into a backing QImage in its own user coordinates. setScale sets the left,
 * top, width and height that map onto the widget's pixel size, and pixelX/pixelY and unitX/unitY
 * convert in each direction. fillBox, line, text and clear paint through picture(), which first
 * fits the image to the widget's current size, and then schedule a repaint; paintEvent only copies
 * the image to the screen. Mouse events are reported in user units with a button mask.
 */
#include "jingles/ScaledPicture.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "controls/ImageButton.h"

namespace velmora {

ScaledPicture::ScaledPicture(const QString& name, int index, QWidget* parent, const QColor& back)
    : QWidget(parent), m_index(index), m_back(back) {
    // A non-negative index gives an object name of the form "name_3"; a negative index leaves the
    // name alone.
    setObjectName(index >= 0 ? QStringLiteral("%1_%2").arg(name).arg(index) : name);
    setMouseTracking(true);
    // The image always covers the whole widget, so Qt need not clear the area before painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A 1×1 placeholder until the first picture() call fits it to the widget.
    m_image = QImage(QSize(1, 1), QImage::Format_RGB32);
    m_image.fill(m_back);
}

void ScaledPicture::setScale(double left, double top, double width, double height) {
    m_left = left;
    m_top = top;
    // A zero width or height becomes 1, so pixelX and pixelY never divide by zero; a negative one
    // is kept and flips that axis.
    m_width = width == 0 ? 1 : width;
    m_height = height == 0 ? 1 : height;
}

// Example: after setScale(0, 0, 1000, 100) on a 200-pixel-wide widget, x = 500 maps to pixel 100.
// unitX and unitY guard a zero-sized widget with std::max.
double ScaledPicture::pixelX(double x) const { return (x - m_left) * double(width()) / m_width; }
double ScaledPicture::pixelY(double y) const { return (y - m_top) * double(height()) / m_height; }
double ScaledPicture::unitX(double px) const { return m_left + px * m_width / double(std::max(1, width())); }
double ScaledPicture::unitY(double py) const { return m_top + py * m_height / double(std::max(1, height())); }

void ScaledPicture::clear() {
    picture().fill(m_back);
    update();
}

void ScaledPicture::fillBox(double x1, double y1, double x2, double y2, const QColor& colour) {
    // Pixel bounds computed in floating point first, so a box far outside the
    // view (a bar that grew past the edge) cannot overflow the pixel range.
    double px1 = pixelX(std::min(x1, x2)), px2 = pixelX(std::max(x1, x2));
    double py1 = pixelY(std::min(y1, y2)), py2 = pixelY(std::max(y1, y2));
    QImage& image = picture();
    // Clamping to -1..size turns a box lying wholly off one side into a rectangle outside the
    // image, which the intersection then empties. Both corners count, so pixels 2.7 and 5.2 floor
    // to 2 and 5 and fill columns 2 through 5.
    px1 = std::clamp(std::floor(px1), -1.0, double(m_image.width()));
    px2 = std::clamp(std::floor(px2), -1.0, double(m_image.width()));
    py1 = std::clamp(std::floor(py1), -1.0, double(m_image.height()));
    py2 = std::clamp(std::floor(py2), -1.0, double(m_image.height()));
    const QRect r = QRect(QPoint(int(px1), int(py1)), QPoint(int(px2), int(py2))).intersected(image.rect());
    // Nothing is painted and no repaint is asked for when the box misses the image.
    if (r.isEmpty()) return;
    QPainter p(&image);
    p.fillRect(r, colour);
    update();
}

void ScaledPicture::line(double x1, double y1, double x2, double y2, const QColor& colour) {
    QPainter p(&picture());
    p.setPen(QPen(colour, 1));
    // The end points are floored to whole pixels, as in fillBox.
    p.drawLine(QPointF(std::floor(pixelX(x1)), std::floor(pixelY(y1))), QPointF(std::floor(pixelX(x2)), std::floor(pixelY(y2))));
    update();
}

void ScaledPicture::text(const QString& t, const QColor& colour) {
    QPainter p(&picture());
    p.setPen(colour);
    p.setFont(font());
    // The text starts at the top-left corner and is clipped to the image.
    p.drawText(QRect(0, 0, m_image.width(), m_image.height()), Qt::AlignLeft | Qt::AlignTop, t);
    update();
}

void ScaledPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, picture());
}

QImage& ScaledPicture::picture() const {
    // The image is refitted at each use: the old content keeps its top-left place, area that is
    // newly exposed takes the back colour, and a zero-sized widget still gets a 1×1 image.
    const QSize want = size().expandedTo(QSize(1, 1));
    if (m_image.size() != want) {
        QImage grown(want, QImage::Format_RGB32);
        grown.fill(m_back);
        QPainter(&grown).drawImage(0, 0, m_image);
        m_image = grown;
    }
    return m_image;
}

const QImage& ScaledPicture::image() const { return picture(); }

void ScaledPicture::mousePressEvent(QMouseEvent* e) {
    // Press and release report the one button that changed; the move event below reports every
    // button held.
    emit mouseDown(buttonMask(e->button()), unitX(e->position().x()), unitY(e->position().y()));
}
void ScaledPicture::mouseMoveEvent(QMouseEvent* e) {
    emit mouseMove(buttonMask(e->buttons()), unitX(e->position().x()), unitY(e->position().y()));
}
void ScaledPicture::mouseReleaseEvent(QMouseEvent* e) {
    emit mouseUp(buttonMask(e->button()), unitX(e->position().x()), unitY(e->position().y()));
}

}  // namespace velmora
