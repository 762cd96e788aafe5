/*
 * Switches each deck's EQ view box between oscilloscope and spectrum, and keeps the switch
 * button's picture on the view a click would choose. It also blanks the views. The shown view is
 * stored per deck in the console window, and the engine's two view objects are told to enable one
 * view and disable the other.
 */
#include "decks/DeckViews.h"

#include "audio/AudioEngineInterface.h"
#include "controls/ImageButton.h"
#include "core/Trap.h"
#include "decks/DeckButtons.h"
#include "decks/DeckContext.h"
#include "shell/ConsolePanels.h"

namespace velmora {
namespace {
const QString kModule = QStringLiteral("frmMain");
}  // namespace

void DeckViews::imgEQDisp_Click(int deck) {
    trapped(kModule, QStringLiteral("imgEQDisp_Click"), [&] {
        checkDeck(deck);
        ConsolePanels& w = *m_ctx.window;
        const bool scope = w.oscilloscopeShown(deck);
        // The button shows the view a click switches to, as its hover and the
        // hover reset do, from the moment of the switch.
        m_ctx.deckControls(deck).eqDisp->showPicture(scope ? QStringLiteral("imgOsc") : QStringLiteral("imgSpec"), 0);
        OscilloscopeViewInterface* osc = m_ctx.dj().OscilloscopeView();
        SpectrumViewInterface* spec = m_ctx.dj().SpectrumView();
        // Both views are checked before either is touched, so a missing one raises without leaving
        // the views half switched. The stored flag flips only after both EnableView calls.
        if (!osc || !spec) raise(ErrObjectNotSet, QStringLiteral("Object variable not set: the views"));
        osc->EnableView(deck, scope ? 0 : 1);
        spec->EnableView(deck, scope ? 1 : 0);
        w.setOscilloscopeShown(deck, !scope);
    });
}

void DeckViews::imgEQDisp_MouseMove(int deck, int buttons) {
    trapped(kModule, QStringLiteral("imgEQDisp_MouseMove"), [&] {
        checkDeck(deck);
        // The hover picture, like the click's, names the view the next click would show.
        showButtonHover(m_ctx, &DeckControlSet::eqDisp, deck, m_ctx.window->oscilloscopeShown(deck) ? "imgSpec" : "imgOsc", buttons,
                        QStringLiteral("imgEQDisp_MouseMove"));
    });
}

void DeckViews::ResetEQ() {
    trapped(kModule, QStringLiteral("ResetEQ"), [&] {
        AudioEngineInterface& dj = m_ctx.dj();
        for (int d = 0; d < kDeckCount; ++d) {
            // Each deck's box is cleared in both views, and any view the engine does not provide
            // is skipped. The box is then repainted.
            if (SpectrumViewInterface* spec = dj.SpectrumView()) spec->ClearView(d);
            if (OscilloscopeViewInterface* osc = dj.OscilloscopeView()) osc->ClearView(d);
            if (QWidget* box = m_ctx.window->viewBox(d)) box->update();
        }
    });
}

}  // namespace velmora
