#pragma once
#include <QtGlobal>

#include "decks/TapTempoRun.h"

namespace velmora {

struct DeckContext;

// The deck's BPM label and where its value comes from: the stored BPM scaled by
// the pitch, the engine's detected BPM for a track that has none, and tap tempo.
// A detected BPM, and a tapped one at pitch 0, are written into the track's
// catalogue line through the save server.
class BpmControl {
public:
    explicit BpmControl(DeckContext& ctx);

    // Shows the stored BPM scaled by `pitchPercent`, to one decimal.
    void SetBPMDisplay(int deck, float pitchPercent);
    // The engine measured `bpm` on the player's track.
    void DJ_BPMAvailable(int player, float bpm);

    // One tap on the deck's tap button (a double click's second press counts too).
    void imgBPMTap_MouseDown(int deck);
    void imgBPMTap_MouseUp(int deck);
    // Shows, and at pitch 0 stores, the BPM of the deck's tap run.
    void CalculateBPM(int deck);
    // No tap came in time: the deck's run ends.
    void tmrBPMTimeOut_Timer(int deck);
    // Each activation of the console: both runs dropped, both tap bars hidden.
    void ResetTapTempo();

    // The clock the taps are timed by (tests put a fake one in).
    void setClock(TickSource clock) { m_clock = std::move(clock); }

    static constexpr int kCountingTimeoutMs = 2000;
    static constexpr int kComputedTimeoutMs = 1000;
    static constexpr qint32 kCountingColour = 0x00C800;
    static constexpr qint32 kTappedColour = 0x0000FF;
    static constexpr qint32 kBarColour = 0xFFFFFF;
    static constexpr qint32 kBarFullColour = 0x0000FF;

private:
    void showBpm(int deck, double bpm);
    void hideBar(int deck);
    DeckContext& m_ctx;
    TickSource m_clock;
};

}  // namespace velmora
