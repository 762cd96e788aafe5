#pragma once
#include <QtGlobal>
#include <array>

#include "core/SettingsRecords.h"

class QScrollBar;

namespace velmora {

struct DeckContext;

// Each deck's two wave-level meters: the engine's level reports for players 0
// and 1 drawn on them, the gain scroll bar beside them, and the two settings
// buttons (wave-level and volume meters) that open the VU meter settings.
class DeckMeters {
public:
    explicit DeckMeters(DeckContext& ctx) : m_ctx(ctx) {}

    // A level report (left, right 0..32767). A deck's silent right channel shows
    // the left level on both meters. Other players are not the decks'.
    void DJ_VUMeterValueChange(int player, int left, int right);
    // The gain bar (0..75, rising as its thumb goes up) on both meters of the deck;
    // Change then gives the search box the focus, Scroll (a drag) does not.
    void VScroll2_Change(int deck);
    void VScroll2_Scroll(int deck);
    void imgWaveVUElipses_Click(int deck);
    void imgVolVUElipses_Click(int deck);
    void imgWaveVUElipses_MouseDown(int deck);
    void imgVolVUElipses_MouseDown(int deck);
    void imgWaveVUElipses_MouseMove(int deck, int buttons);
    void imgVolVUElipses_MouseMove(int deck, int buttons);

    // The levels last given to the deck's left and right meters.
    std::array<qint16, 2> lastLevels(int deck) const { return m_last[size_t(deck)]; }

private:
    void applyGain(int deck);
    void openSettings(const QString& procName, VUFamily which);

    DeckContext& m_ctx;
    std::array<std::array<qint16, 2>, 2> m_last{};
};

}  // namespace velmora
