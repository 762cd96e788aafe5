#include "jingles/JingleMenu.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include "controls/LabelButton.h"
#include "core/Trap.h"
#include "jingles/JingleContext.h"
#include "jingles/JingleSetFile.h"
#include "jingles/JingleSlots.h"
#include "shell/PopUpMenuWindow.h"
#include "skin/console/TwipCanvas.h"

namespace velmora {
namespace {

const QString kModule = QStringLiteral("frmPopUpMenus");
const QString kItems = QStringLiteral("lblJingleMenu");
const QString kRows = QStringLiteral("lblJingleSetName");
const QString kListPanel = QStringLiteral("picJingleSets");
const QString kListBar = QStringLiteral("scrJingleIndex");
constexpr int kListRows = 4;

// JingleSetList: element 0 is always "", the set names from 1, padded with ""
// to element 4; rebuilt each time the list opens.
class JingleMenuActions : public QObject {
public:
    JingleMenuActions(PopUpMenuWindow& menu, JingleSlots& slotBoxes, const JingleHooks& hooks)
        : QObject(&menu), m_menu(&menu), m_slotBoxes(&slotBoxes), m_hooks(hooks) {}

    void attach() {
        for (int i = 0; i < 3; ++i)
            if (LabelButton* item = m_menu->item(kItems, i))
                connect(item, &LabelButton::mouseReleased, this, [this, i] { lblJingleMenu_MouseUp(i); });
        for (int r = 0; r < kListRows; ++r)
            if (LabelButton* row = m_menu->item(kRows, r))
                connect(row, &LabelButton::mouseReleased, this, [this, r] { lblJingleSetName_MouseUp(r); });
        if (QScrollBar* bar = m_menu->scrollBar(kListBar)) {
            bar->setSingleStep(1);
            bar->setPageStep(1);
            connect(bar, &QScrollBar::valueChanged, this, [this] { PopulateJingles(); });
        }
        if (QWidget* panel = m_menu->panel(kListPanel)) panel->installEventFilter(this);
    }

    void GetJingles() {
        trapped(kModule, QStringLiteral("GetJingles"), [&] {
            m_list = QStringList{QString()};
            m_list << jingleSetNames();
        });
        while (m_list.size() - 1 < kListRows) m_list << QString();
    }

    void PopulateJingles() {
        trapped(kModule, QStringLiteral("PopulateJingles"), [&] {
            const int first = m_menu->scrollBar(kListBar)->value();
            for (int r = 0; r < kListRows; ++r)
                if (LabelButton* row = m_menu->item(kRows, r)) row->setText(m_list.value(first + r));
        });
    }

private:
    void listOpened() {
        trapped(kModule, QStringLiteral("GetJingleSet"), [&] {
            GetJingles();
            QScrollBar* bar = m_menu->scrollBar(kListBar);
            const QSignalBlocker block(bar);
            bar->setMinimum(1);
            bar->setMaximum(std::max(1, int(m_list.size()) - 1 - 3));
            bar->setValue(1);
        });
        PopulateJingles();
    }

    void lblJingleSetName_MouseUp(int row) {
        QString name;
        if (LabelButton* label = m_menu ? m_menu->item(kRows, row) : nullptr) name = label->text();
        if (!name.isEmpty() && m_slotBoxes) m_slotBoxes->BuildJingleSet(name);  // a blank row names no set
        if (m_menu) m_menu->close();
    }

    void lblJingleMenu_MouseUp(int index) {
        trapped(kModule, QStringLiteral("lblJingleMenu_MouseUp"), [&] {
            if (index == 0 || !m_slotBoxes) return;  // item 0's list opens by hovering
            if (m_menu) m_menu->hide();
            const QString current = m_slotBoxes->currentSetName();
            QPointer<JingleSlots> slotBoxes(m_slotBoxes);
            if (index == 1 && !current.trimmed().isEmpty() && current.trimmed() != kEmptyJinglePath) {
                slotBoxes->SaveJingle(current);
                return;
            }
            // The question runs once this release has returned, so nothing touches the menu window after it.
            const JingleHooks hooks = m_hooks;
            QTimer::singleShot(0, qApp, [slotBoxes, hooks] {
                QString name;
                if (!hooks.GetInput || hooks.GetInput(name, QString(), QString()) == 2) return;
                if (slotBoxes) slotBoxes->SaveJingle(name.trimmed());
            });
        });
    }

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::ShowToParent && m_menu && watched == m_menu->panel(kListPanel)) listOpened();
        return QObject::eventFilter(watched, e);
    }

    QPointer<PopUpMenuWindow> m_menu;
    QPointer<JingleSlots> m_slotBoxes;
    JingleHooks m_hooks;
    QStringList m_list{QString(), QString(), QString(), QString(), QString()};
};

}  // namespace

void attachJingleMenu(PopUpMenuWindow& menu, JingleSlots& slotBoxes, const JingleHooks& hooks) {
    trapped(kModule, QStringLiteral("attachJingleMenu"), [&] {
        static const char* const kAttached = "velmoraJingleActions";
        if (menu.property(kAttached).toBool()) return;
        menu.setProperty(kAttached, true);
        (new JingleMenuActions(menu, slotBoxes, hooks))->attach();
    });
}

}  // namespace velmora
