#pragma once
#include <QPoint>
#include <QString>

#include "decks/DeckControls.h"

namespace velmora {

struct DeckContext;
class PopUpMenuWindow;

// What the decks' small buttons share: their hover pictures and the pop-up
// window some of them open at their own place on the screen.

// One of a deck's buttons, as a member of its control set.
using DeckButton = ImageButton* DeckControlSet::*;

// The hover picture `set`(1) on the deck's `button`, unless the left button
// alone is held (`buttons` 1). Trapped under frmMain and `procName`.
void showButtonHover(DeckContext& ctx, DeckButton button, int deck, const char* set, int buttons, const QString& procName);
// The jog and cue rows' hover: the console's hover reset first, then the button's
// hover picture whatever the mouse buttons.
void showRowHover(DeckContext& ctx, DeckButton button, int deck, const char* set, const QString& procName);
// The top-left corner of the deck's `button` on the screen, in twips; raises
// for a deck other than 0 or 1.
QPoint buttonScreenTwips(DeckContext& ctx, DeckButton button, int deck);
// A fresh pop-up menu window over the console, kept as ctx.popUp.
PopUpMenuWindow& newPopUp(DeckContext& ctx);

}  // namespace velmora
