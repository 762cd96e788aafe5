#pragma once
#include <QColor>
#include <QImage>
#include <QWidget>

namespace velmora {

// A picture box of the jingle panel with a user scale: drawing and the mouse
// work in the box's own units (left, top, width, height), the way the progress
// boxes (ms of the jingle), the volume wedges (0..100), the level strips and
// the editor's time strip (ms of the track) are addressed. What is drawn stays
// until the box is cleared.
class ScaledPicture : public QWidget {
    Q_OBJECT
public:
    explicit ScaledPicture(const QString& name, int index, QWidget* parent, const QColor& back = Qt::black);

    int index() const { return m_index; }
    void setScale(double left, double top, double width, double height);
    double scaleLeft() const { return m_left; }
    double scaleWidth() const { return m_width; }
    double scaleHeight() const { return m_height; }

    void clear();
    // A filled box between two corners in scale units, both included; corners
    // outside the box are clipped.
    void fillBox(double x1, double y1, double x2, double y2, const QColor& colour);
    void line(double x1, double y1, double x2, double y2, const QColor& colour);
    // Text at the top left corner, in the box's font.
    void text(const QString& text, const QColor& colour);

    const QImage& image() const;
    QColor backColour() const { return m_back; }

    // Scale units of a pixel position, and back.
    double unitX(double px) const;
    double unitY(double py) const;
    double pixelX(double x) const;
    double pixelY(double y) const;

signals:
    // Mouse events with the button mask (1 left, 2 right, 4 middle) and the position in scale units.
    void mouseDown(int button, double x, double y);
    void mouseMove(int buttons, double x, double y);
    void mouseUp(int button, double x, double y);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    // The picture follows the box's size, also while the box is hidden.
    QImage& picture() const;

    int m_index;
    QColor m_back;
    mutable QImage m_image;
    double m_left = 0, m_top = 0, m_width = 1, m_height = 1;
};

}  // namespace velmora
