/*
 * Reads the catalogue for a tool and, if reading fails, tells the user in a notice box before
 * passing the failure on.
 */
#include "catalogue/wizard/CatalogueReadNotice.h"

#include "catalogue/CatalogueScan.h"
#include "controls/NoticeBox.h"
#include "core/Trap.h"
#include "core/files/DataFolder.h"
#include "core/files/TextFile.h"

namespace velmora {

QByteArray readCatalogueOrTell(QWidget* parent, const QString& boxName, const QString& what, bool asStored) {
    try {
        if (!asStored) return catscan::loadCatalogue(catalogueFile());
        QString error;
        // With asStored, a missing catalogue is first created empty, so it reads as empty instead
        // of failing.
        if (!createEmptyFileIfMissing(catalogueFile(), &error)) raise(ErrPathNotFound, error);
        return catscan::readRawFile(catalogueFile());
    } catch (const Failure& f) {
        showNotice(parent, boxName, QStringLiteral("The %1 could not read the catalogue: %2").arg(what, f.description()));
        // The rethrow lets the caller's trap log the failure.
        throw;
    }
}

}  // namespace velmora
