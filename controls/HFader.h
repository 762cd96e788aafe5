#pragma once
#include <QColor>
#include <QWidget>

#include "controls/KnobInput.h"
#include <optional>

namespace velmora {

// A horizontal knob fader with a value from -90 to 90, or the range its owner
// gives it. Its own x scale runs from -98 at the left edge over 205 units; the
// knob's Left (in those units) travels from -95 to 85: the left end stands for the
// lowest value, the middle (-5) for 0 and the right end for the highest, each half
// of the track evenly spread, so with the default range Left plus 5 is the value.
// The knob has its own 10 x 10 unit scale, and all mouse input of the fader comes
// from the knob: a press on it starts a drag, during which the knob stays under
// the pointer where it was grabbed.
class HFader : public QWidget {
    Q_OBJECT
public:
    explicit HFader(QWidget* parent = nullptr);

    float CurrPitch() const { return m_currentValue; }
    // Stores the value, unclamped, and moves the knob to it, no further than the
    // ends of its track; raises no event.
    void setCurrPitch(float vNewValue);
    // The values the two ends of the track stand for (-90 and 90 unless set);
    // `lowest` below 0 and `highest` above it, 0 staying in the middle. The knob
    // moves to the current value on the new scale; nothing is raised.
    void setValueRange(float lowest, float highest);
    float lowestValue() const { return m_lowest; }
    float highestValue() const { return m_highest; }
    // Where the knob stands for `value` (its Left, unclamped) and the value a
    // knob at `left` stands for, on this fader's scale.
    double knobLeftFor(double value) const;
    double valueAtKnobLeft(double left) const;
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
    float m_grabX = 0.0f;  // where the knob was grabbed, in knob units, as the moves see it
    bool m_highlight = false;
    std::optional<QColor> m_mark;
    float m_lowest = -90.0f;
    float m_highest = 90.0f;
};

}  // namespace velmora
