#include "controls/DualHFader.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "controls/KnobInput.h"
#include "core/Trap.h"
#include "core/Units.h"
#include "skin/knobs/KnobArt.h"

namespace velmora {
namespace {

const QString kModule = QStringLiteral("DualHFader");
constexpr double kKnobWidthTwips = 495.0;
constexpr double kKnobUnitsAcross = 10.0;
constexpr std::array<int, 2> kKnobTopTwips{0, 400};
constexpr std::array<int, 2> kGrooveTwips{200, 595};
constexpr double kRightEnd = 95.0;
constexpr double kLeftEnd = -5.0;
constexpr double kNudgeLeftEnd = -5.5;
constexpr double kDesignLeftTwips = 3240.0;
constexpr int kHeightTwips = 900;
constexpr int kDefaultWidthTwips = 4815;
constexpr int kRefreshMs = 100;

}  // namespace

DualHFader::DualHFader(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    // No background of its own: the cross-fade ramps drawn on the window show through.
    setAutoFillBackground(false);
    setFixedHeight(twipsToPixels(kHeightTwips));
    resize(twipsToPixels(kDefaultWidthTwips), twipsToPixels(kHeightTwips));
    // Both knobs start at their design place, 3240 twips from the left edge.
    const double designLeft = kScaleLeft + kDesignLeftTwips * kScaleWidth / (double(width()) * kTwipsPerPixel);
    m_left = {designLeft, designLeft};
    // Every cross-fader repaints once, shortly after it is made.
    m_refreshTimer.setInterval(kRefreshMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
        m_refreshTimer.stop();
        repaint();
    });
    m_refreshTimer.start();
}

void DualHFader::checkIndex(int index) {
    if (index != 0 && index != 1) velmora::raise(ErrSubscriptOutOfRange, QStringLiteral("Subscript out of range"));
}

double DualHFader::knobWidthUnits() const {
    return kKnobWidthTwips * kScaleWidth / std::max(1.0, double(width()) * kTwipsPerPixel);
}

int DualHFader::knobPosition(int index) const {
    return std::clamp(vbRound(m_left[index & 1] + knobWidthUnits() / 2), 0, 100);
}

QRectF DualHFader::knobRect(int index) const {
    const QImage& knob = skin::crossFaderKnob();
    const double x = (m_left[index & 1] - kScaleLeft) * width() / kScaleWidth;
    return QRectF(x, twipsToPixels(kKnobTopTwips[index & 1]), knob.width(), knob.height());
}

QPointF DualHFader::toKnobUnits(int index, const QPointF& px) const {
    const QRectF k = knobRect(index);
    return QPointF((px.x() - k.left()) * kKnobUnitsAcross / k.width(), (px.y() - k.top()) * kTwipsPerPixel);
}

int DualHFader::knobAt(const QPointF& px) const {
    // Knob 1 lies over knob 0 where they meet.
    if (knobRect(1).contains(px)) return 1;
    if (knobRect(0).contains(px)) return 0;
    return -1;
}

qint16 DualHFader::CurrVolume(qint16 Index) const {
    qint16 result = 0;
    trapped(kModule, QStringLiteral("CurrVolume"), [&] {
        checkIndex(Index);
        result = m_knobVolume[Index];
    });
    return result;
}

void DualHFader::setCurrVolume(qint16 Index, qint16 vNewValue) {
    trapped(kModule, QStringLiteral("CurrVolume"), [&] {
        checkIndex(Index);
        m_left[Index] = Index == 0 ? kRightEnd - vNewValue : vNewValue - 5.0;
        m_mark[Index].reset();
        m_knobVolume[Index] = vNewValue;
        paintMark(Index, vNewValue);
    });
}

void DualHFader::DrawDiode(qint16 Index, qint16& Vol) {
    trapped(kModule, QStringLiteral("DrawDiode"), [&] {
        checkIndex(Index);
        if (Index == 0) {
            const int level = 100 - int(Vol);
            if (level > 32767) velmora::raise(ErrOverflow, QStringLiteral("Overflow"));
            Vol = qint16(level);
        }
        paintMark(Index, Vol);
    });
}

void DualHFader::paintMark(int index, int level) {
    // Red at level 0, green at 100; components outside 0..255 are clamped.
    m_mark[index] = rgbClamped(255.0 - 2.55 * level, 255.0 - 2.55 * (100 - level), 0);
    update();
}

void DualHFader::setEnableRefreshTimer(bool) {
    trapped(kModule, QStringLiteral("EnableRefreshTimer"), [&] { m_refreshTimer.start(); });
}

void DualHFader::RefreshControl() {
    trapped(kModule, QStringLiteral("RefreshControl"), [&] { repaint(); });
}

bool DualHFader::raiseLevel(int k, int level) {
    m_knobVolume[k] = qint16(level);
    m_lastRaisedVolume[k] = qint16(level);
    paintMark(k, level);
    QPointer<DualHFader> self(this);
    emit VolumeChanged(qint16(k), qint16(level));
    return !self.isNull();
}

