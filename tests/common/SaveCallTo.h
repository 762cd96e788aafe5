#pragma once
#include <QString>

#include "app/wiring/CatalogSaveHooks.h"

namespace velmora::test {

// The decks' save call, sent to `cat` as the console sends it; a test hands it
// to the decks when it saves through a Pellwick of its own.
inline auto saveCallTo(RuskelCat& cat) {
    return [&cat](qint32 index, const QString& trackId, const QString& detail) { SaveCatalog(&cat, index, trackId, detail); };
}

}  // namespace velmora::test
