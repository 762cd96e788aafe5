/*
 * Runs the automatic cross-fade as a chain of timer steps. A press on a deck's auto-fade button
 * sets the target deck, may switch that deck from Monitor to PA and start it playing, then starts
 * the timer. Each step nudges both cross-fader knobs toward the target's end until both report
 * done, and finish stops the timer, clears the busy flag and redraws the fader. The press handler
 * and the steps share m_busy, m_target and m_fadeDone, which each new fade resets.
 */
#include "decks/AutoCrossFade.h"

#include "audio/AudioEngineInterface.h"
#include "controls/DualHFader.h"
#include "controls/ImageButton.h"
#include "core/SettingsRecords.h"
#include "core/Trap.h"
#include "decks/DeckContext.h"
#include "decks/DeckTransport.h"
#include "decks/OutputRouting.h"

namespace velmora {
namespace {
const QString kModule = QStringLiteral("frmMain");
}

AutoCrossFade::AutoCrossFade(DeckContext& ctx) : m_ctx(ctx) {
    m_timer.setInterval(kStepMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { step(); });
}

void AutoCrossFade::imgAutoFader_MouseUp(int deck) {
    const bool ok = trapped(kModule, QStringLiteral("imgAutoFader_MouseUp"), [&] {
        checkDeck(deck);
        m_ctx.deckControls(deck).autoFader->showPicture(QStringLiteral("imgFade"), deck + 4);
        if (m_busy) return;  // one fade at a time; the press only changed the picture
        m_busy = true;
        m_target = deck;
        m_fadeDone = {false, false};
        if (m_ctx.deck(deck).output == DeckOutput::Monitor && gGlobalParams.SwitchOutputToPAOnPlay)
            m_ctx.routing->imgPlayBackPA_MouseUp(deck);
        if (m_ctx.dj().GetPlayerStatus(deck) != PlayerStatus::Playing && gGlobalParams.StartDeckOnFade) m_ctx.transport->imgPlayButt_Click(deck);
        m_timer.start();
    });
    // A failure before the steps began leaves no fade running.
    if (!ok && m_busy && !m_timer.isActive()) finish();
}

void AutoCrossFade::step() {
    const bool ok = trapped(kModule, QStringLiteral("imgAutoFader_MouseUp"), [&] {
        DualHFader* xf = m_ctx.controls.crossFader;
        if (!xf) raise(ErrObjectNotSet, QStringLiteral("Object variable not set: DualHFader1"));
        // Target deck 0 moves the knobs to the left end; any other target moves them to the right.
        const bool right = m_target != 0;
        // A knob is nudged until its Nudge returns true and is not touched after that, so the fade
        // ends on the step where the slower knob arrives.
        if (!m_fadeDone[0]) m_fadeDone[0] = xf->Nudge(0, right);
        if (!m_fadeDone[1]) m_fadeDone[1] = xf->Nudge(1, right);
        if (m_fadeDone[0] && m_fadeDone[1]) finish();
    });
    // Whatever happens, a failed step ends the fade and frees the buttons.
    if (!ok) finish();
}

void AutoCrossFade::abandon() {
    m_timer.stop();
    // Unlike finish, it leaves the fader control alone.
    m_busy = false;
}

void AutoCrossFade::finish() {
    m_timer.stop();
    m_busy = false;
    // Busy is cleared before the redraw, so a failing refresh cannot block the next fade.
    trapped(kModule, QStringLiteral("imgAutoFader_MouseUp"), [&] {
        if (DualHFader* xf = m_ctx.controls.crossFader) xf->RefreshControl();
    });
}

}  // namespace velmora
