#include "controls/VEQFader.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "core/Trap.h"
#include "core/Units.h"
#include "skin/marks/MarkArt.h"

namespace velmora {
namespace {
const QString kModule = QStringLiteral("VEQFader");
constexpr double kKnobWidthTwips = 165, kKnobHeightTwips = 345;
constexpr double kKnobUnitTwips = kKnobHeightTwips / 10;  // the knob's own y unit
constexpr double kGrooveX = 60, kShadowX = 70;            // twips
constexpr double kGrooveTop = 170, kGrooveBottom = -50;   // control y
constexpr double kTopStop = 204, kBottomStop = 0;

double roundTo2(double v) { return std::nearbyint(v * 100.0) / 100.0; }
qint16 clampGain(double v) { return static_cast<qint16>(std::clamp(vbRound(v), -100, 100)); }
}  // namespace

VEQFader::VEQFader(QWidget* parent) : QWidget(parent) {
    // The knob sees moves over it even with no button held: they still set LastY.
    setMouseTracking(true);
    setAutoFillBackground(false);
    // Tall enough that the knob at position 0 rests on the bottom edge.
    resize(twipsToPixels(255), twipsToPixels(kKnobHeightTwips * kScaleHeight / (kScaleHeight - kScaleTop)));
    // The knob starts in the middle once, at creation; later resizes keep it where the gain put it.
    m_knobPos = kMiddle;
}

double VEQFader::yToPixels(double y) const { return (kScaleTop - y) * height() / kScaleHeight; }

QRectF VEQFader::knobRect() const {
    return QRectF(0, yToPixels(m_knobPos), kKnobWidthTwips / kTwipsPerPixel, kKnobHeightTwips / kTwipsPerPixel);
}

double VEQFader::knobYAt(double widgetY) const {
    return (widgetY - knobRect().top()) * kTwipsPerPixel / kKnobUnitTwips;
}

qint16 VEQFader::CurrGain() const {
    qint16 gain = 0;
    trapped(kModule, QStringLiteral("CurrGain"), [&] { gain = m_gain; });
    return gain;
}

void VEQFader::setCurrGain(qint16 vNewValue) {
    trapped(kModule, QStringLiteral("CurrGain"), [&] {
        const qint16 v = std::clamp<qint16>(vNewValue, -100, 100);
        m_knobPos = v + kMiddle;
        m_mark.reset();  // the old mark goes with the knob's drawing
        m_gain = v;
        SetDiodeColor();
        update();
    });
}

QColor VEQFader::diodeColourFor(double position) {
    const double p = vbRound(position);
    if (position < 100) {
        const double x = vbRound(p / 100.0 * 255.0);
        return rgbClamped(255, x, x);
    }
    // Between 100 and 104 the formula goes past 255: held at 255 (white), never an invalid colour.
    const double x = vbRound(255.0 - (p - kMiddle) / 100.0 * 255.0);
    return rgbClamped(x, 255, x);
}

void VEQFader::SetDiodeColor() {
    trapped(kModule, QStringLiteral("SetDiodeColor"), [&] {
        m_mark = diodeColourFor(m_knobPos);
        update();
    });
}

qint16 VEQFader::gainFromKnob() const { return clampGain(m_knobPos - kMiddle); }

void VEQFader::mousePressEvent(QMouseEvent* event) {
    trapped(kModule, QStringLiteral("picKnob_MouseDown"), [&] {
        const QPointF at = event->position();
        if (!m_pressedOnKnob && !knobRect().contains(at)) return;
        m_pressedOnKnob |= event->button();
        m_grabY = knobYAt(at.y());
    });
}

void VEQFader::mouseMoveEvent(QMouseEvent* event) {
    // The knob reports moves anywhere while a button pressed on it is held, and moves
    // over it while no button is held; a button pressed beside it keeps the mouse from it.
    if (!m_pressedOnKnob && (event->buttons() != Qt::NoButton || !knobRect().contains(event->position()))) return;
    trapped(kModule, QStringLiteral("picKnob_MouseMove"), [&] {
        const double y = knobYAt(event->position().y());
        const bool leftAlone = event->buttons() == Qt::LeftButton;
        if (roundTo2(y) != roundTo2(m_lastY) && leftAlone) {
            // The offset in knob units is applied directly in control units.
            const double p = m_knobPos - y + m_grabY;
            if (p > kTopStop || p < kBottomStop) {
                // At an end stop the knob rests there; no tint, no event, LastY kept.
                m_knobPos = p > kTopStop ? kTopStop : kBottomStop;
                update();
                return;
            }
            m_knobPos = p;
            SetDiodeColor();
        }
        m_lastY = y;
        if (leftAlone && m_scrollEvents) {
            m_gain = gainFromKnob();
            emit EQBandChanged();
        }
    });
}

void VEQFader::mouseReleaseEvent(QMouseEvent* event) {
    if (!(m_pressedOnKnob & event->button())) return;
    m_pressedOnKnob &= ~event->button();
    trapped(kModule, QStringLiteral("picKnob_MouseUp"), [&] {
        m_gain = gainFromKnob();
        emit EQBandChanged();
        update();
    });
}

bool VEQFader::event(QEvent* e) {
    // The tool tip belongs to the knob, not to the groove.
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        if (!m_knobToolTip.isEmpty() && knobRect().contains(help->pos()))
            QToolTip::showText(help->globalPos(), m_knobToolTip, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

void VEQFader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // No background of its own: the panel's centre line and marks show through.
    // The groove: a highlight line 10 twips right of it, one unit lower, under the dark line.
    const double gx = kGrooveX / kTwipsPerPixel, sx = kShadowX / kTwipsPerPixel;
    p.setPen(QPen(colorFromBgr(0x969696), 1));
    p.drawLine(QPointF(sx, yToPixels(kGrooveTop - 1)), QPointF(sx, yToPixels(kGrooveBottom - 1)));
    p.setPen(QPen(colorFromBgr(0x050505), 2));
    p.drawLine(QPointF(gx, yToPixels(kGrooveTop)), QPointF(gx, yToPixels(kGrooveBottom)));

    const QRectF knob = knobRect();
    const QPoint knobTopLeft(int(std::floor(knob.left())), int(std::floor(knob.top())));
    p.drawImage(knobTopLeft, skin::eqKnobPicture());
    if (m_mark) {
        // Three strokes across the knob's slot, in knob coordinates (x twips, y tenths of its height).
        auto stroke = [&](double x1, double x2, double y) {
            const int row = knobTopLeft.y() + int(std::floor(y * kKnobUnitTwips / kTwipsPerPixel));
            const int c1 = knobTopLeft.x() + int(std::floor(x1 / kTwipsPerPixel));
            const int c2 = knobTopLeft.x() + int(std::floor(x2 / kTwipsPerPixel));
            p.fillRect(QRect(c1, row, c2 - c1 + 1, 1), *m_mark);
        };
        stroke(50, 100, 4.5);
        stroke(30, 120, 5);
        stroke(50, 100, 5.2);
    }
}

}  // namespace velmora
