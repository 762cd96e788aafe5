#pragma once
#include <QWidget>

#include "controls/KnobInput.h"

namespace velmora {

// A deck's vertical channel fader: volume 100 with the knob at the top, 0 at the
// bottom. Its vertical scale runs from -5 at the top edge over 120 units, whatever
// its height; the knob's Top is kept in those units. The knob has its own scale,
// -5 at its top edge to +5 at its bottom edge, and all mouse input comes from it.
class VFader : public QWidget {
    Q_OBJECT
public:
    explicit VFader(QWidget* parent = nullptr);

    // The volume read from the knob's position, 0..100. It is the exact inverse of
    // setCurrVolume, so a volume set is the volume read, at any fader height.
    qint16 CurrVolume() const;
    // Moves the knob to the volume, limited to 0..100; raises no event.
    void setCurrVolume(qint16 vNewValue);
    void RefreshControl();

    // The model, for the owner's checks.
    double knobTop() const { return m_knobCentre - knobHeightUnits() / 2; }
    // The knob's height in the fader's vertical units.
    double knobHeightUnits() const;
    // Where the knob stands for a volume: its top stop is -5, its bottom stop the
    // place of volume 0.
    double topForVolume(double v) const;
    QRectF knobRect() const;

    static constexpr double kScaleTop = -5.0;
    static constexpr double kScaleHeight = 120.0;

signals:
    // During a drag, when the knob's rounded position has changed: the volume that
    // CurrVolume then reads.
    void VolumeChanged(qint16 NewVal);
    // A button released over the knob: masks, position in knob units, and the volume.
    void MouseUp(qint16 Button, qint16 Shift, float X, float Y, qint16 CurrVal);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QPointF toKnobUnits(const QPointF& px) const;
    double unitsToPixels(double units) const { return (units - kScaleTop) * height() / kScaleHeight; }
    void knobMouseMove(qint16 button, float y);
    qint16 volumeAt(double top) const;

    void setKnobTop(double top) { m_knobCentre = top + knobHeightUnits() / 2; }

    // The knob is kept by its centre: the knob's height in scale units follows the
    // fader's height, and a resize (Qt sends one at first show) must not change the
    // volume that was set.
    double m_knobCentre = 0.0;
    skin::KnobCapture m_capture;
    // Kept from drag to drag for the life of the control.
    qint16 m_grabY = 0;
    float m_lastY = 0.0f;
    qint16 m_lastKnobPosition = 0;
    bool m_moveToggle = false;
};

}  // namespace velmora
