/*
 * Helpers the deck buttons share. They draw hover pictures inside frmMain traps, find a button's
 * screen corner in twips for placing pop-ups, and open a pop-up over the console. A button is
 * named by a member pointer into the deck's control set, so one helper serves every button of
 * either deck.
 */
#include "decks/DeckButtons.h"

#include "controls/ImageButton.h"
#include "core/Trap.h"
#include "core/Units.h"
#include "decks/DeckContext.h"
#include "shell/ConsolePanels.h"
#include "shell/PopUpMenuWindow.h"

namespace velmora {
namespace {
const QString kModule = QStringLiteral("frmMain");
}  // namespace

void showButtonHover(DeckContext& ctx, DeckButton button, int deck, const char* set, int buttons, const QString& procName) {
    trapped(kModule, procName, [&] {
        // With the left button alone held, the picture the button already shows stays.
        if (buttons == 1) return;
        (ctx.deckControls(deck).*button)->showPicture(QString::fromLatin1(set), 1);
    });
}

void showRowHover(DeckContext& ctx, DeckButton button, int deck, const char* set, const QString& procName) {
    trapped(kModule, procName, [&] {
        ctx.window->ResetHighlights();
        (ctx.deckControls(deck).*button)->showPicture(QString::fromLatin1(set), 1);
    });
}

QPoint buttonScreenTwips(DeckContext& ctx, DeckButton button, int deck) {
    const QPoint at = (ctx.deckControls(deck).*button)->mapToGlobal(QPoint(0, 0));
    // Converting the corner from screen pixels to twips gives the unit the pop-up placement works
    // in.
    return {pixelsToTwips(at.x()), pixelsToTwips(at.y())};
}

PopUpMenuWindow& newPopUp(DeckContext& ctx) {
    PopUpMenuWindow& menu = PopUpMenuWindow::openOver(*ctx.window);
    // ctx.popUp is a QPointer, so it reads null once the menu object is destroyed.
    ctx.popUp = &menu;
    return menu;
}

}  // namespace velmora
