#pragma once
#include <QString>
#include <functional>

namespace velmora {

class RuskelCat;

// The console window's public save call, through which the cue-point menu and the
// deck code save: passes its values unchanged to `ruskelCat`. It traps nothing; a
// missing server object raises a failure for the caller's trap.
void SaveCatalog(RuskelCat* ruskelCat, qint32 plIndex, const QString& trackId, const QString& newDetail);

// Where a confirmed line goes: the playlist entry's store, which the playlists own
// (PlaylistModel::StoreConfirmedEntryDetail in playlists/PlaylistModel.h).
using CatalogSavedStore = std::function<void(qint32 playListIndex, const QString& newDetail)>;

// The console's handler of CatalogSaved: hands each confirmed line and its
// playlist index to `store`. An empty store leaves the signal unconnected.
void connectCatalogSavedHandler(RuskelCat& ruskelCat, CatalogSavedStore store);

// Hands each confirmed line to `show` as well: the search area's results, which
// hold lines as they were found, take the saved one in their place.
using CatalogSavedShow = std::function<void(const QString& newDetail)>;
void connectSavedLineToResults(RuskelCat& ruskelCat, CatalogSavedShow show);

// Hands `answered` each change the save server answered for good: stored
// (CatalogSaved), or its track not found in the catalogue, the change kept in
// memory only. An empty handler leaves the signals unconnected.
using ChangeAnsweredHandler = std::function<void(const QString& detail)>;
void connectChangeAnswered(RuskelCat& ruskelCat, ChangeAnsweredHandler answered);

// Hands each change the save server gave up to `showBefore`, from the event
// loop (never inside the server's own signal), so the console can put back the
// line the screen held before the change. An empty handler leaves the signal
// unconnected.
using ChangeNotSavedShowBefore = std::function<void(const QString& unsavedDetail)>;
void connectChangeNotSavedToScreen(RuskelCat& ruskelCat, ChangeNotSavedShowBefore showBefore);

// Hands `stored` each older change the save server stored while a newer change
// of the same track waited: what the catalogue holds now, should the newer one
// be given up. An empty handler leaves the signal unconnected.
using ReplacedChangeSavedStore = std::function<void(const QString& detail)>;
void connectReplacedChangeSaved(RuskelCat& ruskelCat, ReplacedChangeSavedStore stored);

// Shows the user a text in a message box.
using ChangeNotSavedNotice = std::function<void(const QString& text)>;

// "The change to <title> could not be saved: <reason>" for each change the save
// server cannot store, every one of them: changes refused together, or while a
// box is open, are told in one box, a line each. `show` runs from the event
// loop, never inside the server's own signal, and never inside itself. An empty
// notice leaves the signal unconnected.
void connectChangeNotSavedNotice(RuskelCat& ruskelCat, ChangeNotSavedNotice show);
// The text of that box; the track id stands for a title that is blank.
QString changeNotSavedText(const QString& detail, const QString& reason);

}  // namespace velmora
