#include "decks/DeckButtons.h"

#include "controls/ImageButton.h"
#include "core/Trap.h"
#include "core/Units.h"
#include "decks/DeckContext.h"
#include "shell/ConsoleWindow.h"
#include "shell/PopUpMenuWindow.h"

namespace velmora {
namespace {
const QString kModule = QStringLiteral("frmMain");

ImageButton* consoleButton(DeckContext& ctx, const char* name, int deck) {
    return ctx.window->imageButton(QString::fromLatin1(name), deck);
}
}  // namespace

void showButtonHover(DeckContext& ctx, const char* name, int deck, const char* set, int buttons, const QString& procName) {
    trapped(kModule, procName, [&] {
        if (buttons == 1) return;
        if (ImageButton* b = consoleButton(ctx, name, deck)) b->showPicture(QString::fromLatin1(set), 1);
    });
}

void showRowHover(DeckContext& ctx, const char* name, int deck, const char* set, const QString& procName) {
    trapped(kModule, procName, [&] {
        ctx.window->ResetHighlights();
        if (ImageButton* b = consoleButton(ctx, name, deck)) b->showPicture(QString::fromLatin1(set), 1);
    });
}

QPoint buttonScreenTwips(DeckContext& ctx, const char* name, int deck) {
    checkDeck(deck);
    ImageButton* button = consoleButton(ctx, name, deck);
    if (!button) raise(ErrObjectNotSet, QStringLiteral("Object variable not set: %1(%2)").arg(QLatin1String(name)).arg(deck));
    const QPoint at = button->mapToGlobal(QPoint(0, 0));
    return {pixelsToTwips(at.x()), pixelsToTwips(at.y())};
}

PopUpMenuWindow& newPopUp(DeckContext& ctx) {
    PopUpMenuWindow& menu = PopUpMenuWindow::openOver(*ctx.window);
    ctx.popUp = &menu;
    return menu;
}

}  // namespace velmora
