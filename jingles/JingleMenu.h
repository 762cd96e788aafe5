#pragma once
#include <QString>

namespace velmora {

class JingleSlots;
class PopUpMenuWindow;
struct JingleHooks;

// The jingle menu's actions on a menu window: "Load Jingle Set >" lists the saved
// sets beside the menu (four rows and a scroll bar) and a row loads its set;
// "Save Jingle Set" writes the slots under the current set's name (asking for a
// name when none was loaded); "Save Jingle Set As" asks for a name and writes.
// The actions live and die with the window; attaching twice does nothing.
void attachJingleMenu(PopUpMenuWindow& menu, JingleSlots& slotBoxes, const JingleHooks& hooks);

}  // namespace velmora
