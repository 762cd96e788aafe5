#include "controls/VFader.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>

#include "controls/KnobInput.h"
#include "controls/MouseMasks.h"
#include "core/Trap.h"
#include "core/Units.h"
#include "skin/knobs/KnobArt.h"

namespace velmora {
namespace {

const QString kModule = QStringLiteral("VFader");
constexpr double kKnobHeightTwips = 495.0;
constexpr double kKnobUnitsDown = 10.0;            // -5 at the knob's top edge to +5 at its bottom
constexpr double kKnobTwipsAcross = 49.4989;       // one knob unit across
constexpr double kTopStop = -5.0;
constexpr int kWidthTwips = 500;
constexpr int kDefaultHeightTwips = 3735;

}  // namespace

VFader::VFader(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    // No background of its own: the window's graduation ticks beneath show through.
    setAutoFillBackground(false);
    setFixedWidth(twipsToPixels(kWidthTwips));
    resize(twipsToPixels(kWidthTwips), twipsToPixels(kDefaultHeightTwips));
    setKnobTop(topForVolume(0));
}

double VFader::knobHeightUnits() const {
    return kKnobHeightTwips * kScaleHeight / std::max(1.0, double(height()) * kTwipsPerPixel);
}

double VFader::topForVolume(double v) const { return (100.0 - v) - knobHeightUnits() / 2 + 4; }

qint16 VFader::volumeAt(double top) const {
    const int v = vbRound(100.0 - (top + knobHeightUnits() / 2 - 4));
    return qint16(std::clamp(v, 0, 100));
}

qint16 VFader::CurrVolume() const {
    qint16 result = 0;
    trapped(kModule, QStringLiteral("CurrVolume"), [&] { result = volumeAt(knobTop()); });
    return result;
}

void VFader::setCurrVolume(qint16 vNewValue) {
    trapped(kModule, QStringLiteral("CurrVolume"), [&] {
        const int v = std::clamp(int(vNewValue), 0, 100);
        setKnobTop(topForVolume(v));
        update();
    });
}

void VFader::RefreshControl() { repaint(); }

QRectF VFader::knobRect() const {
    const QImage& knob = skin::verticalFaderKnob();
    return QRectF(0, unitsToPixels(knobTop()), knob.width(), knob.height());
}

QPointF VFader::toKnobUnits(const QPointF& px) const {
    const QRectF k = knobRect();
    return QPointF(px.x() * kTwipsPerPixel / kKnobTwipsAcross,
                   (px.y() - k.top()) * kKnobUnitsDown / k.height() - kKnobUnitsDown / 2);
}

void VFader::resizeEvent(QResizeEvent*) {
    trapped(kModule, QStringLiteral("UserControl_Resize"), [&] { update(); });
}

void VFader::mousePressEvent(QMouseEvent* e) {
    trapped(kModule, QStringLiteral("picKnob_MouseDown"), [&] {
        if (m_capture.press(knobRect().contains(e->position()) ? 0 : -1) < 0) return;
        m_grabY = qint16(vbRound(toKnobUnits(e->position()).y()));
    });
}

void VFader::mouseReleaseEvent(QMouseEvent* e) {
    trapped(kModule, QStringLiteral("picKnob_MouseUp"), [&] {
        if (m_capture.release(e->buttons()) < 0) return;
        repaint();
        const QPointF k = toKnobUnits(e->position());
        emit MouseUp(skin::eventButtonMask(e), skin::shiftMask(e->modifiers()), float(k.x()), float(k.y()),
                     CurrVolume());
    });
}

void VFader::mouseMoveEvent(QMouseEvent* e) {
    if (m_capture.move(knobRect().contains(e->position()) ? 0 : -1) < 0) return;
    knobMouseMove(skin::eventButtonMask(e), float(toKnobUnits(e->position()).y()));
}

void VFader::knobMouseMove(qint16 button, float y) {
    trapped(kModule, QStringLiteral("picKnob_MouseMove"), [&] {
        // The stops: the knob never goes above -5 (volume 100) nor below the place
        // of volume 0, so a fully lowered fader reads 0.
        const double topStop = std::min(kTopStop, topForVolume(100));
        const double bottomStop = topForVolume(0);
        const double top = knobTop();
        constexpr double kSlack = 1e-9;  // the knob is kept by its centre: allow for rounding
        if (top >= bottomStop - kSlack && y > m_lastY) return;
        if (top <= topStop + kSlack && y < m_lastY) {
            setKnobTop(topStop);
            update();
            return;
        }
        // Only a move of at least a whole knob unit with the left button alone drags.
        if (vbRound(y) == vbRound(m_lastY) || button != 1) return;

        // The knob follows on every second qualifying step.
        if (m_moveToggle) {
            setKnobTop(std::clamp(double(vbRound(top) + vbRound(y) - m_grabY), topStop, bottomStop));
            update();
        }
        if (vbRound(knobTop()) + 5 != m_lastKnobPosition) {
            QPointer<VFader> self(this);
            emit VolumeChanged(CurrVolume());
            if (!self) return;
        }
        m_lastKnobPosition = qint16(vbRound(knobTop() + 5));
        m_lastY = y;
        m_moveToggle = !m_moveToggle;
    });
}

void VFader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The groove, 5 pixels wide at x 180 twips, with its highlight 10 twips to the right.
    const double grooveX = twipsToPixelsF(180);
    const auto line = [&](double x, double y1, double y2, qint32 colour) {
        QPen pen(colorFromBgr(colour));
        pen.setWidth(5);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.drawLine(QPointF(x, unitsToPixels(y1)), QPointF(x, unitsToPixels(y2)));
    };
    line(grooveX + twipsToPixelsF(10), 1, 103.5, 0x969696);
    line(grooveX, 0, 103, 0x050505);
    const QRectF k = knobRect();
    p.drawImage(QPointF(0, std::round(k.top())), skin::verticalFaderKnob());
}

}  // namespace velmora
