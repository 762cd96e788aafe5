#pragma once
#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace velmora {

// A deck's self-drawn progress bar: the bar is drawn into a persistent image in
// the owner's units (a user scale, ScaleWidth units across), grid tiles lie over
// it, and presses, moves and releases on the grid are reported in the same units.
// While the deck's pitch-reset button is armed (the meter asks its owner at each
// press and release), a press and a release mark a glide range with two pointers.
class ProgMeter : public QWidget {
    Q_OBJECT
public:
    explicit ProgMeter(QWidget* parent = nullptr);

    // Draws the bar up to ProgLevel when the redraw rule allows: 500 units or
    // more past the last drawn level, or not past it at all. Negative levels are ignored.
    void Prog(qint32 ProgLevel);
    // Clears the bar, sets the scale and colours (0xBBGGRR), lays out the twelve
    // grid tiles again and hides both pointers. A scale of 0 or less is logged
    // and the previous scale kept.
    void SetMeterParams(qint32 ScaleWidth, qint32 BackColor, qint32 LowColor, qint32 HighColor, qint32 WarningPoint);
    // Tells the meter its deck (0 or 1); another index is logged and refused.
    void InitializeComponent(qint16 Instance);
    // How the meter learns whether its deck's pitch-reset button is armed; the
    // deck keeps that state, the meter only asks. Without it the meter is never armed.
    void setArmedQuery(std::function<bool()> armed) { m_armed = std::move(armed); }

    // Model values, for the owner and tests.
    double ScaleWidth() const;
    qint32 LastDrawnLevel() const { return m_lastDrawn; }
    qint16 Instance() const { return m_instance; }
    int GridTileCount() const { return static_cast<int>(m_tileLeftsTwips.size()); }
    bool PointerVisible(int which) const { return m_pointers[which & 1].visible; }
    // The pointer's centre in meter units.
    double PointerPosition(int which) const;
    // A meter-unit position as a pixel column of the control.
    double unitsToPixels(double units) const;
    // The persistent drawing of the bar (without grid, line and pointers).
    const QImage& BarImage() const;

signals:
    void MouseDown(float X);
    void MouseMove(float X);
    void MouseUp(float X, qint16 TimerInterval, float StartX);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Pointer {
        bool visible = false;
        double left = 0;  // meter units
    };

    double widthTwips() const;
    int tileAt(double xPixels) const;
    float positionOf(int tile, double xPixels) const;
    bool armed() const;
    void clearBar();
    void fillBox(double x1, double x2, const QColor& colour);
    void placePointer(int which, float position);

    void syncBarSize() const;

    mutable QImage m_bar;  // follows the widget's size, even while it is hidden
    std::optional<double> m_scaleWidth;  // until set, the scale is the width in twips
    QColor m_backColour;
    QColor m_lowColour;
    QColor m_highColour;
    qint32 m_warningPoint = 0;
    qint16 m_instance = 0;
    std::function<bool()> m_armed;
    float m_startX = 0;
    qint32 m_lastDrawn = 0;
    std::vector<double> m_tileLeftsTwips;
    Pointer m_pointers[2];
    int m_captureTile = -1;  // the tile that took the press while a button is held
};

}  // namespace velmora
