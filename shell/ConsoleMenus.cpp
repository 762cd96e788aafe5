#include "shell/ConsoleMenus.h"

#include "core/AfterHandler.h"
#include "core/Trap.h"
#include "shell/AboutBox.h"
#include "shell/PopUpMenuWindow.h"
#include "controls/LabelButton.h"
#include "controls/PaintedPanel.h"
#include "skin/console/TwipCanvas.h"

namespace velmora {
namespace {

const QString kModule = QStringLiteral("frmPopUpMenus");
constexpr double kItemPoints = 9.75;

// "Quit" (released with any button): the menu closes, then the console closes
// as its close button does, asking first while a track plays. The close waits
// for the event loop, so a console that goes takes no menu down mid-handler.
void lblFileMenItem_MouseUp(PopUpMenuWindow& menu, LabelButton& quit) {
    quit.setItalic(false);
    QWidget* console = menu.parentWidget();
    menu.close();
    afterHandler(console, [console] { console->close(); });
}

// "Help" opens the help page, "About" the About box over the console; either
// closes the menu. The About box opens once the click has returned, so its
// notices never run inside the handler of a menu that is going.
void lblHelp_Click(PopUpMenuWindow& menu, int index) {
    if (index == 0) {
        menu.close();
        OpenHelpPage();
    } else if (index == 1) {
        QWidget* console = menu.parentWidget();
        menu.hide();
        menu.close();
        afterHandler(console, [console] {
            trapped(kModule, QStringLiteral("lblHelp_Click"), [&] { (new AboutBox(console))->show(); });
        });
    }
}

}  // namespace

void GetFileMenu(PopUpMenuWindow& menu, qint32 x, qint32 y) {
    trapped(kModule, QStringLiteral("GetFileMenu"), [&] {
        const MenuPanel panel = MenuPanel::FileMenu;
        LabelButton* quit =
            menu.addItem(panel, QStringLiteral("lblFileMenItem"), 0, QStringLiteral("Quit"), 120, 120, kItemPoints);
        QObject::connect(quit, &LabelButton::mousePressed, &menu, [quit](int) {
            trapped(kModule, QStringLiteral("lblFileMenItem_MouseDown"), [&] { quit->setItalic(true); });
        });
        QObject::connect(quit, &LabelButton::mouseReleased, &menu, [m = &menu, quit](int) {
            trapped(kModule, QStringLiteral("lblFileMenItem_MouseUp"), [&] { lblFileMenItem_MouseUp(*m, *quit); });
        });
        // The panel's background puts every label of the window back to the
        // normal colour, upright, at every move.
        QObject::connect(menu.panel(panel), &PaintedPanel::mouseMoved, &menu, [m = &menu](int) {
            trapped(kModule, QStringLiteral("picFileMenu_MouseMove"), [&] {
                for (LabelButton* label : m->labels()) {
                    label->setForeColor(m->colors().fore);
                    label->setItalic(false);
                }
            });
        });
        menu.openPanel(panel, x, y);
    });
}

Mp3MenuEntries GetMP3Menu(PopUpMenuWindow& menu, qint32 x, qint32 y) {
    Mp3MenuEntries entries{};
    trapped(kModule, QStringLiteral("GetMP3Menu"), [&] {
        const MenuPanel panel = MenuPanel::MP3Menu;
        entries[0] = menu.addItem(panel, QStringLiteral("lblMP3Menu"), 0, QStringLiteral("Add MP3s"), 120, 120, kItemPoints);
        entries[1] = menu.addItem(panel, QStringLiteral("lblMP3Menu"), 1, QStringLiteral("Test MP3s"), 120, 480, kItemPoints);
        menu.openPanel(panel, x, y);
    });
    return entries;
}

void GetHelpMenu(PopUpMenuWindow& menu, qint32 x, qint32 y) {
    trapped(kModule, QStringLiteral("GetHelpMenu"), [&] {
        const MenuPanel panel = MenuPanel::Help;
        const QString captions[] = {QStringLiteral("Help"), QStringLiteral("About")};
        for (int i = 0; i < 2; ++i) {
            LabelButton* item = menu.addItem(panel, QStringLiteral("lblHelp"), i, captions[i], 120, 120 + 360 * i, kItemPoints);
            QObject::connect(item, &LabelButton::clicked, &menu, [m = &menu, i] {
                trapped(kModule, QStringLiteral("lblHelp_Click"), [&] { lblHelp_Click(*m, i); });
            });
        }
        menu.openPanel(panel, x, y);
    });
}

}  // namespace velmora
