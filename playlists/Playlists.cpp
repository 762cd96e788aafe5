/*
 * Runs the console's playlist area: it owns the current playlist model and the two views and runs
 * most routines inside trapped() under a module name, so a failure is logged and the routine
 * returns. An add goes to the model, then savePlaylist writes the file through SavePL; a failed
 * write marks the list unsaved, starts the retry timer and tells that failure once through the
 * TellSaveFailure hook. Clearing or replacing the list calls writeListBeforeItGoes, then
 * forgetUnsavedList, then redrawBoth, which sets both scroll maxima before redrawing views 0 and
 * 1. Hooks left empty are given console-box defaults by the constructor.
 */
#include "playlists/Playlists.h"

#include <QFileInfo>
#include <QMessageBox>

#include "controls/NoticeBox.h"
#include "shell/InputBox.h"
#include "core/ModuleState.h"
#include "core/SettingsRecords.h"
#include "core/Trap.h"
#include "playlists/PlaylistModel.h"
#include "playlists/PlaylistViews.h"
#include "shell/ConsolePanels.h"

namespace velmora {
namespace {

// Module names handed to trapped() and LogError as the place where a failure is logged.
const QString kFrmMain = QStringLiteral("frmMain");
const QString kMenuModule = QStringLiteral("frmPopUpMenus");
const QString kStartup = QStringLiteral("StartupProcs");

}  // namespace

Playlists::Playlists(ConsolePanels& console, PlaylistHooks hooks)
    : m_views(new PlaylistViews(console, *this)), m_hooks(std::move(hooks)) {
    setObjectName(QStringLiteral("Playlists"));
    m_saveRetry.setInterval(kSaveRetryMs);
    connect(&m_saveRetry, &QTimer::timeout, this, &Playlists::RetryUnsavedPlaylist);
    // The default hooks capture a QPointer, so once the console widget is destroyed data() gives a
    // null parent instead of a dangling one.
    QPointer<QWidget> owner(&console.consoleWidget());
    if (!m_hooks.GetInput)
        m_hooks.GetInput = [owner](QString& value, const QString& caption, const QString& defaultText) {
            // The input box's result is passed through as an int; askPlaylistName treats only 1 as
            // OK.
            return int(InputBox::GetInput(value, caption, defaultText, owner.data()));
        };
    if (!m_hooks.TellSaveFailure)
        m_hooks.TellSaveFailure = [owner](const QString& message) {
            showNotice(owner.data(), QStringLiteral("playlistSaveFailureBox"), message);
        };
    if (!m_hooks.Confirm)
        m_hooks.Confirm = [owner](const QString& question, const QString& title) {
            // Every answer except No counts as consent, so a box closed without choosing Yes still
            // confirms.
            return QMessageBox::question(owner.data(), title, question, QMessageBox::Yes | QMessageBox::No) !=
                   QMessageBox::No;
        };
}

// The views may already have gone with the console; the QPointer then holds null and the delete
// does nothing.
Playlists::~Playlists() { delete m_views.data(); }

PlaylistViews* Playlists::views() const { return m_views.data(); }

void Playlists::redrawBoth() {
    EstablishPLQTY();
    ApplyPL1Results();
    ApplyPL2Results();
}

std::unique_ptr<Playlists> installPlaylists(ConsolePanels& console, PlaylistHooks hooks) {
    std::unique_ptr<Playlists> playlists;
    // A failure inside the trap is logged; the result is null only when the construction itself
    // failed, and a failure after it still returns the object.
    trapped(kFrmMain, QStringLiteral("installPlaylists"), [&] {
        playlists = std::make_unique<Playlists>(console, std::move(hooks));
        // The views' part of the console's hover reset: no hovered row.
        console.addHoverReset([area = QPointer<Playlists>(playlists.get())] {
            if (!area) return;
            area->MouseOverPlayList1Label(-1);
            area->MouseOverPlayList2Label(-1);
        });
    });
    return playlists;
}

void Playlists::loadRow(int deck, int row) {
    // With no LoadMP3 hook a row click does nothing.
    if (!m_hooks.LoadMP3) return;
    trapped(kFrmMain, QStringLiteral("LoadMP3"), [&] { m_hooks.LoadMP3(deck, row); });
}

void Playlists::AddTrackToPlayList(const QString& trackDetail) {
    const QString proc = QStringLiteral("AddTrackToPlayList");
    bool added = false;
    // AppendPlaylistTrack returns false when an unplayed entry of the same track is already
    // queued.
    trapped(kFrmMain, proc, [&] { added = m_model.AppendPlaylistTrack(trackDetail); });
    // An unplayed entry of the same track is already queued: nothing to do, unless
    // the list still waits for a write.
    if (!added && !m_unsaved) return;
    trapped(kFrmMain, proc, [&] {
        // The entry stays either way; a failed write is logged and told.
        savePlaylist(!added);
        if (added) redrawBoth();
    });
}

// SavePL gets the failure already told only on a retry. An empty result means success. Example: a
// first failure "X" sets m_unsaved, starts the timer and is told; a retry failing with "X" again
// returns at the comparison below without a second notice; a success clears the told failure, so a
// later "X" is told again.
QString Playlists::savePlaylist(bool retry, bool tellNewFailure) {
    const QString failure =
        SavePL(m_model.currentName(), m_model.PlaylistTrackIds(), retry ? m_toldSaveFailure : QString());
    if (failure.isEmpty()) {
        m_unsaved = false;
        m_saveRetry.stop();
        m_toldSaveFailure.clear();
        return failure;
    }
    m_unsaved = true;
    // The isActive check keeps a running timer from being restarted, which would push its next
    // tick back by the full interval.
    if (!m_saveRetry.isActive()) m_saveRetry.start();
    // With tellNewFailure off, m_toldSaveFailure is left as it was, so the same failure can still
    // be told at a later write.
    if (failure == m_toldSaveFailure || !tellNewFailure) return failure;
    m_toldSaveFailure = failure;
    if (m_hooks.TellSaveFailure)
        m_hooks.TellSaveFailure(QStringLiteral("The playlist \"%1\" could not be saved: %2\nVelmora keeps the list "
                                               "and saves it as soon as it can; until then it lives only in memory.")
                                    .arg(m_model.currentName(), failure));
    return failure;
}

void Playlists::RetryUnsavedPlaylist() {
    trapped(kFrmMain, QStringLiteral("RetryUnsavedPlaylist"), [&] {
        // A tick after a successful save elsewhere only stops the timer.
        if (m_unsaved) savePlaylist(true);
        else m_saveRetry.stop();
    });
}

void Playlists::writeListBeforeItGoes() {
    if (m_unsaved) savePlaylist(true);
}

void Playlists::forgetUnsavedList() {
    m_unsaved = false;
    m_saveRetry.stop();
}

void Playlists::SaveUnsavedPlaylistAtClose() {
    trapped(kFrmMain, QStringLiteral("SaveUnsavedPlaylistAtClose"), [&] {
        // Each path of the trap leaves the retry timer stopped: a saved list never started it, and
        // a failed last write stops it here.
        if (!m_unsaved) return;
        // No box while the console closes: the log says it.
        const QString failure = savePlaylist(true, false);
        m_saveRetry.stop();
        if (failure.isEmpty()) return;
        // Every id goes into the log, so the lost list can be rebuilt by hand from it.
        const QStringList ids = m_model.PlaylistTrackIds();
        // raise() fails the trapped body, whose trap logs this message with ErrPathFileAccess.
        raise(ErrPathFileAccess,
              QStringLiteral("The playlist \"%1\" could not be saved as Velmora closed: %2. Its file keeps what it "
                             "held before; the list of this run is lost, %3 entries: %4")
                  .arg(m_model.currentName(), failure)
                  .arg(ids.size())
                  .arg(ids.join(QLatin1Char(' '))));
    });
}

void Playlists::EstablishPLQTY() {
    trapped(kFrmMain, QStringLiteral("EstablishPLQTY"), [&] {
        // Played entries are counted only while m_playedShown is on.
        const int max = PlaylistScrollMaximum(m_model.VisiblePlaylistCount(m_playedShown));
        if (PlaylistViews* views = m_views.data()) views->setScrollMaximum(max);
    });
}

void Playlists::ApplyPL1Results() {
    trapped(kFrmMain, QStringLiteral("ApplyPL1Results"), [&] {
        if (PlaylistViews* views = m_views.data()) views->applyResults(0);
    });
}

void Playlists::ApplyPL2Results() {
    trapped(kFrmMain, QStringLiteral("ApplyPL2Results"), [&] {
        if (PlaylistViews* views = m_views.data()) views->applyResults(1);
    });
}

void Playlists::LoadPLLabels() {
    // trapped() tells whether the body ran without failure; with no views, raise() makes it fail,
    // so nothing is redrawn.
    const bool created = trapped(kStartup, QStringLiteral("LoadPLLabels"), [&] {
        PlaylistViews* views = m_views.data();
        if (!views) raise(ErrObjectNotSet, QStringLiteral("The playlist views are not installed"));
        views->loadRowLabels();
    });
    // A list restored at start-up shows as soon as its rows exist.
    if (created) redrawBoth();
}

void Playlists::MouseOverPlayList1Label(int index) {
    trapped(kFrmMain, QStringLiteral("MouseOverPlayList1Label"), [&] {
        if (PlaylistViews* views = m_views.data()) views->mouseOverLabel(0, index);
    });
}

void Playlists::MouseOverPlayList2Label(int index) {
    trapped(kFrmMain, QStringLiteral("MouseOverPlayList2Label"), [&] {
        if (PlaylistViews* views = m_views.data()) views->mouseOverLabel(1, index);
    });
}

// Not trapped: a missing view or cell gives the empty string.
QString Playlists::PlaylistRowTag(int deck, int row) const {
    const PlaylistViews* views = m_views.data();
    const PlaylistCell* cell = views ? views->songCell(deck, row) : nullptr;
    return cell ? cell->tag() : QString();
}

void Playlists::BuildPlaylist(const QString& playlistName) {
    trapped(kMenuModule, QStringLiteral("BuildPlaylist"), [&] {
        // The list about to go reaches its file first, so loading its own name reads it.
        writeListBeforeItGoes();
        int missing = 0;
        QStringList doubled;
        // The read counts ids absent from the catalogue and collects ids found on several
        // catalogue lines; both are only logged below.
        std::vector<PlayListEntry> entries = ReadPlaylistFile(playlistName, &missing, &doubled);
        m_model.ReplacePlaylistEntries(std::move(entries));
        // The replaced list's pending write, successful or not, is dropped with it.
        forgetUnsavedList();
        redrawBoth();
        m_model.setCurrentName(playlistName);
        if (missing > 0)
            LogError(kMenuModule, QStringLiteral("BuildPlaylist"), ErrFileNotFound,
                     QStringLiteral("%1 track id(s) of playlist \"%2\" are not in the catalogue; their entries are "
                                    "kept in the playlist's order but hidden from the views and never loaded, and the "
                                    "playlist file is unchanged")
                         .arg(missing)
                         .arg(playlistName));
        if (!doubled.isEmpty())
            LogError(kMenuModule, QStringLiteral("BuildPlaylist"), ErrInvalidArgument,
                     QStringLiteral("Track id(s) %1 of playlist \"%2\" stand on more than one catalogue line; the "
                                    "playlist names a track by its id alone, so its entries take the first line of each")
                         .arg(doubled.join(QStringLiteral(", ")), playlistName));
    });
}

void Playlists::RestoreCurrentPlaylist(const QString& name) {
    // The name is set even when it is empty or its file is absent; only an existing, non-empty
    // file is loaded.
    m_model.setCurrentName(name);
    trapped(kFrmMain, QStringLiteral("RestoreCurrentPlaylist"), [&] {
        if (name.isEmpty()) return;
        const QFileInfo file(playlistFilePath(name));
        if (file.isFile() && file.size() > 0) BuildPlaylist(name);
    });
}

void Playlists::TogglePlayedShown() {
    // Not trapped itself; each step of redrawBoth runs under its own trap.
    m_playedShown = !m_playedShown;
    redrawBoth();
}

void Playlists::ClearPlaylist() {
    // The file and the playlist name stay; the decks keep their tracks but no longer
    // name an entry, so their later edits cannot land on another track's entry.
    // A list that still waits for a write reaches its file before it goes.
    trapped(kFrmMain, QStringLiteral("ClearPlaylist"), [&] { writeListBeforeItGoes(); });
    m_model.ClearPlaylistEntries();
    forgetUnsavedList();
    redrawBoth();
}

void Playlists::RenamePlaylistTo(const QString& newName) {
    trapped(kMenuModule, QStringLiteral("RenamePlaylist"), [&] {
        // An empty name leaves the playlist as it is; askPlaylistName trims the input before it
        // gets here.
        if (newName.isEmpty()) return;
        m_model.RenameCurrentPlaylist(newName);
    });
}

// ---- the options menu's questions ------------------------------------------

void Playlists::askClearPlaylist() {
    trapped(kMenuModule, QStringLiteral("lblPLOpts_Click"), [&] {
        // The hook was given the message-box default at construction if the caller left it empty.
        if (m_hooks.Confirm(QStringLiteral("Are you sure you want to clear the playlist?"),
                                  QStringLiteral("Please Confirm")))
            ClearPlaylist();
    });
}

void Playlists::askPlaylistName() {
    trapped(kMenuModule, QStringLiteral("lblPLOpts_Click"), [&] {
        QString name;
        // Any result other than 1 (OK) ends without renaming.
        if (m_hooks.GetInput(name, QStringLiteral("Enter new name for Playlist"), m_model.currentName()) != 1) return;
        RenamePlaylistTo(name.trimmed());
    });
}

}  // namespace velmora
