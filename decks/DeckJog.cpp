#include "decks/DeckJog.h"

#include "audio/AudioEngineInterface.h"
#include "controls/VEQFader.h"
#include "core/SettingsRecords.h"
#include "core/Trap.h"
#include "decks/DeckButtons.h"
#include "decks/DeckClock.h"
#include "decks/DeckContext.h"
#include "decks/JogStep.h"
#include "shell/PopUpMenuWindow.h"
#include "skin/console/LabelButton.h"

namespace velmora {
namespace {
const QString kModule = QStringLiteral("frmMain");
}  // namespace

void DeckJog::jump(int deck, const QString& procName, qint32 (*target)(qint32, int)) {
    trapped(kModule, procName, [&] {
        checkDeck(deck);
        AudioEngineInterface& dj = m_ctx.dj();
        dj.SetPosition(deck, target(dj.GetPosition(deck), gGlobalParams.JogInterval));
        m_ctx.clock->tmrTimeRefresh_Timer(deck);
    });
}

void DeckJog::imgJogL_MouseUp(int deck) { jump(deck, QStringLiteral("imgJogL_MouseUp"), &jog::backTarget); }
void DeckJog::imgJogR_MouseUp(int deck) { jump(deck, QStringLiteral("imgJogR_MouseUp"), &jog::forwardTarget); }

void DeckJog::imgJogElip_MouseUp(int deck) {
    trapped(kModule, QStringLiteral("imgJogElip_MouseUp"), [&] {
        const QPoint at = buttonScreenTwips(m_ctx, &DeckControlSet::jogElip, deck);
        PopUpMenuWindow& menu = newPopUp(m_ctx);
        QObject::connect(menu.jogSlider(), &VEQFader::EQBandChanged, &menu, [this, m = &menu] { VEQFader_EQBandChanged(*m); });
        SetJogInterval(menu, at.x() + 150, at.y() - 1200);
    });
}

void DeckJog::SetJogInterval(PopUpMenuWindow& menu, qint32 x, qint32 y) {
    VEQFader* slider = menu.jogSlider();
    slider->RaiseEventOnScroll(true);
    slider->setCurrGain(jog::sliderForStep(gGlobalParams.JogInterval));
    menu.item(QStringLiteral("lblJogMS"), 0)->setText(QString::number(gGlobalParams.JogInterval));
    menu.openPanel(QStringLiteral("picJogInt"), x, y);
}

void DeckJog::VEQFader_EQBandChanged(PopUpMenuWindow& menu) {
    const qint16 step = jog::stepForSlider(menu.jogSlider()->CurrGain());
    menu.item(QStringLiteral("lblJogMS"), 0)->setText(QString::number(step));
    gGlobalParams.JogInterval = step;
}

}  // namespace velmora
