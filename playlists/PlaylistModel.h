#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

#include "core/ModuleState.h"

namespace velmora {

// The current playlist, without any widgets: its entries and the operations on
// them (what may be added, how many entries the views show, played marking,
// clearing), its name, and the playlist files (reading, writing, listing, naming).
// Entries are addressed by their playlist index, counted from 1; a deck names
// its loaded entry by that index. The console's routines in Playlists.h combine
// these with the views.

// The list never grows past this many entries, by adding or by reading a file:
// the count a 16-bit playlist index can address.
inline constexpr int kMaxPlaylistEntries = 32767;

// Whether an entry names a track of the catalogue. A playlist file may name ids
// the catalogue does not hold: their entries keep the id (so every write of the
// file keeps it, in its place) with an empty Detail, are hidden from the views,
// never counted as visible, never marked played and never loaded on a deck.
inline bool HasCatalogueLine(const PlayListEntry& entry) { return !entry.Detail.isEmpty(); }

// The views' scroll maximum for `visible` entries: four rows show without scrolling.
int PlaylistScrollMaximum(int visible);

// The current playlist: its entries and its name. The playlists area owns the
// one of the console and hands it to the decks.
class PlaylistModel {
public:
    // Number of entries.
    int PlaylistEntryCount() const;
    // Entry `index`, 1 to PlaylistEntryCount(), valid until the list changes; raises a
    // Failure for any other index.
    const PlayListEntry& PlaylistEntryAt(int index) const;
    // The entries' track ids in playlist order, those without a catalogue line
    // included: what the playlist file holds.
    QStringList PlaylistTrackIds() const;
    // Entries the views show: those with a catalogue line, all of them or only the
    // unplayed ones while played entries are hidden.
    int VisiblePlaylistCount(bool showPlayed) const;

    // Appends an unplayed entry for a catalogue line unless an unplayed entry of the
    // same track (id and file) with a catalogue line exists (returns false then, changing nothing). Raises a Failure for a
    // line without a track id or a full list.
    bool AppendPlaylistTrack(const QString& trackDetail);
    // Appends an entry as it stands and replaces entry `index` (1 to
    // PlaylistEntryCount()) as it stands, without AppendPlaylistTrack's checks; the
    // decks keep the entries they name. Fixtures build a playlist with these.
    void AppendPlaylistEntry(PlayListEntry entry);
    void SetPlaylistEntry(int index, PlayListEntry entry);

    // Marks every entry of the track that has a catalogue line played; returns the
    // index of the last one, 0 for none. A deck that loads the track names that
    // entry as its own. Given the loaded `line`, the track is that line's (its id
    // and file: a catalogue edited by hand may give two tracks one id), and the
    // entry returned is the last that holds the line itself, when one does.
    int MarkTrackPlayed(const QString& trackId, const QString& line = {});
    // A number that changes each time the whole list is emptied or replaced: an entry
    // index taken under one number names no entry under the next, so a deck that
    // holds a track from an earlier list edits none of the new list's entries.
    quint64 PlaylistGeneration() const { return m_generation; }

    // The save server confirmed `newDetail` for playlist entry `playListIndex`: stores
    // it as the entry's Detail, but only while that index lies inside the current
    // playlist and the entry holds the same track (the playlist may have been cleared
    // or reloaded since the request). Redraws nothing.
    void StoreConfirmedEntryDetail(qint32 playListIndex, const QString& newDetail);

    // Empties the list and starts a new generation: a deck keeps the track it holds,
    // but no longer marks or changes an entry of the new list.
    void ClearPlaylistEntries();
    // Puts a new list in place, its first entry becoming entry 1, in a new generation
    // as ClearPlaylistEntries does.
    void ReplacePlaylistEntries(std::vector<PlayListEntry> entries);

    // The current playlist's name: its file is PlayLists/<name>.plt. Start-up
    // names it after today's date; loading a saved playlist or renaming changes it.
    const QString& currentName() const { return m_currentName; }
    void setCurrentName(const QString& name) { m_currentName = name; }

    // Renames the current playlist's file to `newName`.plt and makes it the current
    // name. Does nothing when the name is unchanged. Raises a Failure (and changes
    // nothing) when the name is not valid, the current file is missing, another
    // file of that name exists under any letter case (a change of case alone is
    // allowed), or the file system refuses.
    void RenameCurrentPlaylist(const QString& newName);

private:
    // Entry `index` (1 to the count) for a change.
    PlayListEntry& entryAt(int index);

    std::vector<PlayListEntry> m_entries;  // entry n at element n - 1
    QString m_currentName;
    quint64 m_generation = 0;
};

// `record` with field `field` set to `value`, written as the field accessors
// write it (numbers in the C locale; CR, LF and the separator become spaces, which
// `sanitized` reports). Raises a Failure for a field the line does not have.
QString SetRecordField(const QString& record, TrackField field, const QVariant& value, bool* sanitized = nullptr);

// The file of a playlist: PlayLists/<name>.plt under the data folder. An existing
// file whose name differs only in letter case is that playlist's file, so it is
// used, never doubled.
QString playlistFilePath(const QString& name);

// Writes `trackIds`, one a line in the order given, as the whole file of the
// playlist `playlistName`, atomically. Logs its failures (a name that would
// leave the playlist folder, no playlist folder, a refused write) and returns
// why it failed, "" once the file is written. A failure that reads exactly as
// `loggedBefore` is not logged again: a write tried again while the same
// obstacle stands adds nothing to the log.
QString SavePL(const QString& playlistName, const QStringList& trackIds, const QString& loggedBefore = QString());

// Why a name cannot be a playlist file name ("" when it can): empty, "." or
// "..", a control character or one of / \ : * ? " < > |.
QString playlistNameProblem(const QString& name);

// Reads a playlist file and looks every id up in the catalogue by its id field.
// Blank lines are skipped; ids not in the catalogue get an entry with an empty
// Detail and are counted in `missing`. An id that stands on several catalogue
// lines gets the first of them, and is listed once in `doubledIds`. Raises a Failure when the name is empty or would leave the
// playlist folder, the file cannot be read or the catalogue cannot be read. The
// entries come in the file's order.
std::vector<PlayListEntry> ReadPlaylistFile(const QString& name, int* missing = nullptr,
                                           QStringList* doubledIds = nullptr);

// Names of the saved playlists (files ending in ".plt", exact case), in the
// order of the hidden sorted list: ascending, without regard to case.
QStringList SavedPlaylistNames();

}  // namespace velmora
