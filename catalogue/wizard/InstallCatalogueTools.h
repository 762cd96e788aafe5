#pragma once
// Hangs the MP3 menu's entries on the console. Header-only, so that the
// catalogue's libraries do not depend on the shell's; whoever calls it links
// the shell already.
#include <QObject>
#include <QPointer>
#include <memory>

#include "catalogue/wizard/CatalogueTools.h"
#include "controls/LabelButton.h"
#include "core/AfterHandler.h"
#include "core/Trap.h"
#include "shell/ConsolePanels.h"
#include "shell/PopUpMenuWindow.h"

namespace velmora {

// Each time the console opens its MP3 menu, a release of any mouse button on
// "Add MP3s" or "Test MP3s" closes the menu and then, once the menu's handler
// has ended, runs the entry's action over the console. Returns the object that
// holds the wiring; the installer keeps it and lets it go before the window.
inline std::unique_ptr<QObject> installCatalogueTools(ConsolePanels& console, CatalogueToolsHooks hooks = {}) {
    auto area = std::make_unique<QObject>();
    area->setObjectName(QStringLiteral("catalogueTools"));
    QObject* tools = area.get();
    console.onMp3MenuOpened(tools,
                         [tools, owner = QPointer<QWidget>(&console.consoleWidget()), hooks](PopUpMenuWindow* menu,
                                                                                         Mp3MenuEntries entries) {
                             for (int index = 0; index < 2; ++index) {
                                 LabelButton* entry = entries[size_t(index)];
                                 if (!entry) continue;
                                 QObject::connect(
                                     entry, &LabelButton::mouseReleased, tools,
                                     [tools, menu = QPointer<PopUpMenuWindow>(menu), owner, hooks, index] {
                                         trapped(QStringLiteral("frmPopUpMenus"), QStringLiteral("lblMP3Menu_MouseUp"), [&] {
                                             if (menu) menu->close();
                                             // The menu window goes when it closes: the modal
                                             // window runs after its handler has ended.
                                             afterHandler(tools, [owner, hooks, index] {
                                                 if (owner) mp3MenuAction(index, owner, hooks);
                                             });
                                         });
                                     });
                             }
                         });
    return area;
}

}  // namespace velmora
