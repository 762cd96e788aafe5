#pragma once
// Places the catalogue's search area into the console window. Header-only, so
// that the catalogue's library does not depend on the shell's; whoever calls it
// links the shell already.
#include <QPointer>
#include <utility>

#include "catalogue/ui/SearchArea.h"
#include "core/Trap.h"
#include "controls/ImageButton.h"
#include "shell/ConsolePanels.h"

namespace velmora {

// Builds the search bar in the console's search bar panel, the Search and Add
// keys right of it and the result list in the results panel, hooks the keys and
// their press and hover pictures, runs the console's hover
// reset on mouse moves over the criteria box, adds the area's part of that reset
// (the keys' pictures, the hovered row). A search still running stops at its next
// step once the program ends (ProgramEnding). The rows and the mode list come later, from the start-up's
// LoadResultLabels and PopulateSearchMethodCombo. The area lives as long as the
// console.
inline SearchArea* installSearchArea(ConsolePanels& console, SearchHooks hooks = {}) {
    QWidget& window = console.consoleWidget();
    const SearchKeys keys = buildSearchKeys(window);
    auto* area = new SearchArea(console.searchBar(), console.searchResultsPanel(), keys.search, keys.add);
    if (!hooks.resetHighlights)
        hooks.resetHighlights = [w = QPointer<QWidget>(&window), &console] {
            if (w) console.ResetHighlights();
        };
    area->hooks() = std::move(hooks);
    // The Search and Add keys' pictures: pressed (2) on a press with any button,
    // hover (1) on a move, normal (0) after a release.
    const std::pair<ImageButton*, const char*> hooked[] = {{keys.search, "cmdSearch"}, {keys.add, "cmdAdd"}};
    for (const auto& [b, key] : hooked) {
        const QString name = QString::fromLatin1(key);
        const QString set = name + QStringLiteral("IMG");
        const auto show = [b, set, name](const QString& event, int picture) {
            trapped(QStringLiteral("frmMain"), name + event, [&] { b->showPicture(set, picture); });
        };
        QObject::connect(b, &ImageButton::mouseDown, b, [show] { show(QStringLiteral("_MouseDown"), 2); });
        QObject::connect(b, &ImageButton::mouseUp, b, [show] { show(QStringLiteral("_MouseUp"), 0); });
        QObject::connect(b, &ImageButton::mouseMove, b, [show](int) { show(QStringLiteral("_MouseMove"), 1); });
    }
    // The area's part of the console's hover reset: the Search and Add keys'
    // normal pictures and no hovered result row.
    console.addHoverReset([area = QPointer<SearchArea>(area), w = QPointer<QWidget>(&window)] {
        if (!area || !w) return;
        area->searchKey()->showPicture(QStringLiteral("cmdSearchIMG"), 0);
        area->addKey()->showPicture(QStringLiteral("cmdAddIMG"), 0);
        area->MouseOverResultsLabel(-1);
    });
    return area;
}

}  // namespace velmora
