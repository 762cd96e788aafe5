#pragma once
#include <QColor>
#include <QWidget>

#include "skin/console/TwipCanvas.h"

namespace velmora {

// A panel (a picture box) that keeps its painted picture.
class PaintedPanel : public QWidget, public PaintedSurface {
    Q_OBJECT
public:
    explicit PaintedPanel(QWidget* parent = nullptr, const QColor& back = QColor(0x40, 0x40, 0x40));
    // The picture, kept at the panel's size even while the panel is hidden.
    TwipCanvas& canvas() override;
    double widthTwips() const override;
    double heightTwips() const override;
    void canvasChanged() override { update(); }
    QColor backColour() const { return m_back; }

signals:
    void mouseMoved(int buttons);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    TwipCanvas m_canvas;
    QColor m_back;
};

}  // namespace velmora
