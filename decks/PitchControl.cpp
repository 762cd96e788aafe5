/*
 * Handles each deck's speed in percent. A fader drag, a fine step and a sync each store the new
 * pitch in `DeckState::pitch`, send it to the player through `sendSpeed` and refresh the length
 * display through the clock. The fader drag and the fine step also update the BPM label.
 * Auto-repeat runs on the deck's `tmrSpeed`, with `speedUp` holding the direction; the first tick
 * shortens the interval, and a release restores it.
 */
#include "decks/PitchControl.h"

#include <algorithm>

#include "audio/AudioEngineInterface.h"
#include "controls/HFader.h"
#include "controls/ImageButton.h"
#include "core/Trap.h"
#include "decks/BpmControl.h"
#include "decks/DeckClock.h"
#include "decks/DeckContext.h"
#include "decks/DeckTransport.h"
#include "decks/TempoMath.h"
#include "shell/ConsolePanels.h"

namespace velmora {
namespace {
const QString kModule = QStringLiteral("frmMain");
// One fine step is 0.1 percent.
constexpr double kFineStep = 0.1;

// A deck's pitch goes no further than the engine plays (-90 to +100 %): a value
// beyond would play as the end anyway, and the steps back from it would seem dead.
float heldToPlayable(float percent) { return std::clamp(percent, kMinSpeedPercent, kMaxSpeedPercent); }
}  // namespace

// A duration of at least 1 counts as a loaded track.
bool PitchControl::hasTrack(int deck) const { return m_ctx.dj().GetDuration(deck) >= 1; }

void PitchControl::Pitch_PitchChanged(int deck, float newVal) {
    trapped(kModule, QStringLiteral("Pitch_PitchChanged"), [&] {
        DeckState& st = m_ctx.deck(deck);
        // With no track, this returns before `pitch` is stored, so the knob moves but the player
        // and the last applied pitch keep their old values. `newVal` itself is not clamped here.
        if (!hasTrack(deck)) return;
        st.pitch = newVal;
        sendSpeed(m_ctx.dj(), deck, newVal);
        m_ctx.clock->SetDuration(deck);
        m_ctx.bpm->SetBPMDisplay(deck, newVal);
    });
}

void PitchControl::NudgePitch(int deck, bool increase) {
    trapped(kModule, QStringLiteral("NudgePitch"), [&] {
        DeckState& st = m_ctx.deck(deck);
        if (!hasTrack(deck)) return;
        // The step is added in double precision and the sum held as a single.
        const float value = heldToPlayable(float(double(st.pitch) + (increase ? kFineStep : -kFineStep)));
        sendSpeed(m_ctx.dj(), deck, value);
        m_ctx.clock->SetDuration(deck);
        m_ctx.bpm->SetBPMDisplay(deck, value);
        if (HFader* fader = m_ctx.deckControls(deck).pitch) fader->setCurrPitch(value);
        // The stored pitch is updated last, after the player, the displays and the knob have all
        // taken the new value.
        st.pitch = value;
    });
}

// Unlike the handlers, this has no track check, leaves the BPM label alone and is not trapped, so
// it runs inside its caller's trap.
void PitchControl::applyPercent(int deck, float requested) {
    DeckState& st = m_ctx.deck(deck);
    const float percent = heldToPlayable(requested);
    if (HFader* fader = m_ctx.deckControls(deck).pitch) fader->setCurrPitch(percent);
    st.pitch = percent;
    sendSpeed(m_ctx.dj(), deck, percent);
    m_ctx.clock->SetDuration(deck);
}

void PitchControl::imgSpeed_MouseDown(int deck, bool up) {
    trapped(kModule, QString::fromLatin1(up ? "imgSpeedPlus_MouseDown" : "imgSpeedMinus_MouseDown"), [&] {
        DeckState& st = m_ctx.deck(deck);
        st.speedUp = up;
        // A press only starts the timer. The click handler makes the first step, and the timer's
        // first repeat comes after `kFirstRepeatMs`.
        st.tmrSpeed.start();
    });
}

void PitchControl::imgSpeed_MouseUp(int deck) {
    trapped(kModule, QStringLiteral("imgSpeedPlus_MouseUp"), [&] {
        DeckState& st = m_ctx.deck(deck);
        st.tmrSpeed.stop();
        // The interval is restored so that the next press again waits the longer first delay.
        st.tmrSpeed.setInterval(kFirstRepeatMs);
    });
}

void PitchControl::imgSpeedPlus_Click(int deck) {
    trapped(kModule, QStringLiteral("imgSpeedPlus_Click"), [&] { NudgePitch(deck, true); });
}

void PitchControl::imgSpeedMinus_Click(int deck) {
    trapped(kModule, QStringLiteral("imgSpeedMinus_Click"), [&] { NudgePitch(deck, false); });
}

void PitchControl::imgSpeed_MouseMove(int deck, bool plus) {
    trapped(kModule, QString::fromLatin1(plus ? "imgSpeedPlus_MouseMove" : "imgSpeedMinus_MouseMove"), [&] {
        checkDeck(deck);
        // All highlights are cleared before this button shows its hover picture (index 1).
        m_ctx.window->ResetHighlights();
        const DeckControlSet& c = m_ctx.deckControls(deck);
        (plus ? c.speedPlus : c.speedMinus)->showPicture(plus ? QStringLiteral("imgSpeedPlusIMG") : QStringLiteral("imgSpeedMinusIMG"), 1);
    });
}

void PitchControl::Pitch_MouseMove(int deck) {
    trapped(kModule, QStringLiteral("Pitch_MouseMove"), [&] {
        checkDeck(deck);
        m_ctx.transport->RestControlButts();
    });
}

void PitchControl::tmrSpeed_Timer(int deck) {
    trapped(kModule, QStringLiteral("tmrSpeed_Timer"), [&] {
        DeckState& st = m_ctx.deck(deck);
        // Only the first tick switches the interval to `kRepeatMs`; later ticks keep it.
        if (st.tmrSpeed.interval() == kFirstRepeatMs) st.tmrSpeed.setInterval(kRepeatMs);
        NudgePitch(deck, st.speedUp);
    });
}

}  // namespace velmora
