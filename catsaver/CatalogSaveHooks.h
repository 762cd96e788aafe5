#pragma once
#include <QString>

namespace velmora {

class RuskelCat;

// The console window's public save call, through which the cue-point menu and the
// deck code save: passes its values unchanged to `ruskelCat`. It traps nothing; a
// missing server object raises a failure for the caller's trap.
void SaveCatalog(RuskelCat* ruskelCat, qint32 plIndex, const QString& trackId, const QString& newDetail);

// The console's handler of CatalogSaved: stores the confirmed line as the Detail
// of playlist entry `playListIndex`, but only while that index lies inside the
// current playlist and the entry holds the same track (the playlist may have been
// cleared or reloaded since the request). Redraws nothing.
void RuskelCat_CatalogSaved(qint32 playListIndex, const QString& newDetail);

// Connects `ruskelCat`'s CatalogSaved to the handler above.
void connectCatalogSavedHandler(RuskelCat& ruskelCat);

}  // namespace velmora
