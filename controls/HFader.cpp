#include "controls/HFader.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "controls/KnobInput.h"
#include "controls/MouseMasks.h"
#include "core/Trap.h"
#include "core/Units.h"
#include "skin/knobs/KnobArt.h"

namespace velmora {
namespace {

const QString kModule = QStringLiteral("HFader");
constexpr double kKnobUnits = 10.0;    // the knob's own scale, both ways
constexpr double kRightStop = 85.0;    // knob Left at the highest value
constexpr double kLeftStop = -95.0;    // knob Left at the lowest value
constexpr double kCentreLeft = -5.0;   // knob Left at value 0
constexpr double kHalfTravel = 90.0;   // from the middle to either end
constexpr int kHeightTwips = 285;
constexpr int kDefaultWidthTwips = 5175;

// Rounds to one decimal, halves to even.
double rd1(double v) { return roundHalfEven(v * 10.0) / 10.0; }

}  // namespace

HFader::HFader(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    // No background of its own: the window's graduation marks show through.
    setAutoFillBackground(false);
    setFixedHeight(twipsToPixels(kHeightTwips));
    resize(twipsToPixels(kDefaultWidthTwips), twipsToPixels(kHeightTwips));
}

QRectF HFader::knobRect() const {
    const QImage& knob = skin::horizontalFaderKnob();
    const double x = (m_knobLeft - kScaleLeft) * width() / kScaleWidth;
    return QRectF(x, 0, knob.width(), knob.height());
}

QPointF HFader::toKnobUnits(const QPointF& px) const {
    const QRectF k = knobRect();
    return QPointF((px.x() - k.left()) * kKnobUnits / k.width(), (px.y() - k.top()) * kKnobUnits / k.height());
}

void HFader::resizeEvent(QResizeEvent*) {
    // The x scale follows the width by itself; the height is fixed at 285 twips.
    trapped(kModule, QStringLiteral("UserControl_Resize"), [&] { update(); });
}

double HFader::knobLeftFor(double value) const {
    return kCentreLeft + value * kHalfTravel / (value < 0 ? -double(m_lowest) : double(m_highest));
}

double HFader::valueAtKnobLeft(double left) const {
    const double fromCentre = left - kCentreLeft;
    return fromCentre * (fromCentre < 0 ? -double(m_lowest) : double(m_highest)) / kHalfTravel;
}

void HFader::setValueRange(float lowest, float highest) {
    trapped(kModule, QStringLiteral("setValueRange"), [&] {
        if (!(lowest < 0 && highest > 0))
            velmora::raise(ErrInvalidArgument,
                  QStringLiteral("A fader's range must hold 0 inside it: %1 to %2 refused").arg(lowest).arg(highest));
        m_lowest = lowest;
        m_highest = highest;
        setCurrPitch(m_currentValue);
    });
}

void HFader::setCurrPitch(float vNewValue) {
    trapped(kModule, QStringLiteral("CurrPitch"), [&] {
        // The value is kept as given; the knob stops at the ends of its track,
        // as a drag does, so a value beyond the range never draws it off the track.
        m_knobLeft = std::clamp(knobLeftFor(vNewValue), kLeftStop, kRightStop);
        m_mark.reset();
        m_currentValue = vNewValue;
        if (m_highlight) paintMark(true);
        update();
    });
}

void HFader::RefreshControl() {
    trapped(kModule, QStringLiteral("RefreshControl"), [&] { repaint(); });
}

void HFader::Highlight(bool SwitchOn) {
    trapped(kModule, QStringLiteral("Highlight"), [&] {
        m_highlight = SwitchOn;
        paintMark(SwitchOn);
    });
}

void HFader::paintMark(bool on) {
    m_mark = on ? QColor(255, 0, 0) : QColor(211, 211, 211);
    update();
}

void HFader::mousePressEvent(QMouseEvent* e) {
    trapped(kModule, QStringLiteral("picKnob_MouseDown"), [&] {
        if (m_capture.press(knobRect().contains(e->position()) ? 0 : -1) < 0) return;
        m_dragging = true;
        // Kept exact: a rounded grab point would make the knob jump at the first move.
        m_grabX = float(toKnobUnits(e->position()).x());
    });
}

void HFader::mouseReleaseEvent(QMouseEvent* e) {
    trapped(kModule, QStringLiteral("picKnob_MouseUp"), [&] {
        if (m_capture.release(e->buttons()) < 0) return;
        m_dragging = false;
        repaint();
    });
}

void HFader::mouseMoveEvent(QMouseEvent* e) {
    // Moves reach the knob while it holds the mouse, or when they pass over it;
    // the others are left to the area around the fader, as over its background.
    if (m_capture.move(knobRect().contains(e->position()) ? 0 : -1) < 0) {
        e->ignore();
        return;
    }
    const QPointF k = toKnobUnits(e->position());
    knobMouseMove(skin::eventButtonMask(e), skin::shiftMask(e->modifiers()), float(k.x()), float(k.y()));
}

void HFader::knobMouseMove(qint16 button, qint16 shift, float x, float y) {
    trapped(kModule, QStringLiteral("picKnob_MouseMove"), [&] {
        QPointer<HFader> self(this);
        emit MouseMove(button, shift, x, y);
        if (!self || !m_dragging || button != 1) return;  // only the left button alone drags

        // The knob goes where it keeps the grabbed point under the pointer, however
        // far the pointer went since the last move, so a fast drag lands where it ends.
        const double knobWidthUnits = width() > 0 ? knobRect().width() * kScaleWidth / width() : 0.0;
        double wanted = m_knobLeft + (double(x) - m_grabX) * knobWidthUnits / kKnobUnits;
        // End stops: pushing past an end pins the knob there and ends the drag.
        // The pointer moves by whole pixels, so within a pixel of an end is at it.
        const double pixel = width() > 0 ? kScaleWidth / width() : 0.0;
        if (wanted > kRightStop || wanted < kLeftStop) {
            wanted = std::clamp(wanted, kLeftStop, kRightStop);
            m_dragging = false;
        } else if (wanted > kRightStop - pixel) {
            wanted = kRightStop;
        } else if (wanted < kLeftStop + pixel) {
            wanted = kLeftStop;
        }
        if (std::abs(wanted - m_knobLeft) < 1e-6) return;  // the knob did not move: the value stays

        // The value has one decimal; the knob stands exactly where that value is.
        const float value = float(std::clamp(rd1(valueAtKnobLeft(wanted)), double(m_lowest), double(m_highest)));
        m_knobLeft = std::clamp(knobLeftFor(value), kLeftStop, kRightStop);
        update();
        if (value == m_currentValue) return;
        m_currentValue = value;
        emit PitchChanged(value);
    });
}

void HFader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The groove with its lighter line one pixel below, from x -86 to 95.
    const auto xPx = [&](double x) { return (x - kScaleLeft) * width() / kScaleWidth; };
    const int grooveY = height() / 2;
    p.setPen(colorFromBgr(0x050505));
    p.drawLine(QPointF(xPx(-86), grooveY), QPointF(xPx(95), grooveY));
    p.setPen(colorFromBgr(0x969696));
    p.drawLine(QPointF(xPx(-85.5), grooveY + 1), QPointF(xPx(95.5), grooveY + 1));

    const QRectF k = knobRect();
    const QPointF topLeft(std::round(k.left()), k.top());
    p.drawImage(topLeft, skin::horizontalFaderKnob());
    if (m_mark) {
        // The mark: a thin upright bar from (4.5, 1.5) to (5, 8) in knob units.
        const double ux = k.width() / kKnobUnits, uy = k.height() / kKnobUnits;
        const QRectF mark(topLeft.x() + 4.5 * ux, topLeft.y() + 1.5 * uy, 0.5 * ux + 1, 6.5 * uy + 1);
        p.fillRect(mark.toAlignedRect().intersected(QRect(topLeft.toPoint(), k.size().toSize())), *m_mark);
    }
}

}  // namespace velmora
