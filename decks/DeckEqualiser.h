#pragma once
#include <QtGlobal>

#include "decks/EqValues.h"

namespace velmora {

struct DeckContext;
struct EQOptionsMenu;
class VEQFader;

// Each deck's ten-band equaliser on the EQ panel: the faders send their band's
// gain to the deck's player and, with per-track EQ, keep all ten gains in the
// loaded track's line; a load applies the track's stored gains or the faders'
// own; the flat button and the EQ options menu.
class DeckEqualiser {
public:
    explicit DeckEqualiser(DeckContext& ctx) : m_ctx(ctx) {}

    // Start-up: every fader at 0 with its band's frequency as tooltip.
    void SetEQSliders();
    // A fader released (VEQFaderL/R_EQBandChanged): sends that band; stores and
    // saves the ten gains when per-track EQ and auto-save are on and the
    // playlist is not empty; redraws both playlist views.
    void EQBandChanged(int deck, int band);
    // The loaded track's stored gains onto the faders and the player; stores nothing.
    void ApplyEQ(int deck);
    // A load: the stored gains when the options say so (ApplyEQ), else the
    // faders' gains go to the new track's player and nothing is stored.
    void applyOnLoad(int deck);
    // All ten bands of the deck to 0: one store and one save at most.
    void imgEQFlat_Click(int deck);
    // Opens the EQ options menu below the button.
    void imgEQElip_MouseUp(int deck);
    void imgEQFlat_MouseMove(int deck, int buttons);
    void imgEQElip_MouseMove(int deck, int buttons);

    // The EQ options menu at X, Y (screen twips), and its items.
    void ShowEQOptions(const EQOptionsMenu& menu, qint32 x, qint32 y);
    void lblEQItem_Click(const EQOptionsMenu& menu, int item);

    VEQFader* fader(int deck, int band) const;
    eq::Gains faderGains(int deck) const;

private:
    bool storesTrackEQ() const;
    void keepTrackEQ(int deck, const eq::Gains& gains);

    DeckContext& m_ctx;
};

}  // namespace velmora
