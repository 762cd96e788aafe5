#pragma once
#include <QString>
#include <functional>
#include <vector>

#include "audio/PlayerState.h"
#include "decks/DeckButtons.h"

namespace velmora {

// When a move over a button shows its hover picture.
enum class HoverGate {
    Always,            // whatever buttons are held
    NotLeftAlone,      // unless the left button alone is held
    NotLeftAloneIdle,  // the same, and only while the deck's player neither plays nor pauses
    NotLeftAloneUnpaused,  // the same, and only while the deck's player is not paused
};

// What a move over a button does before its hover picture.
enum class HoverFirst { Nothing, RestControlButts };

// The pictures of one family of the decks' image buttons (`control` of both
// decks' sets, known to the error trap by its control-array name `button`): pressed on a press with any button, hover on a
// move, and the picture a release leaves (-1: that event changes no picture).
// `perDeck` adds the button's deck to each picture index.
struct HoverRule {
    DeckButton control;
    const char* button;
    const char* set;
    int down, move, up;
    HoverGate gate;
    HoverFirst first;
    bool perDeck;
};

// The families of the decks' transport, auto-fade and tap buttons (the decks'
// meter, EQ, routing, speed, jog and cue buttons set theirs in their own handlers).
const std::vector<HoverRule>& deckHoverRules();

// What the hover pictures need of the decks: a player's status, and the
// transport buttons' own reset, sparing the button under the pointer (both may
// be empty: every player then counts as stopped and the transport reset is skipped).
struct HoverHooks {
    std::function<PlayerStatus(int player)> playerStatus;
    std::function<void(DeckButton spared, int deck)> restControlButts;
};

// Hangs the pictures of the table on the decks' buttons.
void installDeckHoverPictures(const DeckControls& controls, HoverHooks hooks = {});

}  // namespace velmora
