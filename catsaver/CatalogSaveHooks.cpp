/*
 * Links the console to the save server object. SaveCatalog forwards a request once the object
 * exists, and the connected CatalogSaved handler copies a confirmed line into the matching global
 * playlist entry.
 */
#include "catsaver/CatalogSaveHooks.h"

#include "catsaver/RuskelCat.h"
#include "core/ModuleState.h"
#include "core/Trap.h"
#include "core/files/LineFormat.h"

namespace velmora {

void SaveCatalog(RuskelCat* ruskelCat, qint32 plIndex, const QString& trackId, const QString& newDetail) {
    if (!ruskelCat) raise(ErrObjectNotSet, QStringLiteral("Object variable or With block variable not set"));
    ruskelCat->SaveCatalog(plIndex, trackId, newDetail);
}

void RuskelCat_CatalogSaved(qint32 playListIndex, const QString& newDetail) {
    // Element 0 is the empty placeholder, so entries run from 1.
    if (playListIndex < 1 || size_t(playListIndex) >= gPLEntries.size()) return;
    PlayListEntry& entry = gPLEntries[size_t(playListIndex)];
    const QString trackId = trackIdOfLine(newDetail).trimmed();
    // Both ids are compared trimmed, and an empty id never matches, so a line without a readable
    // id changes no entry.
    if (trackId.isEmpty() || entry.TrackID.trimmed() != trackId) return;
    entry.Detail = newDetail;
}

void connectCatalogSavedHandler(RuskelCat& ruskelCat) {
    QObject::connect(&ruskelCat, &RuskelCat::CatalogSaved, &ruskelCat, &RuskelCat_CatalogSaved);
}

}  // namespace velmora
