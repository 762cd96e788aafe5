#include "playlists/Playlists.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>

#include "catalogue/CatalogClass.h"
#include "catalogue/ui/InputBox.h"
#include "core/ModuleState.h"
#include "core/SettingsRecords.h"
#include "core/Trap.h"
#include "playlists/PlaylistInternal.h"
#include "playlists/PlaylistModel.h"
#include "playlists/PlaylistViews.h"
#include "shell/ConsoleWindow.h"

namespace velmora {
namespace {

const QString kFrmMain = QStringLiteral("frmMain");
const QString kMenuModule = QStringLiteral("frmPopUpMenus");
const QString kStartup = QStringLiteral("StartupProcs");

QPointer<PlaylistViews>& viewsSlot() {
    static QPointer<PlaylistViews> slot;
    return slot;
}

// The console the views live on, as the owner of the modal questions.
QWidget* playlistViewsOwner() {
    PlaylistViews* views = viewsSlot();
    return views ? &views->console() : nullptr;
}

LoadMP3Hook& loadHook() {
    static LoadMP3Hook hook;
    return hook;
}

int defaultGetInput(QString& value, const QString& caption, const QString& defaultText) {
    QWidget* owner = playlistViewsOwner();
    return InputBox::GetInput(value, caption, defaultText, owner);
}

bool defaultConfirm(const QString& question, const QString& title) {
    return QMessageBox::question(playlistViewsOwner(), title, question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::No;
}

PlaylistPrompts& promptsSlot() {
    static PlaylistPrompts prompts{defaultGetInput, defaultConfirm};
    return prompts;
}

bool showPlayed() { return gGlobalParams.ShowPlayed != kVbFalse; }

void redrawBoth() {
    EstablishPLQTY();
    ApplyPL1Results();
    ApplyPL2Results();
}

}  // namespace

void installPlaylists(ConsoleWindow& console) {
    trapped(kFrmMain, QStringLiteral("installPlaylists"), [&] {
        delete viewsSlot().data();
        viewsSlot() = new PlaylistViews(console);
        // The views' part of the console's hover reset: no hovered row.
        console.addHoverReset([views = QPointer<PlaylistViews>(viewsSlot().data())] {
            if (!views || views != playlistViews()) return;
            MouseOverPlayList1Label(-1);
            MouseOverPlayList2Label(-1);
        });
    });
}

void uninstallPlaylists() {
    delete viewsSlot().data();
    viewsSlot() = nullptr;
}

PlaylistViews* playlistViews() { return viewsSlot(); }

void callLoadMP3Hook(int deck, int row) {
    if (!loadHook()) return;
    trapped(kFrmMain, QStringLiteral("LoadMP3"), [&] { loadHook()(deck, row); });
}

void setLoadMP3Hook(LoadMP3Hook hook) { loadHook() = std::move(hook); }

void setPlaylistPrompts(PlaylistPrompts prompts) {
    if (!prompts.getInput) prompts.getInput = defaultGetInput;
    if (!prompts.confirm) prompts.confirm = defaultConfirm;
    promptsSlot() = std::move(prompts);
}

void AddTrackToPlayList(const QString& trackDetail) {
    trapped(kFrmMain, QStringLiteral("AddTrackToPlayList"), [&] {
        // An unplayed entry of the same track is already queued: nothing to do.
        if (!AppendPlaylistTrack(trackDetail)) return;
        CatalogClass().SavePL();  // logs its own failures; the entry stays either way
        redrawBoth();
    });
}

void EstablishPLQTY() {
    trapped(kFrmMain, QStringLiteral("EstablishPLQTY"), [&] {
        const int max = PlaylistScrollMaximum(VisiblePlaylistCount(showPlayed()));
        if (PlaylistViews* views = playlistViews()) views->setScrollMaximum(max);
    });
}

void ApplyPL1Results() {
    trapped(kFrmMain, QStringLiteral("ApplyPL1Results"), [&] {
        if (PlaylistViews* views = playlistViews()) views->applyResults(0);
    });
}

void ApplyPL2Results() {
    trapped(kFrmMain, QStringLiteral("ApplyPL2Results"), [&] {
        if (PlaylistViews* views = playlistViews()) views->applyResults(1);
    });
}

void LoadPLLabels() {
    const bool created = trapped(kStartup, QStringLiteral("LoadPLLabels"), [&] {
        PlaylistViews* views = playlistViews();
        if (!views) raise(ErrObjectNotSet, QStringLiteral("The playlist views are not installed"));
        views->loadRowLabels();
    });
    // A list restored at start-up shows as soon as its rows exist.
    if (created) redrawBoth();
}

void MouseOverPlayList1Label(int index) {
    trapped(kFrmMain, QStringLiteral("MouseOverPlayList1Label"), [&] {
        if (PlaylistViews* views = playlistViews()) views->mouseOverLabel(0, index);
    });
}

void MouseOverPlayList2Label(int index) {
    trapped(kFrmMain, QStringLiteral("MouseOverPlayList2Label"), [&] {
        if (PlaylistViews* views = playlistViews()) views->mouseOverLabel(1, index);
    });
}

void MarkEntriesPlayed(int deck, const QString& trackId) {
    trapped(kFrmMain, QStringLiteral("MarkEntriesPlayed"), [&] {
        MarkLoadedOnDeck(deck, trackId);
        redrawBoth();
    });
}

QString PlaylistRowTag(int deck, int row) {
    const PlaylistViews* views = playlistViews();
    const PlaylistCell* cell = views ? views->songCell(deck, row) : nullptr;
    return cell ? cell->tag() : QString();
}

void BuildPlaylist(const QString& playlistName) {
    trapped(kMenuModule, QStringLiteral("BuildPlaylist"), [&] {
        int missing = 0;
        std::vector<PlayListEntry> entries = ReadPlaylistFile(playlistName, &missing);
        ReplacePlaylistEntries(std::move(entries));
        redrawBoth();
        gCurrentPLName = playlistName;
        if (missing > 0)
            LogError(kMenuModule, QStringLiteral("BuildPlaylist"), ErrFileNotFound,
                     QStringLiteral("%1 track id(s) of playlist \"%2\" are not in the catalogue and got no entry; "
                                    "the playlist file is unchanged")
                         .arg(missing)
                         .arg(playlistName));
    });
}

void RestoreCurrentPlaylist() {
    trapped(kFrmMain, QStringLiteral("RestoreCurrentPlaylist"), [&] {
        if (gCurrentPLName.isEmpty()) return;
        const QFileInfo file(playlistFilePath(gCurrentPLName));
        if (file.isFile() && file.size() > 0) BuildPlaylist(gCurrentPLName);
    });
}

void TogglePlayedShown() {
    gGlobalParams.ShowPlayed = showPlayed() ? kVbFalse : kVbTrue;
    redrawBoth();
}

void ClearPlaylist() {
    // The file and the playlist name stay; the decks keep their tracks but no longer
    // name an entry, so their later edits cannot land on another track's entry.
    ClearPlaylistEntries();
    redrawBoth();
}

void RenamePlaylistTo(const QString& newName) {
    trapped(kMenuModule, QStringLiteral("RenamePlaylist"), [&] {
        if (newName.isEmpty()) return;
        RenameCurrentPlaylist(newName);
    });
}

// ---- the options menu's questions ------------------------------------------

void askClearPlaylist() {
    trapped(kMenuModule, QStringLiteral("lblPLOpts_Click"), [&] {
        if (promptsSlot().confirm(QStringLiteral("Are you sure you want to clear the playlist?"),
                                  QStringLiteral("Please Confirm")))
            ClearPlaylist();
    });
}

void askPlaylistName() {
    trapped(kMenuModule, QStringLiteral("lblPLOpts_Click"), [&] {
        QString name;
        if (promptsSlot().getInput(name, QStringLiteral("Enter new name for Playlist"), gCurrentPLName) != 1) return;
        RenamePlaylistTo(name.trimmed());
    });
}

}  // namespace velmora
