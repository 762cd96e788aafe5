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

void connectSavedLineToResults(RuskelCat& ruskelCat, CatalogSavedShow show) {
    if (!show) return;
    QObject::connect(&ruskelCat, &RuskelCat::CatalogSaved, &ruskelCat,
                     [show = std::move(show)](qint32, const QString& detail) { show(detail); });
}

}  // namespace velmora
