#pragma once
#include <QPointer>
#include <QWidget>

#include "catalogue/wizard/AddTracksWizard.h"

namespace velmora {

// What the MP3 menu's entries need of the console around them.
struct CatalogueToolsHooks {
    // A Yes/No question over the console; empty: a message box.
    CatalogueQuestion ask;
    // The genre names the wizard gives a track from its tag; none: every genre is left empty.
    const GenreNames* genres = nullptr;
};

// The MP3 menu's two entries, over `owner`: 0 "Add MP3s" shows the add-tracks
// wizard, 1 "Test MP3s" asks first and then shows the catalogue check; both
// modal. Failures are logged under "frmPopUpMenus".
void mp3MenuAction(int index, QWidget* owner, const CatalogueToolsHooks& hooks);

}  // namespace velmora
