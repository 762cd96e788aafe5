#pragma once
#include <QObject>
#include <QPointer>

#include "decks/CueList.h"
#include "decks/DeckMenus.h"

namespace velmora {

struct DeckContext;
class PopUpMenuWindow;

// The cue menu's state on one pop-up window: the deck it shows, that deck's cue
// points as read when it opened, and whether the pointer chose saving. It lives
// and dies with its window, so every opening starts empty.
class CueMenu : public QObject {
    Q_OBJECT
public:
    CueMenu(DeckContext& ctx, PopUpMenuWindow& window);

    // Opens the menu for `deck` at X, Y (screen twips) with its cue field; with
    // an empty field only refreshes the rows and the window's width.
    void GetCuePoints(int deck, qint32 x, qint32 y, const QString& cuePoints);
    // The pointer over "Save Cue Point >" (0) or "Retrieve Cue Point >" (1).
    void lblCuePoints_MouseMove(int index);
    // A row clicked: saves the deck's position into that slot, or jumps to it.
    void lblCueParam_MouseUp(int row);
    void scrCuesIndex_Change();

    const cues::Slots& points() const { return m_slots; }
    // True after the pointer went over "Save Cue Point >", false over "Retrieve".
    bool saveMode() const { return m_saveMode; }

private:
    DeckContext& m_ctx;
    PopUpMenuWindow& m_window;
    CueMenuItems m_items;
    bool m_saveMode = false;
    int m_deck = 0;
    cues::Slots m_slots{};
};

// Each deck's previous-cue, next-cue and cue-menu buttons.
class DeckCues {
public:
    explicit DeckCues(DeckContext& ctx) : m_ctx(ctx) {}

    void imgCueL_MouseUp(int deck);
    void imgCueR_MouseUp(int deck);
    void imgCueElip_MouseUp(int deck);
    // The cue menu last opened (null once its window closed).
    CueMenu* menu() const { return m_menu; }

private:
    void step(int deck, const QString& procName, int (*next)(int));

    DeckContext& m_ctx;
    QPointer<CueMenu> m_menu;
};

// The cue points of the deck's track, a faulty field logged under `procName`.
cues::Slots loadedCues(DeckContext& ctx, int deck, const QString& module, const QString& procName);

}  // namespace velmora
