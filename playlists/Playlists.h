#pragma once
#include <QString>
#include <functional>

namespace velmora {

class ConsoleWindow;
class PlaylistViews;
class PopUpMenuWindow;

// The playlists subsystem's part of the console: the current playlist's
// operations, the two playlist views (view 1 feeds deck 1, view 2 deck 2) and
// the playlist options menu. All of it runs on the UI thread; every routine
// traps its failures, logs them and returns.

// Builds both views into the console's "picPlayList1" and "picPlayList2" panels
// (row 0 of each, its scroll bar and its options opener); rows 1 to 4 come from
// LoadPLLabels at start-up; adds the views' part of the console's hover reset.
// One console at a time: a second call replaces the first.
void installPlaylists(ConsoleWindow& console);
// Forgets the installed views (the console is going away). Safe to call twice.
void uninstallPlaylists();
// The installed views, null before installPlaylists.
PlaylistViews* playlistViews();

// Queues a track from the result list (its whole catalogue line; "" for an empty
// row) unless an unplayed entry of the track is queued; saves the playlist file at once.
void AddTrackToPlayList(const QString& trackDetail);
// Sets both views' scroll maximum from the number of visible entries.
void EstablishPLQTY();
// Redraw view 1 and view 2 from the list.
void ApplyPL1Results();
void ApplyPL2Results();
// Start-up: creates rows 1 to 4 of both views from row 0 and shows the list.
void LoadPLLabels();
// Hover highlight of a view's row (-1: none). ResetHighlights passes -1 to both.
void MouseOverPlayList1Label(int index);
void MouseOverPlayList2Label(int index);

// Deck loading's played marking: every entry of the track becomes played, the
// deck's LoadedEntryIndex names the last of them ("" when none), and both views
// are recounted and redrawn.
void MarkEntriesPlayed(int deck, const QString& trackId);
// The record (Tag) a view's row shows: deck 0 = view 1, deck 1 = view 2; "" for none.
QString PlaylistRowTag(int deck, int row);

// Replaces the current playlist by a saved one; on any failure nothing changes.
void BuildPlaylist(const QString& playlistName);
// Start-up: when the current playlist's file (today's) holds ids, loads it as
// the current playlist, so a restart keeps the day's list.
void RestoreCurrentPlaylist();

// Toggles showing played entries; clears the list (file and decks' tracks kept);
// renames the current playlist's file. The menu's actions, also callable directly.
void TogglePlayedShown();
void ClearPlaylist();
void RenamePlaylistTo(const QString& newName);

// A row click loads the row's track onto the view's deck: LoadMP3(deck, row),
// built by the decks. Until a hook is set, a click does nothing.
using LoadMP3Hook = std::function<void(int deck, int row)>;
void setLoadMP3Hook(LoadMP3Hook hook);

// The two modal questions of the options menu. `getInput` follows the input box:
// returns 1 with the trimmed text for OK, 2 for Cancel. `confirm` returns false
// only for No. By default the console's input box and a Yes/No message box ask.
struct PlaylistPrompts {
    std::function<int(QString& value, const QString& caption, const QString& defaultText)> getInput;
    std::function<bool(const QString& question, const QString& title)> confirm;
};
void setPlaylistPrompts(PlaylistPrompts prompts);

// The options menu on a menu window: item 0 reads "Hide Played" or "Show Played",
// the panel opens at screen position X, Y (twips). The window gets the playlist
// actions for its items and its list of saved playlists.
void SetPLOption(PopUpMenuWindow& menu, qint32 x, qint32 y);
// Gives a menu window the playlist actions (done by SetPLOption; once per window).
void attachPlaylistMenu(PopUpMenuWindow& menu);

}  // namespace velmora