bool DualHFader::Nudge(qint16 Index, bool FadeRight) {
    bool result = false;
    trapped(kModule, QStringLiteral("Nudge"), [&] {
        checkIndex(Index);
        // Both stops compare strictly, so a knob overshoots one unit before it is pinned.
        bool atEnd = false;
        if (!FadeRight && m_left[Index] < kNudgeLeftEnd) {
            m_left[Index] = kNudgeLeftEnd;
            atEnd = true;
        } else if (FadeRight && m_left[Index] > kRightEnd) {
            m_left[Index] = kRightEnd;
            atEnd = true;
        } else {
            m_left[Index] += FadeRight ? 1.0 : -1.0;
        }
        result = atEnd;
        raiseLevel(Index, levelOf(Index, knobPosition(Index)));
    });
    return result;
}

void DualHFader::MoveKnob(int k, double x) {
    trapped(kModule, QStringLiteral("MoveKnob"), [&] {
        const auto pinAt = [&](double left, int level) {
            m_left[k] = left;
            m_dragging[k] = false;  // this knob stops following until the next press
            raiseLevel(k, level);
        };
        if (m_left[k] >= kRightEnd && x > m_lastX) {
            pinAt(kRightEnd, k == 0 ? 0 : 100);
        } else if (m_left[k] <= kLeftEnd && x < m_lastX) {
            pinAt(kLeftEnd, k == 0 ? 100 : 0);
        } else if (vbRound(x) != vbRound(m_lastX) || vbRound(m_lastX) == 0) {
            m_left[k] += x - m_grabX;
            // A step that carries the knob past an end pins it there. Left to the
            // next step, a quick drag could carry it on out of the control (the
            // knob outruns the pointer, so the pointer's x on it falls and the end
            // test above never holds), where it could no longer be grabbed.
            if (m_left[k] > kRightEnd) {
                pinAt(kRightEnd, k == 0 ? 0 : 100);
                return;
            }
            if (m_left[k] < kLeftEnd) {
                pinAt(kLeftEnd, k == 0 ? 100 : 0);
                return;
            }
            update();
            const int level = levelOf(k, knobPosition(k));
            if (level != m_lastRaisedVolume[k]) raiseLevel(k, level);
        }
    });
}

void DualHFader::resizeEvent(QResizeEvent*) {
    // The x scale follows the width by itself; the height is fixed at 900 twips.
    trapped(kModule, QStringLiteral("UserControl_Resize"), [&] { update(); });
}

void DualHFader::mousePressEvent(QMouseEvent* e) {
    trapped(kModule, QStringLiteral("picKnob_MouseDown"), [&] {
        const int index = m_capture.press(knobAt(e->position()));
        if (index < 0) return;
        const QPointF k = toKnobUnits(index, e->position());
        if (inLinkZone(index, k.y())) {
            m_dragging = {true, true};
        } else {
            m_dragging = {index == 0, index == 1};
        }
        m_grabX = qint16(vbRound(k.x()));
    });
}

void DualHFader::mouseMoveEvent(QMouseEvent* e) {
    const int index = m_capture.move(knobAt(e->position()));
    if (index < 0) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    trapped(kModule, QStringLiteral("picKnob_MouseMove"), [&] {
        const QPointF k = toKnobUnits(index, e->position());
        if (inLinkZone(index, k.y())) {
            m_pointer = {Qt::SizeAllCursor, Qt::SizeAllCursor};
        } else {
            m_pointer[index] = Qt::SizeHorCursor;
        }
        setCursor(m_pointer[index]);
        // Both knobs step with the x of the knob that reports the move.
        QPointer<DualHFader> self(this);
        if (m_dragging[0]) MoveKnob(0, k.x());
        if (!self) return;
        if (m_dragging[1]) MoveKnob(1, k.x());
        if (!self) return;
        m_lastX = k.x();
    });
}

void DualHFader::mouseReleaseEvent(QMouseEvent* e) {
    trapped(kModule, QStringLiteral("picKnob_MouseUp"), [&] {
        if (m_capture.release(e->buttons()) < 0) return;
        m_dragging = {false, false};
        repaint();
    });
}

void DualHFader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const auto xPx = [&](double x) { return (x - kScaleLeft) * width() / kScaleWidth; };
    for (int i = 0; i < 2; ++i) {
        const int y = twipsToPixels(kGrooveTwips[i]);
        p.setPen(colorFromBgr(0x969696));
        p.drawLine(QPointF(xPx(0.2), y + 1), QPointF(xPx(100.2), y + 1));
        p.setPen(colorFromBgr(0x050505));
        p.drawLine(QPointF(xPx(0), y), QPointF(xPx(100), y));
    }
    for (int i = 0; i < 2; ++i) {
        const QRectF k = knobRect(i);
        const QPointF topLeft(std::round(k.left()), k.top());
        p.drawImage(topLeft, skin::crossFaderKnob());
        if (m_mark[i]) {
            // The mark: a thin bar from (4.6, 60) to (5, 350) in knob coordinates.
            const double ux = k.width() / kKnobUnitsAcross;
            const QRectF mark(topLeft.x() + 4.6 * ux, topLeft.y() + 60.0 / kTwipsPerPixel, 0.4 * ux + 1,
                              290.0 / kTwipsPerPixel + 1);
            p.fillRect(mark.toAlignedRect(), *m_mark[i]);
        }
    }
}

}  // namespace velmora
