#pragma once
#include <QPoint>
#include <QString>

namespace velmora {

struct DeckContext;
class PopUpMenuWindow;

// What the decks' small buttons share: their hover pictures and the pop-up
// window some of them open at their own place on the screen.

// The hover picture `set`(1) on the console's button `name`(deck), unless the
// left button alone is held (`buttons` 1). Trapped under frmMain and `procName`.
void showButtonHover(DeckContext& ctx, const char* name, int deck, const char* set, int buttons, const QString& procName);
// The jog and cue rows' hover: the console's hover reset first, then the button's
// hover picture whatever the mouse buttons.
void showRowHover(DeckContext& ctx, const char* name, int deck, const char* set, const QString& procName);
// The top-left corner of the console's button `name`(deck) on the screen, in
// twips; raises when the console has no such button.
QPoint buttonScreenTwips(DeckContext& ctx, const char* name, int deck);
// A fresh pop-up menu window over the console, kept as ctx.popUp.
PopUpMenuWindow& newPopUp(DeckContext& ctx);

}  // namespace velmora
