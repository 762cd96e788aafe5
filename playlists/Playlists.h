#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "playlists/PlaylistModel.h"

namespace velmora {

class ConsolePanels;
class PlaylistViews;
class PopUpMenuWindow;

// What the playlists need of their neighbours. Every hook may be empty.
struct PlaylistHooks {
    // A row click loads the row's track onto the view's deck: the decks' LoadMP3(deck, row).
    // While empty, a click does nothing.
    std::function<void(int deck, int row)> LoadMP3;
    // The options menu's two modal questions. `GetInput` follows the input box:
    // returns 1 with the trimmed text for OK, 2 for Cancel. `Confirm` returns false
    // only for No. While empty, the console's input box and a Yes/No message box ask.
    std::function<int(QString& value, const QString& caption, const QString& defaultText)> GetInput;
    std::function<bool(const QString& question, const QString& title)> Confirm;
    // Hands the keyboard to the search box (a scroll of a view ends there). While
    // empty, the focus stays where it is.
    std::function<void()> FocusSearchBox;
    // Tells the user that the playlist file could not be written: the list
    // then lives only in memory until a later write succeeds. While empty, a
    // box that does not hold up the mixing says so.
    std::function<void(const QString& message)> TellSaveFailure;
};

// The playlists subsystem's part of the console: the current playlist's
// operations, the two playlist views (view 1 feeds deck 1, view 2 deck 2) and
// the playlist options menu. All of it runs on the UI thread; every routine
// traps its failures, logs them and returns.
class Playlists : public QObject {
    Q_OBJECT
public:
    Playlists(ConsolePanels& console, PlaylistHooks hooks);
    ~Playlists() override;

    PlaylistHooks& hooks() { return m_hooks; }
    // The current playlist, which the decks are handed too.
    PlaylistModel& model() { return m_model; }
    // The views, null once the console took them with it.
    PlaylistViews* views() const;

    // Queues a track from the result list (its whole catalogue line; "" for an empty
    // row) unless an unplayed entry of the track is queued; saves the playlist file at once.
    // A list left unsaved by an earlier failure is written at every add, even one
    // that queues nothing.
    void AddTrackToPlayList(const QString& trackDetail);

    // Whether the list in memory is newer than its file: a write failed and no
    // later one has succeeded yet.
    bool hasUnsavedList() const { return m_unsaved; }
    // Runs while the list is unsaved and writes it again at each tick, so the
    // list reaches its file as soon as the folder can be written again.
    QTimer& saveRetryTimer() { return m_saveRetry; }
    static constexpr int kSaveRetryMs = 5000;
    // The retry timer's tick: writes an unsaved list; nothing once it is saved.
    void RetryUnsavedPlaylist();
    // The shut-down: an unsaved list is written one last time. When that fails
    // too, the log names the playlist, the reason and every id of the list, and
    // the file stays as it was.
    void SaveUnsavedPlaylistAtClose();
    // Sets both views' scroll maximum from the number of visible entries.
    void EstablishPLQTY();
    // Redraw view 1 and view 2 from the list.
    void ApplyPL1Results();
    void ApplyPL2Results();
    // Start-up: creates rows 1 to 4 of both views from row 0 and shows the list.
    void LoadPLLabels();
    // Hover highlight of a view's row (-1: none). The hover reset passes -1 to both.
    void MouseOverPlayList1Label(int index);
    void MouseOverPlayList2Label(int index);

    // The record (Tag) a view's row shows: deck 0 = view 1, deck 1 = view 2; "" for none.
    QString PlaylistRowTag(int deck, int row) const;

    // Replaces the current playlist by a saved one; on any failure nothing changes.
    void BuildPlaylist(const QString& playlistName);
    // Start-up: today's playlist `name` becomes the current one; when its file
    // holds ids, it is loaded, so a restart keeps the day's list.
    void RestoreCurrentPlaylist(const QString& name);

    // Toggles showing played entries; clears the list (file and decks' tracks kept);
    // renames the current playlist's file. The menu's actions, also callable directly.
    void TogglePlayedShown();
    // Whether the views show played entries too; never stored, off until the
    // console load turns it on. Setting it redraws nothing.
    bool playedShown() const { return m_playedShown; }
    void setPlayedShown(bool shown) { m_playedShown = shown; }
    void ClearPlaylist();
    void RenamePlaylistTo(const QString& newName);

    // The options menu's modal questions, run after the menu has gone: "Clear
    // Playlist" asks for confirmation, "Name Event/Playlist" for the new name.
    void askClearPlaylist();
    void askPlaylistName();

    // A view's row was clicked: the LoadMP3 hook, under a trap.
    void loadRow(int deck, int row);

    // The options menu on a fresh menu window: item 0 reads "Hide Played" or "Show
    // Played", the panel opens at screen position X, Y (twips). The window gets the
    // options' items and actions and the list of saved playlists beside them.
    void SetPLOption(PopUpMenuWindow& menu, qint32 x, qint32 y);

private:
    void redrawBoth();
    // Writes the list to the current playlist's file. A failure leaves the list
    // unsaved with the retry running and is told unless it is the one already
    // told; a success ends both and lets the next failure be told again.
    // `retry` marks a write of a list that is already unsaved: its failure is
    // logged only when it differs from the one already logged. Without
    // `tellNewFailure` nothing is told. Returns the failure.
    QString savePlaylist(bool retry, bool tellNewFailure = true);
    // Before the list is cleared or replaced: an unsaved list gets one more write.
    void writeListBeforeItGoes();
    // The list was cleared or replaced: nothing is left to retry, whether the write
    // before succeeded or not (the new list is written at its first add).
    void forgetUnsavedList();

    PlaylistModel m_model;
    bool m_playedShown = false;
    QPointer<PlaylistViews> m_views;
    PlaylistHooks m_hooks;
    QString m_toldSaveFailure;  // the last failure told, until a save succeeds: told once, not at every add
    bool m_unsaved = false;
    QTimer m_saveRetry;
};

// Builds both views into the console's "picPlayList1" and "picPlayList2" panels
// (row 0 of each, its scroll bar and its options opener); rows 1 to 4 come from
// LoadPLLabels at start-up; adds the views' part of the console's hover reset.
// The returned object owns the views; let it go before the console.
std::unique_ptr<Playlists> installPlaylists(ConsolePanels& console, PlaylistHooks hooks = {});

}  // namespace velmora
