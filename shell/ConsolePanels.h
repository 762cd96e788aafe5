#pragma once
// What an area sees of the console window: the panels the window placed for
// it, the console's hover reset, the menu colours, the deck views' switch and
// the window's signals an area follows. The console window implements it; an
// area includes this header (and shell/PopUpMenuWindow.h for its menus), never
// the window's own.
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <array>
#include <functional>

#include "shell/PopUpMenuWindow.h"

class QWidget;

namespace velmora {

class LabelButton;
class PaintedPanel;

// The two entries of the menu bar's MP3 menu: "Add MP3s" (0) and "Test MP3s" (1).
using Mp3MenuEntries = std::array<LabelButton*, 2>;

class ConsolePanels {
public:
    virtual ~ConsolePanels() = default;

    // The console as a widget: the owner of an area's dialogs and menus and of
    // what dies with the window, and the place of the window on the screen.
    virtual QWidget& consoleWidget() = 0;

    // The panels the areas fill; an indexed one is null for another index.
    virtual QWidget* searchBar() const = 0;
    virtual QWidget* searchResultsPanel() const = 0;
    virtual QWidget* facilitiesPanel() const = 0;
    virtual PaintedPanel* eqPanel() const = 0;
    virtual PaintedPanel* jinglePanel() const = 0;
    virtual QWidget* playlistPanel(int view) const = 0;
    virtual QWidget* trackInfoPanel(int deck) const = 0;
    virtual QWidget* bpmPanel(int deck) const = 0;
    virtual QWidget* viewBox(int deck) const = 0;

    // The colours a menu opened over the console takes.
    virtual MenuColors menuColors() const = 0;

    // Which view a deck's view box shows: the oscilloscope or the spectrum.
    virtual bool oscilloscopeShown(int deck) const = 0;
    virtual void setOscilloscopeShown(int deck, bool shown) = 0;

    // The console's hover reset, and an area's part of it (run in the order added).
    virtual void ResetHighlights() = 0;
    virtual void addHoverReset(std::function<void()> reset) = 0;

    // The window's signals, each followed while `context` lives: a feature panel
    // was chosen (0 equaliser, 1 jingles); the MP3 menu has just opened in a fresh
    // menu window (the catalogue tools hang their actions on its entries).
    virtual QMetaObject::Connection onFeatureShown(QObject* context, std::function<void(int)> slot) = 0;
    virtual QMetaObject::Connection onMp3MenuOpened(QObject* context,
                                                    std::function<void(PopUpMenuWindow*, Mp3MenuEntries)> slot) = 0;

protected:
    ConsolePanels() = default;
    ConsolePanels(const ConsolePanels&) = default;
    ConsolePanels& operator=(const ConsolePanels&) = default;
};

// The throttle of the console's hover resets: `body` runs (trapped, under
// frmMain and `procName`) when `counter` is 0, and the counter goes 1, 2, 3, 0.
// A body that failed leaves the counter, so the next call tries again.
void throttledHoverReset(qint16& counter, const QString& procName, const std::function<void()>& body);

}  // namespace velmora
