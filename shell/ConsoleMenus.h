#pragma once
#include <QtGlobal>

#include "shell/ConsolePanels.h"

namespace velmora {

class PopUpMenuWindow;

// The menus of the console's menu bar, built on a menu window and opened with
// its top-left corner at screen position X, Y (twips): "File" (Quit), "MP3"
// (Add MP3s, Test MP3s: the catalogue tools hang their actions on the entries
// it returns) and "Help" (Help, About).
void GetFileMenu(PopUpMenuWindow& menu, qint32 x, qint32 y);
Mp3MenuEntries GetMP3Menu(PopUpMenuWindow& menu, qint32 x, qint32 y);
void GetHelpMenu(PopUpMenuWindow& menu, qint32 x, qint32 y);

}  // namespace velmora
