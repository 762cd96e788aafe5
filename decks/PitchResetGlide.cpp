/*
 * Resets a deck's pitch to 0 in two ways: a two-click reset, or a glide over a marked stretch of
 * the track. The first click arms the button and starts `tmrResetDefBPM`, which disarms the button
 * when it fires. A second click while armed cancels any glide and sets pitch 0 at once. A press on
 * the progress meter stops the disarm timer. The release stores the stretch and starts
 * `tmrDefBPM`, whose ticks drive the deck's `PitchGlide`.
 */
#include "decks/PitchResetGlide.h"

#include "audio/AudioEngineInterface.h"
#include "controls/HFader.h"
#include "controls/ImageButton.h"
#include "core/Trap.h"
#include "core/Units.h"
#include "decks/BpmControl.h"
#include "decks/DeckContext.h"
#include "decks/PitchControl.h"
#include "decks/TempoMath.h"
#include "shell/ConsoleWindow.h"

namespace velmora {
namespace {
const QString kModule = QStringLiteral("frmMain");
}

void PitchResetGlide::showButton(int deck, bool armed) {
    DeckState& st = m_ctx.deck(deck);
    // The armed flag and the button's picture are always changed together.
    st.defBPMArmed = armed;
    if (ImageButton* b = m_ctx.window->imageButton(QStringLiteral("imgDefBPM"), deck))
        b->showPicture(QStringLiteral("imgDefBPMIMG"), armed ? 1 : 0);
}

void PitchResetGlide::imgDefBPM_Click(int deck) {
    trapped(kModule, QStringLiteral("imgDefBPM_Click"), [&] {
        DeckState& st = m_ctx.deck(deck);
        if (!st.defBPMArmed) {
            showButton(deck, true);
            st.tmrResetDefBPM.start();
            return;
        }
        // The glide is stopped and cleared, so any later glide starts over from a first tick.
        st.tmrDefBPM.stop();
        st.glide.clear();
        showButton(deck, false);
        HFader* fader = m_ctx.window->pitchFader(deck);
        if (fader) fader->setCurrPitch(0.0f);
        // The knob is set to 0 before the change is applied. With no track loaded, the change
        // returns early and only the knob moves.
        m_ctx.pitch->Pitch_PitchChanged(deck, 0.0f);
        if (fader) fader->Highlight(false);
    });
}

void PitchResetGlide::tmrResetDefBPM_Timer(int deck) {
    trapped(kModule, QStringLiteral("tmrResetDefBPM_Timer"), [&] {
        DeckState& st = m_ctx.deck(deck);
        showButton(deck, false);
        st.tmrResetDefBPM.stop();
    });
}

void PitchResetGlide::StopResetDefBPMTimer(int deck) {
    trapped(kModule, QStringLiteral("ProgMeter_MouseDown"), [&] { m_ctx.deck(deck).tmrResetDefBPM.stop(); });
}

void PitchResetGlide::StartDefBPMGlide(int deck, float startMs, float endMs) {
    trapped(kModule, QStringLiteral("ProgMeter_MouseUp"), [&] {
        DeckState& st = m_ctx.deck(deck);
        // The bounds are kept as floats and rounded to whole ms on the glide's first tick.
        st.defBPMRange = {startMs, endMs};
        st.tmrDefBPM.start();
    });
}

void PitchResetGlide::finish(int deck) {
    DeckState& st = m_ctx.deck(deck);
    showButton(deck, false);
    HFader* fader = m_ctx.window->pitchFader(deck);
    if (fader) fader->setCurrPitch(0.0f);
    m_ctx.pitch->Pitch_PitchChanged(deck, 0.0f);
    st.glide.clear();
    st.tmrDefBPM.stop();
    if (fader) fader->Highlight(false);
}

void PitchResetGlide::tmrDefBPM_Timer(int deck) {
    trapped(kModule, QStringLiteral("tmrDefBPM_Timer"), [&] {
        DeckState& st = m_ctx.deck(deck);
        const qint32 position = m_ctx.dj().GetPosition(deck);
        HFader* fader = m_ctx.window->pitchFader(deck);
        // The glide takes its range only once, starting from the knob's pitch or, with no fader,
        // from the stored pitch. Example: pitch 8 over 10000..20000 ms gives 100 ticks, and each
        // step drops 0.08.
        if (!st.glide.begun())
            st.glide.begin(fader ? fader->CurrPitch() : st.pitch, qint32(roundHalfEven(st.defBPMRange.start)),
                           qint32(roundHalfEven(st.defBPMRange.end)));
        const PitchGlide::Tick tick = st.glide.tick(position);
        switch (tick.action) {
        case PitchGlide::Action::Wait: return;
        case PitchGlide::Action::Finish: finish(deck); return;
        case PitchGlide::Action::Step: break;
        }
        if (fader) fader->Highlight(true);
        // The fader and the player move in tenths; the label follows the exact value.
        const float shown = float(roundToTenth(tick.value));
        // A change is sent only when the value rounded to a tenth differs from the knob. For
        // example, 7.92 shows as 7.9, then 7.84 as 7.8, while 7.76 also rounds to 7.8 and sends
        // nothing. With no fader, every step is sent.
        if (!fader || shown != fader->CurrPitch()) {
            if (fader) fader->setCurrPitch(shown);
            m_ctx.pitch->Pitch_PitchChanged(deck, shown);
            // This overwrites the label that `Pitch_PitchChanged` just set from the rounded value,
            // so the label shows the exact value.
            m_ctx.bpm->SetBPMDisplay(deck, tick.value);
        }
    });
}

}  // namespace velmora
