/*
 * Drives the jingle panel's strip, captions and slot-box cursors from a JingleEditModel, which
 * holds the track and selection. Mouse, zoom and preview calls change the model first, then
 * applyView rescales the strip and captions and DrawJingleTimeFrame repaints the band. A preview
 * plays the selection on the shared jingle player, the progress timer paints the played part, and
 * SoundDone or StopPlayback ends it. Before the editor takes the jingle player, endPadJingle ends
 * any pad's jingle. Each entry point runs inside trapped under a module and procedure name.
 */
#include "jingles/JingleEdit.h"

#include "audio/AudioEngineInterface.h"
#include "controls/ImageButton.h"
#include "core/Trap.h"
#include "core/Units.h"
#include "jingles/JingleContext.h"
#include "jingles/JinglePad.h"
#include "jingles/JinglePanel.h"
#include "jingles/ScaledPicture.h"
#include "skin/console/ConsoleSkin.h"

namespace velmora {
namespace {
// The module name trapped reports for the mouse, playback and zoom handlers; the constructor,
// DrawJingleTimeFrame and NewJingleEdit report under other names.
const QString kModule = QStringLiteral("JingleEdit");
const QColor kBand = colorFromBgr(0x00FFFF);
const QColor kSelection = colorFromBgr(0x00FF00);
const QColor kPlayed = colorFromBgr(0x0000FF);
// The bands fill the lower quarter of the strip's 0..100 vertical scale set by applyView.
constexpr double kBandTop = 75;
constexpr double kBandBottom = 100;
}  // namespace

// Uses m_ctx.engine and m_ctx.panel directly, so both must be set before an editor is built.
JingleEdit::JingleEdit(JingleContext& ctx) : m_ctx(ctx) {
    trapped(QStringLiteral("JingleClass"), QStringLiteral("Class_Initialize"), [&] {
        // ProgTimer_Timer measures real time through m_ctx.now, so a late tick still advances the
        // band by the time that actually passed.
        m_progTimer.setInterval(100);
        connect(&m_progTimer, &QTimer::timeout, this, [this] { ProgTimer_Timer(); });
        connect(m_ctx.engine, &AudioEngineInterface::SoundDone, this, [this](int p) { DJ_SoundDone(p); });
        ScaledPicture* strip = m_ctx.panel->strip();
        connect(strip, &ScaledPicture::mouseDown, this, [this](int, double x, double) { mPic_MouseDown(x); });
        connect(strip, &ScaledPicture::mouseMove, this, [this](int b, double x, double) { mPic_MouseMove(b, x); });
        connect(strip, &ScaledPicture::mouseUp, this, [this](int, double x, double) { mPic_MouseUp(x); });
        connect(m_ctx.panel->apply(), &ImageButton::clicked, this, [this] { mJingApp_Click(); });
        // A new editor holds no track: the caption of the one before it goes.
        m_ctx.panel->trackLabel()->setText(JinglePanel::trackPrompt());
        // The model starts with no track, so this shows an empty view and a band with no
        // selection.
        applyView();
        DrawJingleTimeFrame(false);
    });
}

JingleEdit::~JingleEdit() {
    m_progTimer.stop();
    // A released editor leaves no slot box in apply mode.
    if (m_applyMode && m_ctx.panel)
        for (int i = 0; i < kJingleSlotCount; ++i) m_ctx.panel->detail(i)->setCursor(Qt::ArrowCursor);
}

void JingleEdit::applyView() {
    // The horizontal scale is in track milliseconds: after zooming in on a selection of
    // 2000..5000, the strip spans left 2000, width 3000.
    m_ctx.panel->strip()->setScale(m_model.viewLeft(), 0, m_model.viewWidth(), 100);
    m_ctx.panel->timeFrame(0)->setText(m_model.leftCaption());
    m_ctx.panel->timeFrame(1)->setText(m_model.rightCaption());
}

// Clears the whole strip first, so any progress band painted by the timer is erased along with the
// old selection.
void JingleEdit::DrawJingleTimeFrame(bool showSelection) {
    trapped(QStringLiteral("frmMain"), QStringLiteral("DrawJingleTimeFrame"), [&] {
        ScaledPicture* strip = m_ctx.panel->strip();
        strip->clear();
        strip->fillBox(strip->scaleLeft(), kBandTop, strip->scaleLeft() + strip->scaleWidth(), kBandBottom, kBand);
        if (showSelection) strip->fillBox(m_model.start(), kBandTop, m_model.end(), kBandBottom, kSelection);
    });
}

// The player is loaded before the model changes; on failure the model still names the previous
// track, so ReLoadSound can put it back before the error is raised.
void JingleEdit::NewJingleEdit(const QString& tag) {
    trapped(QStringLiteral("frmMain"), QStringLiteral("NewJingleEdit"), [&] {
        // The dropped line is checked whole before anything changes.
        const QString problem = JingleEditModel::recordProblem(tag);
        if (!problem.isEmpty()) raise(ErrSubscriptOutOfRange, problem);
        const QString file = JingleEditModel::trackFile(tag);
        endPadJingle();
        AudioEngineInterface& dj = m_ctx.dj();
        const bool loaded = dj.LoadSound(kJinglePlayer, file);
        // The duration is read only after a successful load; otherwise 0 forces the refusal
        // branch.
        const qint32 length = loaded ? dj.GetDuration(kJinglePlayer) : 0;
        if (length <= 0) {
            const QString why = loaded ? QStringLiteral("it has no length") : dj.LastError(kJinglePlayer);
            ReLoadSound();  // the jingle player holds the editor's track again
            const QString message = QStringLiteral("This track cannot be edited as a jingle (%1):\n%2").arg(why, file);
            if (m_ctx.hooks.Notice) m_ctx.hooks.Notice(message);
            raise(ErrInvalidArgument, message);
        }
        // A preview of the previous track no longer counts progress on the new one.
        m_previewing = false;
        m_progTimer.stop();
        m_ctx.panel->trackLabel()->setText(JingleEditModel::trackCaption(tag));
        m_model.loadTrack(file, length);
        applyView();
        // The strip keeps its drawing until the next mouse action, zoom or end of playback.
    });
}

// The old selection is erased before the start moves.
void JingleEdit::StartSelection(qint32 ms) {
    trapped(kModule, QStringLiteral("StartSelection"), [&] {
        DrawJingleTimeFrame(false);
        m_model.startSelection(ms);
    });
}

void JingleEdit::UpdateTimeFrameEnd(qint32 ms) {
    trapped(kModule, QStringLiteral("UpdateTimeFrameEnd"), [&] {
        // The model refuses an end before the start; the band is then drawn with no selection.
        const bool moved = m_model.updateTimeFrameEnd(ms);
        DrawJingleTimeFrame(moved);
    });
}

// When the pointer is on an edge, the press is left to the drag that follows; otherwise a new
// selection begins at x.
void JingleEdit::mPic_MouseDown(double x) {
    trapped(kModule, QStringLiteral("mPic_MouseDown"), [&] {
        if (m_model.onStartEdge() || m_model.onEndEdge()) return;
        DrawJingleTimeFrame(false);
        m_model.press(x);
    });
}

void JingleEdit::mPic_MouseMove(int buttons, double x) {
    trapped(kModule, QStringLiteral("mPic_MouseMove"), [&] {
        ScaledPicture* strip = m_ctx.panel->strip();
        // Any button state other than 1 only updates the resize cursor over an edge.
        if (buttons != 1) {
            if (m_model.hover(x)) strip->setCursor(Qt::SizeHorCursor);
            else strip->unsetCursor();
            return;
        }
        DrawJingleTimeFrame(m_model.drag(x));
    });
}

void JingleEdit::mPic_MouseUp(double x) {
    trapped(kModule, QStringLiteral("mPic_MouseUp"), [&] {
        // Read before release clears the edge flags: a start-edge drag was already drawn by its
        // last move.
        const bool startEdge = m_model.onStartEdge();
        const bool shown = m_model.release(x);
        if (!startEdge) DrawJingleTimeFrame(shown);
        // Plays the new range if a preview was still running.
        ReStartPlayback();
        m_ctx.panel->strip()->unsetCursor();
    });
}

void JingleEdit::PlayJingle() {
    trapped(kModule, QStringLiteral("PlayJingle"), [&] {
        // Only the editor's own track, which the player holds once a pad's jingle has ended.
        if (m_model.trackDuration() <= 0) return;
        endPadJingle();
        m_progTimer.start();
        // Taken when playback starts, so the first tick counts only the time since then.
        m_lastTick = m_ctx.now();
        m_previewing = true;
        m_ctx.dj().SetProperty(kJinglePlayer, PlayerProperty::Looping, 0);
        m_ctx.dj().PlaySoundRange(kJinglePlayer, m_model.start(), m_model.end());
    });
}

void JingleEdit::endPadJingle() {
    // A pad's jingle holds the jingle player; it ends as its end timer ends it,
    // so that no pad shows playing over the editor's sound.
    if (m_ctx.activeJingle && m_ctx.pad) m_ctx.pad->tmrStopJingle_Timer();
}

// Example: with a selection starting at 2000, about five 100 ms ticks paint the played band from
// 2000 to about 2500.
void JingleEdit::ProgTimer_Timer() {
    trapped(kModule, QStringLiteral("ProgTimer_Timer"), [&] {
        if (m_model.length() == 0) {
            m_progTimer.stop();
            return;
        }
        const qint64 now = m_ctx.now();
        m_model.addElapsed(qint32(now - m_lastTick));
        m_ctx.panel->strip()->fillBox(m_model.start(), kBandTop, double(m_model.start()) + m_model.elapsed(), kBandBottom, kPlayed);
        m_lastTick = now;
    });
}

void JingleEdit::ReStartPlayback() {
    trapped(kModule, QStringLiteral("ReStartPlayback"), [&] {
        // Only the editor's own preview is restarted; a pad's jingle on the same player is left
        // alone.
        if (!m_previewing || m_ctx.dj().GetPlayerStatus(kJinglePlayer) != PlayerStatus::Playing) return;
        m_ctx.dj().StopSound(kJinglePlayer);
        // Erases the progress band, so the restarted preview paints from the new start.
        DrawJingleTimeFrame(true);
        PlayJingle();
    });
}

void JingleEdit::StopPlayback() {
    trapped(kModule, QStringLiteral("StopPlayback"), [&] {
        m_progTimer.stop();
        // m_previewing is checked so a pad's jingle on the shared player is not stopped.
        if (m_previewing && m_ctx.dj().GetPlayerStatus(kJinglePlayer) == PlayerStatus::Playing) m_ctx.dj().StopSound(kJinglePlayer);
        m_previewing = false;
        DrawJingleTimeFrame(true);
        m_model.resetElapsed();
    });
}

void JingleEdit::DJ_SoundDone(int player) {
    trapped(kModule, QStringLiteral("DJ_SoundDone"), [&] {
        // SoundDone is connected for every player; only the jingle player ends a preview.
        if (player != kJinglePlayer) return;
        m_progTimer.stop();
        m_previewing = false;
        DrawJingleTimeFrame(true);
        m_model.resetElapsed();
    });
}

void JingleEdit::ZoomIn() {
    trapped(kModule, QStringLiteral("ZoomIn"), [&] {
        // Zooming needs a selection of positive length; otherwise nothing changes.
        if (!m_model.zoomIn()) return;
        applyView();
        DrawJingleTimeFrame(true);
    });
}

void JingleEdit::ZoomOut() {
    trapped(kModule, QStringLiteral("ZoomOut"), [&] {
        if (!m_model.zoomOut()) return;
        applyView();
        DrawJingleTimeFrame(true);
    });
}

void JingleEdit::ReLoadSound() {
    trapped(kModule, QStringLiteral("ReLoadSound"), [&] {
        m_previewing = false;
        // An empty file means no track was loaded, so the player is left as it is.
        if (!m_model.file().isEmpty()) m_ctx.dj().LoadSound(kJinglePlayer, m_model.file());
    });
}

// Sets the apply-jingle cursor, or the arrow, on each slot box.
void JingleEdit::setApplyMode(bool on) {
    m_applyMode = on;
    for (int i = 0; i < kJingleSlotCount; ++i) {
        if (on) m_ctx.panel->detail(i)->setCursor(ConsoleSkin::instance().applyJingleCursor());
        else m_ctx.panel->detail(i)->setCursor(Qt::ArrowCursor);
    }
}

void JingleEdit::mJingApp_Click() {
    trapped(kModule, QStringLiteral("mJingApp_Click"), [&] { setApplyMode(true); });
}

}  // namespace velmora
