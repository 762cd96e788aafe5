/*
 * Moves a deck's playback position by the shared jog step and edits that step on a pop-up slider.
 * Both jog buttons go through jump, which reads the engine position, computes the target with a
 * jog:: function and the global step, sets it, and refreshes the deck's clock at once. The step
 * panel writes gGlobalParams.JogInterval directly whenever its slider reports a change.
 */
#include "decks/DeckJog.h"

#include "audio/AudioEngineInterface.h"
#include "controls/LabelButton.h"
#include "controls/VEQFader.h"
#include "core/SettingsRecords.h"
#include "core/Trap.h"
#include "decks/DeckButtons.h"
#include "decks/DeckClock.h"
#include "decks/DeckContext.h"
#include "decks/DeckMenus.h"
#include "decks/JogStep.h"
#include "shell/PopUpMenuWindow.h"

namespace velmora {
namespace {
const QString kModule = QStringLiteral("frmMain");
}  // namespace

void DeckJog::jump(int deck, const QString& procName, qint32 (*target)(qint32, int)) {
    trapped(kModule, procName, [&] {
        checkDeck(deck);
        AudioEngineInterface& dj = m_ctx.dj();
        dj.SetPosition(deck, target(dj.GetPosition(deck), gGlobalParams.JogInterval));
        // The time display is refreshed right away instead of waiting for the next timer tick.
        m_ctx.clock->tmrTimeRefresh_Timer(deck);
    });
}

void DeckJog::imgJogL_MouseUp(int deck) { jump(deck, QStringLiteral("imgJogL_MouseUp"), &jog::backTarget); }
void DeckJog::imgJogR_MouseUp(int deck) { jump(deck, QStringLiteral("imgJogR_MouseUp"), &jog::forwardTarget); }

void DeckJog::imgJogElip_MouseUp(int deck) {
    trapped(kModule, QStringLiteral("imgJogElip_MouseUp"), [&] {
        const QPoint at = buttonScreenTwips(m_ctx, &DeckControlSet::jogElip, deck);
        const JogStepMenu menu = buildJogStepMenu(newPopUp(m_ctx));
        // The change handler is connected before the panel opens and holds its own copy of the
        // menu.
        QObject::connect(menu.slider, &VEQFader::EQBandChanged, menu.window, [this, menu] { VEQFader_EQBandChanged(menu); });
        SetJogInterval(menu, at.x() + 150, at.y() - 1200);
    });
}

void DeckJog::SetJogInterval(const JogStepMenu& menu, qint32 x, qint32 y) {
    // With events raised on scroll, the handler runs while the slider is dragged, not only on
    // release.
    menu.slider->RaiseEventOnScroll(true);
    menu.slider->setCurrGain(jog::sliderForStep(gGlobalParams.JogInterval));
    menu.value->setText(QString::number(gGlobalParams.JogInterval));
    menu.window->openPanel(MenuPanel::JogInt, x, y);
}

// Converts the slider back to a step and updates the label and the global together; this handler
// runs untrapped.
void DeckJog::VEQFader_EQBandChanged(const JogStepMenu& menu) {
    const qint16 step = jog::stepForSlider(menu.slider->CurrGain());
    menu.value->setText(QString::number(step));
    gGlobalParams.JogInterval = step;
}

}  // namespace velmora
