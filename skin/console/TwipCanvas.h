#pragma once
#include <QColor>
#include <QImage>
#include <QWidget>

namespace velmora {

// A retained picture drawn in twips: what is painted on it stays and is shown
// again at every repaint, so the console's background and graduations are
// painted once and never redrawn.
class TwipCanvas {
public:
    TwipCanvas() = default;
    // Grows or shrinks the picture to `pixels`; new area takes `back`, the rest stays.
    void resize(QSize pixels, const QColor& back);
    void clear(const QColor& back);
    const QImage& image() const { return m_image; }

    // A filled box from one corner to the other, both included (a box of no
    // width or height is a one-pixel line).
    void fillBox(int x1, int y1, int x2, int y2, const QColor& colour);
    // A plain one-pixel line.
    void line(int x1, int y1, int x2, int y2, const QColor& colour);

    // Pixel column or row of a twip coordinate (the pixel that holds it).
    static int pixelOf(int twips);

private:
    QImage m_image;
};

// Something the console's drawing routines paint on: the console window, its
// feature panels and the dialogs.
class PaintedSurface {
public:
    virtual ~PaintedSurface() = default;
    virtual TwipCanvas& canvas() = 0;
    // Outer size in twips.
    virtual double widthTwips() const = 0;
    virtual double heightTwips() const = 0;
    // Shows what was drawn.
    virtual void canvasChanged() = 0;
};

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
