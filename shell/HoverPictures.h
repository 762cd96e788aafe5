#pragma once
#include <QString>
#include <functional>
#include <vector>

#include "audio/PlayerState.h"

namespace velmora {

class ImageButton;

// When a move over a button shows its hover picture.
enum class HoverGate {
    Always,            // whatever buttons are held
    NotLeftAlone,      // unless the left button alone is held
    NotLeftAloneIdle,  // the same, and only while the deck's player neither plays nor pauses
    NotLeftAloneUnpaused,  // the same, and only while the deck's player is not paused
};

// What a move over a button does before its hover picture.
enum class HoverFirst { Nothing, RestControlButts };

// The pictures of one family of the console's image buttons (by control-array
// name, both decks): pressed on a press with any button, hover on a move, and
// the picture a release leaves (-1: that event changes no picture).
// `perDeck` adds the button's deck to each picture index.
struct HoverRule {
    const char* button;
    const char* set;
    int down, move, up;
    HoverGate gate;
    HoverFirst first;
    bool perDeck;
};

// Every family of the window's buttons whose pictures no area sets itself (the decks
// give their meter, EQ, routing, speed, jog and cue buttons theirs).
const std::vector<HoverRule>& hoverRules();

// What the hover pictures need of the decks: a player's status, and the
// transport buttons' own reset (both may be empty: every player then counts as
// stopped and the transport reset is skipped).
struct HoverHooks {
    std::function<PlayerStatus(int player)> playerStatus;
    std::function<void(const QString& buttonName, int deck)> restControlButts;
};

// The button a rule names, for deck 0 or 1 (single buttons are deck 0's); null
// when there is none.
using HoverButtonOf = std::function<ImageButton*(const char* button, int deck)>;

// Hangs the pictures of the table on the areas' buttons.
void installHoverPictures(const HoverButtonOf& buttonOf, HoverHooks hooks = {});

}  // namespace velmora
