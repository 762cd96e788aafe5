#pragma once
#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include "jingles/JingleContext.h"

namespace velmora {

class JingleSlots;
class LabelButton;
class MenuList;
class PopUpMenuWindow;

// The jingle menu on a menu window: "Load Jingle Set >" lists the saved sets
// beside the menu (four rows and a scroll bar) and a row loads its set; "Save
// Jingle Set" writes the slots under the current set's name (asking for a name
// when none is current); "Save Jingle Set As" asks for a name, writes and makes
// that set the current one. It
// builds its items on the window and lives and dies with it.
class JingleMenu : public QObject {
public:
    JingleMenu(PopUpMenuWindow& window, JingleSlots& slotBoxes, const JingleHooks& hooks);

    // The menu with the window's top-left corner at screen position X, Y (twips).
    void GetJingleMenu(qint32 x, qint32 y);
    // The set list: beside the menu when that is shown, else alone at X, Y. The
    // folder is read again at every call, so a set saved meanwhile is listed.
    void GetJingleSet(qint32 x, qint32 y);

private:
    void lblJingleMenu_MouseMove(int index);
    void lblJingleMenu_MouseUp(int index);

    QPointer<PopUpMenuWindow> m_window;
    QPointer<JingleSlots> m_slotBoxes;
    MenuList* m_sets = nullptr;  // owned by the window, as this menu is
    JingleHooks m_hooks;
};

}  // namespace velmora
