#pragma once
// Fixture edits of single fields of a playlist's entries, made through the
// playlist's own operations (only tests that link the playlists use it).
#include <functional>
#include <utility>

#include "playlists/PlaylistModel.h"

namespace velmora::test {

// Gives entry `index` the line `detail`, keeping its track id and played mark.
inline void setEntryDetail(PlaylistModel& playlist, int index, const QString& detail) {
    PlayListEntry entry = playlist.PlaylistEntryAt(index);
    entry.Detail = detail;
    playlist.SetPlaylistEntry(index, std::move(entry));
}

// Sets or clears entry `index`'s played mark, keeping the rest.
inline void setEntryPlayed(PlaylistModel& playlist, int index, bool played) {
    PlayListEntry entry = playlist.PlaylistEntryAt(index);
    entry.Played = played;
    playlist.SetPlaylistEntry(index, std::move(entry));
}

// Where the save server's confirmed lines go in the console: `playlist`'s entries.
inline std::function<void(qint32, const QString&)> confirmedLinesInto(PlaylistModel& playlist) {
    return [&playlist](qint32 index, const QString& detail) { playlist.StoreConfirmedEntryDetail(index, detail); };
}

}  // namespace velmora::test
