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

}  // namespace velmora
