#pragma once
#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

namespace velmora {

// A self-drawn vertical gain slider, -100 (knob at the bottom) to +100 (top).
// The knob carries a mark tinted by its distance from the middle: red below,
// white at the middle, green above. Owners set the gain with setCurrGain (no
// event) and read it back on EQBandChanged.
//
// Coordinates: the control's y runs upwards from -86 at the bottom edge to 204
// at the top edge; the knob position is the y of its top edge (0..204, 104 is
// gain 0). On the knob, y runs from 0 at its top to 10 at its bottom.
class VEQFader : public QWidget {
    Q_OBJECT
public:
    static constexpr double kScaleTop = 204;
    static constexpr double kScaleHeight = 290;  // the scale runs downwards by this much
    static constexpr double kMiddle = 104;

    explicit VEQFader(QWidget* parent = nullptr);

    void RaiseEventOnScroll(bool EventOnScroll) { m_scrollEvents = EventOnScroll; }
    qint16 CurrGain() const;
    // Clamps to -100..100, places and tints the knob; raises no event.
    void setCurrGain(qint16 vNewValue);
    void RefreshControl() { update(); }
    void SetToolTipText(const QString& ToolTip) { m_knobToolTip = ToolTip; }

    // Model values, for the owner and tests.
    double KnobPosition() const { return m_knobPos; }
    std::optional<QColor> MarkColour() const { return m_mark; }
    QString KnobToolTip() const { return m_knobToolTip; }
    // The knob's rectangle in widget pixels, and a control y as a widget pixel row.
    QRectF knobRect() const;
    double yToPixels(double y) const;
    // The tint of the mark for a knob position.
    static QColor diodeColourFor(double position);

signals:
    void EQBandChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double knobYAt(double widgetY) const;  // a widget pixel row as knob units
    qint16 gainFromKnob() const;
    void SetDiodeColor();

    qint16 m_gain = 0;
    double m_knobPos = kMiddle;
    bool m_scrollEvents = false;
    double m_grabY = 0;
    double m_lastY = 0;
    std::optional<QColor> m_mark;  // none until the first set or drag
    Qt::MouseButtons m_pressedOnKnob;
    QString m_knobToolTip;
};

}  // namespace velmora
