/*
 * Feeds the engine's VU levels to each deck's two wave meters and applies the deck's meter-gain
 * scroll bar to them. It also handles the ellipsis buttons that open the VU settings through a
 * context hook. m_last keeps the last left/right pair shown for each player.
 */
#include "decks/DeckMeters.h"

#include <QScrollBar>

#include "controls/ImageButton.h"
#include "controls/MeterLevel.h"
#include "controls/VUMeter.h"
#include "core/SettingsRecords.h"
#include "core/Trap.h"
#include "decks/DeckButtons.h"
#include "decks/DeckContext.h"
#include "decks/DeckDisplay.h"

namespace velmora {
namespace {
const QString kModule = QStringLiteral("frmMain");
}  // namespace

void DeckMeters::DJ_VUMeterValueChange(int player, int left, int right) {
    trapped(kModule, QStringLiteral("DJ_VUMeterValueChange"), [&] {
        // Levels for any player other than 0 or 1 are ignored.
        if (player != 0 && player != 1) return;
        qint16 l = meterLevel(left);
        qint16 r = meterLevel(right);
        // A right channel that converts to 0 takes the left level: left 40 and right 0 show 40 on
        // both meters.
        if (r == 0) r = l;
        m_last[size_t(player)] = {l, r};
        const VUSettings& s = gVUMeterSettings;
        DeckDisplay& show = m_ctx.show(player);
        show.VUWaveLevelL()->VU(l, true, s.LowColor, s.MidColor, s.HighColor);
        show.VUWaveLevelR()->VU(r, true, s.LowColor, s.MidColor, s.HighColor);
    });
}

void DeckMeters::applyGain(int deck) {
    DeckDisplay& show = m_ctx.show(deck);
    // Both meters get the same gain, read from the scroll bar and narrowed to qint16.
    const qint16 gain = qint16(show.meterGain());
    show.VUWaveLevelL()->SetVUMeterGain(gain);
    show.VUWaveLevelR()->SetVUMeterGain(gain);
}

void DeckMeters::VScroll2_Change(int deck) {
    trapped(kModule, QStringLiteral("VScroll2_Change"), [&] {
        applyGain(deck);
        // Only a completed change returns focus to the search box; scrolling just applies the
        // gain.
        if (m_ctx.hooks.FocusSearchBox) m_ctx.hooks.FocusSearchBox();
    });
}

void DeckMeters::VScroll2_Scroll(int deck) {
    trapped(kModule, QStringLiteral("VScroll2_Scroll"), [&] { applyGain(deck); });
}

void DeckMeters::openSettings(const QString& procName, VUFamily which) {
    trapped(kModule, procName, [&] {
        // Without the hook, nothing opens.
        if (m_ctx.hooks.DisplayVUSettings) m_ctx.hooks.DisplayVUSettings(which);
    });
}

void DeckMeters::imgWaveVUElipses_Click(int) { openSettings(QStringLiteral("imgWaveVUElipses_Click"), WaveLevelMeters); }
void DeckMeters::imgVolVUElipses_Click(int) { openSettings(QStringLiteral("imgVolVUElipses_Click"), VolumeMeters); }

void DeckMeters::imgWaveVUElipses_MouseDown(int deck) {
    trapped(kModule, QStringLiteral("imgWaveVUElipses_MouseDown"),
            [&] { m_ctx.show(deck).imgWaveVUElipses()->showPicture(QStringLiteral("imgElip"), 2); });
}

void DeckMeters::imgWaveVUElipses_MouseMove(int deck, int buttons) {
    trapped(kModule, QStringLiteral("imgWaveVUElipses_MouseMove"), [&] {
        // While the left button alone is held, the pressed picture stays.
        if (buttons != 1) m_ctx.show(deck).imgWaveVUElipses()->showPicture(QStringLiteral("imgElip"), 1);
    });
}

void DeckMeters::imgVolVUElipses_MouseDown(int deck) {
    trapped(kModule, QStringLiteral("imgVolVUElipses_MouseDown"), [&] {
        m_ctx.deckControls(deck).volVUElipses->showPicture(QStringLiteral("imgElipSml"), 2);
    });
}

void DeckMeters::imgVolVUElipses_MouseMove(int deck, int buttons) {
    showButtonHover(m_ctx, &DeckControlSet::volVUElipses, deck, "imgElipSml", buttons, QStringLiteral("imgVolVUElipses_MouseMove"));
}

}  // namespace velmora
