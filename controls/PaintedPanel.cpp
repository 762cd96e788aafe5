/*
 * Backs a panel with a TwipCanvas kept at the widget's size in its back colour. The panel paints
 * that picture, gives its size in twips and reports mouse moves as a button mask.
 */
#include "controls/PaintedPanel.h"

#include <QMouseEvent>
#include <QPainter>

#include "controls/MouseMasks.h"
#include "core/Units.h"

namespace velmora {

PaintedPanel::PaintedPanel(QWidget* parent, const QColor& back) : QWidget(parent), m_back(back) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    // The canvas starts at 1×1 until a resize event or a canvas() call gives it the panel's size.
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
