#pragma once
#include <QColor>
#include <QWidget>

#include "controls/KnobInput.h"
#include <optional>

namespace velmora {

// A horizontal knob fader with a value from -90 to 90. Its own x scale runs from
// -98 at the left edge over 205 units; the knob's Left (in those units) plus 5 is
// the value. The knob has its own 10 x 10 unit scale, and all mouse input of the
// fader comes from the knob: a press on it starts a drag, and every later move
// until the release is measured from the knob's moving left edge.
class HFader : public QWidget {
    Q_OBJECT
public:
    explicit HFader(QWidget* parent = nullptr);

    float CurrPitch() const { return m_currentValue; }
    // Stores the value, unclamped, and moves the knob to it, no further than the
    // ends of its track (values -90 and 90); raises no event.
    void setCurrPitch(float vNewValue);
    void RefreshControl();
    // Paints the knob's mark red (on) or light grey (off) and remembers the switch.
    void Highlight(bool SwitchOn);

    // The model, for the owner's checks: the knob's Left in the fader's x units and
    // the colour of the mark on the knob (none after a clear).
    double knobLeft() const { return m_knobLeft; }
    std::optional<QColor> markColor() const { return m_mark; }
    bool isDragging() const { return m_dragging; }
    // The knob's rectangle in pixels, from the model.
    QRectF knobRect() const;

    static constexpr double kScaleLeft = -98.0;
    static constexpr double kScaleWidth = 205.0;

signals:
    void PitchChanged(float NewVal);
    // Every mouse move over the knob, position in knob units from the knob's top left.
    void MouseMove(qint16 Button, qint16 Shift, float X, float Y);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QPointF toKnobUnits(const QPointF& px) const;
    void knobMouseMove(qint16 button, qint16 shift, float x, float y);
    void paintMark(bool on);

    double m_knobLeft = -5.0;  // value 0
    float m_currentValue = 0.0f;
    bool m_dragging = false;
    skin::KnobCapture m_capture;
    qint16 m_grabX = 0;
    bool m_highlight = false;
    std::optional<QColor> m_mark;
    // Kept from move to move for the life of the control.
    float m_lastX = 0.0f;
    float m_lastValue = 0.0f;
    bool m_moveToggle = false;
};

}  // namespace velmora
