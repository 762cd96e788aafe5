/*
 * Draws a level meter into a persistent image that VU fills with up to three coloured boxes and
 * paintEvent copies over the background, under the blind and the separator lines. Every routine
 * first calls followSize, which resizes the image and recomputes the twips per level step from the
 * current height. One timer drives the blind: VU re-arms it, blindTick lowers the blind and winds
 * it up past the bottom, and CloseBlind stops it at once. Each public routine runs its body inside
 * trapped under the module name.
 */
#include "controls/VUMeter.h"

#include <QMouseEvent>
#include <QPainter>

#include "controls/MeterLevel.h"
#include "controls/MouseMasks.h"
#include "core/Trap.h"
#include "core/Units.h"

namespace velmora {
namespace {

const QString kModule = QStringLiteral("VUMeter");
// The blind waits 250 ms after the last armed VU call before its first step, then steps every 25
// ms.
constexpr int kFirstTickMs = 250;
constexpr int kFallTickMs = 25;
constexpr int kBlindStepTwips = 100;
constexpr int kMaxLedSize = 150;

// The meter keeps its coordinates in 16-bit integers; a value that does not fit
// is an overflow, which the calling routine's trap logs.
qint16 toInt16(double v) {
    // Half to even, so 63.5 becomes 64 and 62.5 becomes 62; the range check runs on the rounded
    // value.
    const double r = roundHalfEven(v);
    if (r < -32768.0 || r > 32767.0) raise(ErrOverflow, QStringLiteral("Overflow"));
    return static_cast<qint16>(r);
}

// A colour of 0 means no choice was made and is replaced by the zone's default.
QColor zoneColor(qint32 bgrValue, qint32 fallback) { return colorFromBgr(bgrValue == 0 ? fallback : bgrValue); }

}  // namespace

VUMeter::VUMeter(QWidget* parent) : QWidget(parent) {
    // Tracking lets MouseMove fire with no button held.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_blindTimer.setInterval(kFirstTickMs);
    connect(&m_blindTimer, &QTimer::timeout, this, &VUMeter::blindTick);
    resize(twipsToPixels(200), twipsToPixels(950));
    // A new meter has 20 segments over the height it has now.
    SetLEDSize(20);
}

double VUMeter::scaleHeight() const { return double(height()) * kTwipsPerPixel; }
double VUMeter::scaleWidth() const { return double(width()) * kTwipsPerPixel; }

void VUMeter::resizeEvent(QResizeEvent*) { followSize(); }

void VUMeter::followSize() {
    if (m_bar.size() == size()) return;
    trapped(kModule, QStringLiteral("UserControl_Resize"), [&] {
        // Keep what is drawn when the meter grows or shrinks.
        QImage resized(size(), QImage::Format_ARGB32_Premultiplied);
        resized.fill(Qt::transparent);
        if (!m_bar.isNull()) {
            QPainter p(&resized);
            p.drawImage(0, 0, m_bar);
        }
        m_bar = resized;
        m_blindHeight = 1;
        // Twips per level step on the 127-step scale; a 1270-twip meter gives 10, so level 127
        // reaches the top.
        m_step = toInt16(scaleHeight() / 127.0);
    });
}

void VUMeter::clearBar() {
    followSize();
    m_bar.fill(Qt::transparent);
    update();
}

void VUMeter::fillBox(double yA, double yB, const QColor& c) {
    const int top = twipsToPixels(std::min(yA, yB));
    const int bottom = twipsToPixels(std::max(yA, yB));
    followSize();
    QPainter p(&m_bar);
    // Both ends are converted separately and the height includes the bottom pixel row, so a box
    // one pixel tall still shows.
    p.fillRect(QRect(0, top, m_bar.width(), bottom - top + 1), c);
}

void VUMeter::VU(qint16& VULevel, bool AllowAutoFade, qint32 LowCol, qint32 MidCol, qint32 HiCol) {
    trapped(kModule, QStringLiteral("VU"), [&] {
        // Every call lifts the blind, whatever the level.
        m_blindHeight = 0;
        update();
        // A level of zero or less leaves the bar, the caller's variable and a running blind timer
        // as they were.
        if (VULevel <= 0) return;
        m_blindTimer.stop();
        followSize();

        const qint16 level = toInt16(double(meterLevelWithGain(VULevel, m_gain)));
        VULevel = level;
        m_drawnLevel = level;

        const double sh = scaleHeight();
        // Lines are measured down from the top: with a 1270-twip scale and step 10, level 80 ends
        // at 470, zone 72 starts at 550 and zone 100 at 270.
        const qint16 levelLine = toInt16(sh - double(toInt16(double(level) * m_step)));
        const qint16 zone72Line = toInt16(sh - double(toInt16(72.0 * m_step)));
        const qint16 zone100Line = toInt16(sh - double(toInt16(100.0 * m_step)));
        const qint16 baseLine = toInt16(sh - 20);

        // The whole bar is redrawn on each call, so a lower level leaves nothing of the higher one
        // behind.
        clearBar();
        fillBox(baseLine, levelLine, zoneColor(LowCol, 0x00FF00));
        // Each higher zone is painted over the one below, starting one twip under its line; at
        // level 80 the yellow box spans 551 to 470 and no red is drawn.
        if (level > 72) fillBox(zone72Line + 1, levelLine, zoneColor(MidCol, 0x00FFFF));
        if (level >= 100) fillBox(zone100Line + 1, levelLine, zoneColor(HiCol, 0x0000FF));

        // Re-arming restarts the countdown, so a steady flow of updates keeps the blind up.
        if (AllowAutoFade) m_blindTimer.start();
    });
}

void VUMeter::blindTick() {
    trapped(kModule, QStringLiteral("Timer1_Timer"), [&] {
        followSize();
        m_blindTimer.setInterval(kFallTickMs);
        // With a 1270-twip scale the depth passes the bottom on the 13th tick, at 1300.
        m_blindDepth = toInt16(double(m_blindDepth) + kBlindStepTwips);
        m_blindHeight = m_blindDepth;
        if (m_blindDepth > scaleHeight()) {
            // Past the bottom: the bar is gone and the blind goes back to rest.
            clearBar();
            m_blindHeight = 1;
            m_blindTimer.setInterval(kFirstTickMs);
            m_blindTimer.stop();
            m_blindDepth = 0;
        }
        update();
    });
}

void VUMeter::CloseBlind() {
    trapped(kModule, QStringLiteral("CloseBlind"), [&] {
        m_blindTimer.stop();
        clearBar();
        m_blindHeight = 0;
        update();
    });
}

void VUMeter::SetLEDSize(qint16 LEDSize) {
    trapped(kModule, QStringLiteral("SetLEDSize"), [&] {
        followSize();
        if (LEDSize < 0 || LEDSize > kMaxLedSize) return;
        // Twips between lines: 1270 / 20 = 63.5 rounds to 64, so the lines sit at 0, 64, ...,
        // 1280; a size of 0 leaves only the top line.
        const qint16 pitch = LEDSize > 0 ? toInt16(scaleHeight() / LEDSize) : 0;
        m_lineY.resize(1);
        m_lineWidth.resize(1);
        for (int i = 1; i <= LEDSize; ++i) {
            m_lineY.append(m_lineY.last() + pitch);
            m_lineWidth.append(m_lineWidth.first());
        }
        update();
    });
}

void VUMeter::SetLEDPitch(qint16 Pitch) {
    trapped(kModule, QStringLiteral("SetLEDPitch"), [&] {
        // A line refuses a width below one pixel and keeps its own; the others still change.
        if (Pitch < 1) return;
        for (int& w : m_lineWidth) w = Pitch;
        update();
    });
}

void VUMeter::SetMeterBackgroundColor(qint32 BackColor) {
    trapped(kModule, QStringLiteral("SetMeterBackgroundColor"), [&] {
        m_back = colorFromBgr(BackColor);
        // The blind takes the background colour, so the area it covers looks empty.
        m_blindColor = m_back;
        update();
    });
}

void VUMeter::SetVUMeterGain(qint16 Gain) {
    trapped(kModule, QStringLiteral("SetVUMeterGain"), [&] { m_gain = Gain; });
}

void VUMeter::paintEvent(QPaintEvent*) {
    followSize();
    QPainter p(this);
    p.fillRect(rect(), m_back);
    p.drawImage(0, 0, m_bar);
    // The blind lies over the bar, the separator lines over the blind.
    const int blindPx = twipsToPixels(m_blindHeight);
    if (blindPx > 0) p.fillRect(QRect(0, 0, width(), blindPx), m_blindColor);
    const double x1 = twipsToPixelsF(-1), x2 = twipsToPixelsF(2880);
    for (int i = 0; i < m_lineY.size(); ++i) {
        QPen pen(m_lineColor);
        pen.setWidth(m_lineWidth[i]);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        const double y = twipsToPixels(m_lineY[i]);
        p.drawLine(QPointF(x1, y), QPointF(x2, y));
    }
}

void VUMeter::mouseMoveEvent(QMouseEvent* e) {
    trapped(kModule, QStringLiteral("UserControl_MouseMove"), [&] {
        const QPointF pos = e->position();
        emit MouseMove(skin::eventButtonMask(e), skin::shiftMask(e->modifiers()), float(pos.x() * kTwipsPerPixel),
                       float(pos.y() * kTwipsPerPixel));
    });
}

}  // namespace velmora
