#include "jingles/JingleMenu.h"

#include "controls/LabelButton.h"
#include "core/AfterHandler.h"
#include "core/Trap.h"
#include "jingles/JingleSetFile.h"
#include "jingles/JingleSlots.h"
#include "shell/PopUpMenuWindow.h"
#include "controls/PaintedPanel.h"
#include "skin/console/TwipCanvas.h"

namespace velmora {
namespace {

const QString kModule = QStringLiteral("frmPopUpMenus");
constexpr MenuPanel kMenuPanel = MenuPanel::JingleMenu;
constexpr MenuPanel kListPanel = MenuPanel::JingleSets;
constexpr double kItemPoints = 9.75;
// The menu's own width, set back when its list closes.
constexpr int kMenuWidth = 1995;

}  // namespace

JingleMenu::JingleMenu(PopUpMenuWindow& window, JingleSlots& slotBoxes, const JingleHooks& hooks)
    : QObject(&window), m_window(&window), m_slotBoxes(&slotBoxes), m_hooks(hooks) {
    const QString captions[] = {QStringLiteral("Load Jingle Set >"), QStringLiteral("Save Jingle Set"),
                                QStringLiteral("Save Jingle Set As")};
    for (int i = 0; i < 3; ++i) {
        LabelButton* item =
            window.addItem(kMenuPanel, QStringLiteral("lblJingleMenu"), i, captions[i], 120, 60 + 300 * i, kItemPoints);
        connect(item, &LabelButton::mouseMoved, this, [this, i] { lblJingleMenu_MouseMove(i); });
        connect(item, &LabelButton::mouseReleased, this, [this, i] { lblJingleMenu_MouseUp(i); });
    }
    QVector<LabelButton*> rows;
    for (int r = 0; r < 4; ++r)
        rows << window.addItem(kListPanel, QStringLiteral("lblJingleSetName"), r, QStringLiteral("Empty"), 60, 240 * r,
                               kItemPoints, 1755, 255, ItemHover::HighlightUnlessBlank);
    QScrollBar* bar = window.addScrollBar(kListPanel, QStringLiteral("scrJingleIndex"), 1860, 60, 135, 855);
    // JingleSetList: element 0 always "", the set names from 1; a blank row names no set.
    m_sets = new MenuList(
        window, kListPanel, rows, bar, [] { return jingleSetNames(); },
        [slotBoxes = m_slotBoxes](const QString& name) {
            if (!name.isEmpty() && slotBoxes) slotBoxes->BuildJingleSet(name);
        },
        {.module = kModule, .readProc = QStringLiteral("GetJingles"), .fillProc = QStringLiteral("PopulateJingles"),
         .openProc = QStringLiteral("GetJingleSet"), .end = ListEnd::Blank, .scrollToTopOnOpen = true,
         .rowName = QStringLiteral("jingle set row")});
}

void JingleMenu::GetJingleMenu(qint32 x, qint32 y) {
    trapped(kModule, QStringLiteral("GetJingleMenu"), [&] { m_window->openPanel(kMenuPanel, x, y); });
}

void JingleMenu::GetJingleSet(qint32 x, qint32 y) {
    trapped(kModule, QStringLiteral("GetJingleSet"), [&] {
        // A list that opens reads the folder as it shows; one already shown reads it here.
        if (!m_window->panel(kListPanel)->isHidden()) m_sets->reread();
        if (!m_window->panel(kMenuPanel)->isHidden())
            m_window->showListBeside(kMenuPanel, kListPanel);
        else
            m_window->openPanel(kListPanel, x, y);
    });
}

void JingleMenu::lblJingleMenu_MouseMove(int index) {
    trapped(kModule, QStringLiteral("lblJingleMenu_MouseMove"), [&] {
        if (index == 0)
            GetJingleSet(0, 0);  // the folder is read again at every move
        else
            m_window->hidePanelAndNarrow(kListPanel, kMenuWidth);
    });
}

void JingleMenu::lblJingleMenu_MouseUp(int index) {
    trapped(kModule, QStringLiteral("lblJingleMenu_MouseUp"), [&] {
        if (index == 0 || !m_slotBoxes) return;  // item 0's list opens by hovering
        if (m_window) {
            m_window->hide();
            m_window->close();
        }
        // "Save Jingle Set" saves under the current name; without one it asks, as "Save Jingle Set As".
        const QString current = m_slotBoxes->currentSetName();
        const bool underCurrent =
            index == 1 && !current.trimmed().isEmpty() && current.trimmed() != kEmptyJinglePath;
        // The save, its question and any box it shows run once this release has
        // returned: the menu window goes while a box waits, and this menu with it.
        afterHandler(m_slotBoxes, [slotBoxes = m_slotBoxes, hooks = m_hooks, underCurrent, current] {
            trapped(kModule, QStringLiteral("lblJingleMenu_MouseUp"), [&] {
                if (underCurrent) {
                    slotBoxes->SaveJingle(current);
                    return;
                }
                QString name;
                if (!hooks.GetInput || hooks.GetInput(name, QString(), QString()) == 2) return;
                if (slotBoxes) slotBoxes->SaveJingleAs(name.trimmed());
            });
        });
    });
}

}  // namespace velmora
