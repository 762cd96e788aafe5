#include "app/wiring/CatalogSaveHooks.h"

#include "catsaver/RuskelCat.h"
#include "core/Trap.h"

namespace velmora {

void SaveCatalog(RuskelCat* ruskelCat, qint32 plIndex, const QString& trackId, const QString& newDetail) {
    if (!ruskelCat) raise(ErrObjectNotSet, QStringLiteral("Object variable or With block variable not set"));
    ruskelCat->SaveCatalog(plIndex, trackId, newDetail);
}

void connectCatalogSavedHandler(RuskelCat& ruskelCat, CatalogSavedStore store) {
    if (!store) return;
    QObject::connect(&ruskelCat, &RuskelCat::CatalogSaved, &ruskelCat, std::move(store));
}

}  // namespace velmora
