#pragma once
#include <QString>

#include "audio/PlayerState.h"
#include "decks/DeckButtons.h"

namespace velmora {

struct DeckContext;

// The transport buttons, which only send commands to the deck's player, and the
// engine's sound events, which alone drive what the deck shows of its state.
class DeckTransport {
public:
    explicit DeckTransport(DeckContext& ctx);

    void imgPlayButt_Click(int deck);
    void imgPauseButt_Click(int deck);
    void imgStopButt_Click(int deck);
    void imgFFButt_MouseDown(int deck);
    void imgRewButt_MouseDown(int deck);
    void imgFFButt_MouseUp(int deck);
    void imgREWButt_MouseUp(int deck);
    void tmrFFRew_Timer(int deck);
    void tmrPaused_Timer(int deck);

    // -1 start-up (none lit), 0 stopped, 1 playing, 2 paused; other values change nothing.
    void SetPlayIcons(int deck, PlayIcons playStat);

    // The deck's part of the console's hover reset: the transport, tap and
    // sync buttons get their normal pictures, sparing `spared` of deck `deck`,
    // the button under the pointer (null for none), and the Play and Pause
    // pictures of a playing or paused deck. It works on its first call and then
    // on every fourth.
    void RestControlButts(DeckButton spared = nullptr, int deck = 0);

    void DJ_SoundLoaded(int player);
    void DJ_SoundPlaying(int player);
    void DJ_SoundPaused(int player);
    void DJ_SoundStopped(int player);
    void DJ_SoundDone(int player);

private:
    void startWind(int deck, bool forward, const char* procName);
    DeckContext& m_ctx;
    qint16 m_restControlButtsCount = 0;
};

}  // namespace velmora
