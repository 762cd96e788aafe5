#pragma once
// A menu window's item as a test reaches it: by the control array it belongs to
// and its index ("lblCueParam", 2), a scroll bar by its name. The areas hold their items as typed members.
#include <QApplication>
#include <QScrollBar>
#include <QString>

#include "controls/LabelButton.h"
#include "shell/PopUpMenuWindow.h"

namespace velmora::test {

inline LabelButton* menuItem(const PopUpMenuWindow& menu, const QString& array, int index) {
    for (LabelButton* label : menu.labels())
        if (label->arrayName() == array && label->index() == index) return label;
    return nullptr;
}

// The menu window on show: the last one opened when an older one still closes; null when none shows.
inline PopUpMenuWindow* shownMenu() {
    PopUpMenuWindow* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<PopUpMenuWindow*>(w); menu && menu->isVisible()) found = menu;
    return found;
}

inline QScrollBar* menuScrollBar(const PopUpMenuWindow& menu, const QString& name) {
    return menu.findChild<QScrollBar*>(name);
}

}  // namespace velmora::test
