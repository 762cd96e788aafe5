#pragma once
// Fixture edits of single fields of the current playlist's entries, made through
// the playlist's own operations (only tests that link the playlists use it).
#include <utility>

#include "playlists/PlaylistModel.h"

namespace velmora::test {

// Gives entry `index` the line `detail`, keeping its track id and played mark.
inline void setEntryDetail(int index, const QString& detail) {
    PlayListEntry entry = PlaylistEntryAt(index);
    entry.Detail = detail;
    SetPlaylistEntry(index, std::move(entry));
}

// Sets or clears entry `index`'s played mark, keeping the rest.
inline void setEntryPlayed(int index, bool played) {
    PlayListEntry entry = PlaylistEntryAt(index);
    entry.Played = played;
    SetPlaylistEntry(index, std::move(entry));
}

}  // namespace velmora::test
