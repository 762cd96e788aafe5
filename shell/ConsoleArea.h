#pragma once
// How an area joins the console window. The search area, the playlists, the
// decks, the jingles, the dialogs and the catalogue tools (the MP3 menu's wizard
// and check) are installed this way:
//
// - An area sees the window only through the interface ConsolePanels
//   (shell/ConsolePanels.h): the panels placed for it, the window as a widget,
//   the hover reset, the menu colours and the window's signals. ConsoleWindow
//   implements it; no area includes the window's own header.
// - One install function, `installX(ConsolePanels& window, <services>, XHooks hooks = {})`,
//   builds the area's controls into the panels the window placed for it (or onto
//   the window's own surface, ConsolePanels::consoleWidget), holds them as
//   typed pointers, hangs its handlers on them and returns the object that owns
//   all of it (a std::unique_ptr, or a QObject the window's panel owns). Whoever
//   installs it (the start-up's console, ShellConsoleSurface) keeps that object
//   and lets it go before the window.
// - What the area needs of its neighbours comes in one struct of
//   std::function members, `XHooks` (see DeckHooks in decks/DeckContext.h). Every
//   hook may be empty, and the area says what an empty hook means. The installer
//   fills the hooks from the other areas' objects; no area keeps a process-wide
//   slot for another one.
// - Every handler runs inside trapped(module, procedure, ...) (core/Trap.h), so a
//   failure is logged under the handler's own name and never reaches Qt's event
//   dispatch.
// - The install function adds the area's part of the console's hover reset with
//   ConsolePanels::addHoverReset: the area gives its own buttons their normal
//   pictures and clears its own hover state. The shell's ResetHighlights names
//   only the window's own buttons.
// - A neighbour's picture or state is reached through that neighbour's object,
//   never by reading the window's controls or the engine's raw numbers for it.
// - An area's pop-up menu opens on a fresh window, PopUpMenuWindow::openOver(window),
//   for every press; the area builds its items on the window's panel and hangs
//   its actions on them (shell/PopUpMenuWindow.h and shell/ConsolePanels.h are the
//   only other shell headers an area includes). A list beside a menu is a MenuList.
// - A modal box or prompt that a handler of a menu or a dialog leads to opens
//   through afterHandler (core/AfterHandler.h), once the handler has returned,
//   and what it touches after the box has answered, it guards with a QPointer.
