/*
 * Draws a playing jingle's progress bar and the slots' volume wedges. Constructing an object gives
 * every idle pad its idle picture. BeginJingle takes the slot's progress box and length, rescales
 * the box's width to milliseconds and starts a 100 ms timer. Each tick adds the measured time
 * since the last tick and fills the next piece of bar, whose colour runs from green to red. The
 * destructor stops the timer and clears the box only if a bar was started.
 */
#include "jingles/JingleProcess.h"

#include <algorithm>

#include "audio/AudioEngineInterface.h"
#include "controls/ImageButton.h"
#include "core/Trap.h"
#include "core/Units.h"
#include "jingles/JingleContext.h"
#include "jingles/JinglePanel.h"

namespace velmora {
namespace {
const QString kModule = QStringLiteral("JingleProcess");
constexpr int kTickMs = 100;
// The bar's strip of the progress box (its scale is 127 units high).
constexpr double kBarTop = 5;
constexpr double kBarBottom = 35;
const QColor kOutline = colorFromBgr(0x323232);
}  // namespace

// For i from 0 to 100, red rises and green falls: i = 40 gives (100, 85, 0), and i = 100 gives
// (250, 25, 0).
QColor jingleWedgeColour(int i) { return rgbClamped(roundHalfEven(2.5 * i), 125 - i, 0); }

QColor jingleBarColour(qint64 elapsed, qint32 length) {
    // At half the length, red = 127.5, which rounds half-even to 128, and green = 72. Past the
    // length, red is capped at 255 and green floors at 0.
    const double red = roundHalfEven(double(elapsed) / double(length) * 255.0);
    const double green = std::max(0.0, 200.0 - red);
    return rgbClamped(std::min(red, 255.0), green, 0);
}

JingleProcess::JingleProcess(JingleContext& ctx) : m_ctx(ctx) {
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { JingleProgress_Timer(); });
    SetJingleButtonPics();
}

JingleProcess::~JingleProcess() {
    // Releasing never fails towards its caller.
    m_timer.stop();
    // A box taken by BeginJingle with a length of 0 or less was never drawn on, so it is left as
    // it is.
    if (m_box && m_length > 0) m_box->clear();
}

void JingleProcess::SetJingleButtonPics() {
    trapped(kModule, QStringLiteral("SetJingleButtonPics"), [&] {
        if (!m_ctx.panel) return;
        for (int i = 0; i < kJingleSlotCount; ++i)
            if (!m_ctx.padPlays(i)) m_ctx.panel->pad(i)->showPicture(QStringLiteral("imgJing"), 0);
    });
}

void JingleProcess::BeginJingle(ScaledPicture* box, qint32 durMs) {
    trapped(kModule, QStringLiteral("BeginJingle"), [&] {
        if (!box) raise(ErrObjectNotSet, QStringLiteral("Object variable not set: the progress box"));
        m_box = box;
        if (durMs <= 0) return;  // a jingle without length ends at once and shows no bar
        // Once rescaled, one unit is one millisecond; m_barScale is read back from the box, so the
        // ticks use the width the box holds.
        box->setScale(0, 0, double(float(durMs)), box->scaleHeight());
        m_barScale = qint32(roundHalfEven(box->scaleWidth()));
        m_length = durMs;
        // Setting the start time before the timer starts makes the first tick measure from the
        // start of the jingle.
        m_lastTick = m_ctx.now();
        m_timer.start();
    });
}

void JingleProcess::JingleProgress_Timer() {
    trapped(kModule, QStringLiteral("JingleProgress_Timer"), [&] {
        if (m_length <= 0 || !m_box) {
            m_timer.stop();
            return;
        }
        const qint64 now = m_ctx.now();
        // Adding the measured intervals rather than counting ticks keeps the bar right when ticks
        // arrive late.
        m_elapsed += now - m_lastTick;
        // The bar's right edge trails the played time by one tick.
        const qint64 x = qint64(roundHalfEven(double(m_elapsed) / double(m_length) * double(m_barScale) - 100.0));
        // Each fill starts one unit after the last one. For a length of 10000, a tick at 100 ms
        // gives x = 0 and fills 0..0; a tick at 200 ms fills 1..100.
        m_box->fillBox(double(m_lastX), kBarTop, double(x), kBarBottom, jingleBarColour(m_elapsed, m_length));
        m_lastX = x + 1;
        // Read again after drawing, so the next interval starts from this moment.
        m_lastTick = m_ctx.now();
        // Past the box's right edge nothing more shows.
        if (m_lastX > m_barScale) m_timer.stop();
    });
}

void JingleProcess::SetJingleVol(int index, int volume) {
    trapped(QStringLiteral("frmMain"), QStringLiteral("SetJingleVol"), [&] {
        // A panel that is gone raises the same out-of-range error as a bad index.
        if (index < 0 || index >= kJingleSlotCount || !m_ctx.panel)
            raise(ErrSubscriptOutOfRange, QStringLiteral("Subscript out of range: jingle slot %1").arg(index));
        const int v = std::clamp(volume, 0, 100);  // the wedge is drawn for 0..100
        ScaledPicture* wedge = m_ctx.panel->volumeWedge(index);
        wedge->setScale(0, 0, 100, 110);
        wedge->clear();
        wedge->text(QStringLiteral(" vol"), Qt::white);
        // Draws one vertical line per volume step from the baseline up to 100 - i, so volume 60
        // fills columns 1 to 60 under the diagonal.
        for (int i = 1; i <= v; ++i) wedge->line(i, 100, i, 100 - i, jingleWedgeColour(i));
        wedge->line(0, 100, 100, 0, kOutline);
        wedge->line(0, 100, 100, 100, kOutline);
        wedge->line(97, 0, 97, 100, kOutline);
        // Only the playing pad's volume reaches the jingle player; otherwise only the wedge is
        // redrawn.
        if (m_ctx.padPlays(index)) m_ctx.dj().SetVolume(kJinglePlayer, v);
    });
}

}  // namespace velmora
