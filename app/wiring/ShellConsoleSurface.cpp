/*
 * Builds the console window and the areas placed into it, and forwards the start-up's console
 * calls to them. The search area, playlists and catalogue tools are installed at construction, and
 * the jingles, decks and shell dialogs only in EngineCreated, once an audio engine exists.
 * SaveServerCreated then links the save server's signals to whichever areas exist at that moment.
 * Until the decks exist, each deck call does nothing and each deck getter returns zero or an empty
 * list, so the start-up may call them early. Hooks between areas reach each other through
 * QPointer, through a check of the member, or through raw pointers whose lifetimes the
 * destructor's order keeps.
 */
#include "app/wiring/ShellConsoleSurface.h"

#include <QLineEdit>
#include <QPointer>

#include "app/SaveServerLink.h"
#include "app/wiring/CatalogSaveHooks.h"
#include "audio/AudioEngineInterface.h"
#include "catalogue/CatalogClass.h"
#include "catalogue/ui/InstallSearchArea.h"
#include "catalogue/ui/SearchArea.h"
#include "catalogue/wizard/InstallCatalogueTools.h"
#include "controls/VUMeter.h"
#include "core/SettingsRecords.h"
#include "core/Trap.h"

#include "decks/DeckEqualiser.h"
#include "decks/Decks.h"
#include "decks/TrackDetailEditors.h"
#include "jingles/JinglePad.h"
#include "jingles/Jingles.h"
#include "playlists/PlaylistModel.h"
#include "decks/OutputRouting.h"
#include "playlists/Playlists.h"
#include "shell/ConsoleWindow.h"
#include "shell/ShellDialogs.h"

namespace velmora {

namespace {
// The settings load's view of one LED meter of the window.
class VUMeterLink : public LevelMeterSetup {
public:
    // Holds the meter without owning it; each link lives in m_meterLinks until the next Meters()
    // call.
    explicit VUMeterLink(VUMeter* m) : m_meter(m) {}
    void SetMeterBackgroundColor(qint32 bgr) override { m_meter->SetMeterBackgroundColor(bgr); }
    void SetLEDSize(qint16 size) override { m_meter->SetLEDSize(size); }
    void SetLEDPitch(qint16 pitch) override { m_meter->SetLEDPitch(pitch); }

private:
    VUMeter* m_meter;
};

}  // namespace

ShellConsoleSurface::ShellConsoleSurface() : m_window(std::make_unique<ConsoleWindow>()) {
    SearchHooks searchHooks;
    searchHooks.addTrackToPlayList = [this](const QString& record) {
        // Checked at each call: the hook is made before the playlists are installed, and it runs
        // nothing once they are reset.
        if (m_playlists) m_playlists->AddTrackToPlayList(record);
    };
    m_search = installSearchArea(*m_window, std::move(searchHooks));
    // The decks join once the engine exists; until then, and once they are gone,
    // a row click loads nothing.
    PlaylistHooks playlistHooks;
    playlistHooks.LoadMP3 = [this](int deck, int row) {
        if (m_decks) m_decks->LoadMP3(deck, row);
    };
    // Through QPointer: once the search area is destroyed, the hook does nothing.
    playlistHooks.FocusSearchBox = [search = QPointer<SearchArea>(m_search)] {
        if (search) search->criteriaBox()->setFocus();
    };
    m_playlists = installPlaylists(*m_window, std::move(playlistHooks));
    CatalogueToolsHooks toolHooks;
    toolHooks.genres = &m_genres;
    m_catalogueTools = installCatalogueTools(*m_window, std::move(toolHooks));
}

// The dialogs go first because their routeOf and meters hooks hold raw pointers to the decks and
// jingles. The decks go before the jingles because the decks' hooks hold a raw pointer to the
// jingles.
ShellConsoleSurface::~ShellConsoleSurface() {
    // The areas go before the window they live in.
    m_dialogs.reset();
    m_catalogueTools.reset();
    m_decks.reset();
    m_jingles.reset();
    m_playlists.reset();
    m_window.reset();
}

QWidget* ShellConsoleSurface::window() { return m_window.get(); }

void ShellConsoleSurface::SaveUnsavedFiles() {
    if (m_playlists) m_playlists->SaveUnsavedPlaylistAtClose();
}

// Installs the engine-bound areas in a fixed order: the jingles, then the decks, whose hooks
// capture the jingles' pointer, then the dialogs, whose hooks capture both.
void ShellConsoleSurface::EngineCreated(AudioEngineInterface& engine) {
    DeckHooks hooks;
    // Without the playlists, the playlist hooks stay empty.
    if (Playlists* playlists = m_playlists.get()) {
        hooks.playlistRowRecord = [playlists](int deck, int row) { return playlists->PlaylistRowTag(deck, row); };
        hooks.EstablishPLQTY = [playlists] { playlists->EstablishPLQTY(); };
        hooks.ApplyPL1Results = [playlists] { playlists->ApplyPL1Results(); };
        hooks.ApplyPL2Results = [playlists] { playlists->ApplyPL2Results(); };
        hooks.playlist = &playlists->model();
    }
    auto focusSearch = [search = QPointer<SearchArea>(m_search)] {
        if (search) search->criteriaBox()->setFocus();
    };
    hooks.FocusSearchBox = focusSearch;
    hooks.Categories = [] { return CatalogClass().GetCategories(); };
    JingleHooks jingleHooks;
    jingleHooks.FocusSearch = focusSearch;
    // The decks join just after the jingles; the jingles ask only once a pad is switched.
    jingleHooks.MonitorVolume = [this] { return m_decks ? m_decks->routing().monitorVolume() : qint16(100); };
    m_jingles = installJingles(*m_window, engine, std::move(jingleHooks));
    // The jingle player's end and stop reach the decks' engine handlers first.
    hooks.ResetJingleButtons = [jingles = m_jingles.get()](int slot, int state) {
        // The int state becomes a bool: any non-zero state is passed on as true.
        jingles->ResetJingleButtons(slot, state != 0);
    };
    hooks.ClearJingleLevels = [jingles = m_jingles.get()] { jingles->ClearJingleLevels(); };
    hooks.DisplayVUSettings = [this](VUFamily whichVU) {
        if (m_dialogs) m_dialogs->DisplayVUSettings(whichVU);
    };
    // Asked at each save: before the save server is linked, and once the link is
    // released, the save fails (and is logged by the editor that asked) instead
    // of reaching a closed server.
    hooks.SaveCatalog = [this](qint32 index, const QString& trackId, const QString& detail) {
        // In either case the pointer is null, and SaveCatalog raises ErrObjectNotSet.
        SaveCatalog(m_saveServer ? m_saveServer->ruskelCat() : nullptr, index, trackId, detail);
    };
    m_decks = installDecks(*m_window, engine, std::move(hooks));
    ShellDialogHooks dialogs;
    dialogs.routeOf = [decks = m_decks.get(), jingles = m_jingles.get()](int player) {
        // Players 0 and 1 are the decks and 2 is the jingle pad. For example, player 1 off the PA
        // gives Monitor, and any other player number gives PA.
        if ((player == 0 || player == 1) && !decks->routing().onPA(player)) return PlayerRoute::Monitor;
        if (player == 2 && jingles->pad().onMonitor()) return PlayerRoute::Monitor;
        return PlayerRoute::PA;
    };
    // Asked at each call, so the dialogs get the decks' meters as they are then.
    dialogs.meters = [decks = m_decks.get()](VUFamily family) { return decks->meters(family); };
    m_dialogs = installShellDialogs(*m_window, engine, std::move(dialogs));
}

// Links the save server's answers only to the areas that exist at this moment; an area installed
// later, such as the decks before EngineCreated, gets no connection. Each handler holds its area
// through QPointer, so an area that is destroyed while the server lives on is skipped.
void ShellConsoleSurface::SaveServerCreated(SaveServerLink& link) {
    m_saveServer = &link;
    // ruskelCat() is null once the link is released, and then nothing is connected.
    if (RuskelCat* cat = link.ruskelCat(); cat && m_playlists)
        connectCatalogSavedHandler(*cat, [area = QPointer<Playlists>(m_playlists.get())](qint32 index,
                                                                                        const QString& detail) {
            if (area) area->model().StoreConfirmedEntryDetail(index, detail);
        });
    if (RuskelCat* cat = link.ruskelCat(); cat && m_search)
        connectSavedLineToResults(*cat, [search = QPointer<SearchArea>(m_search)](const QString& detail) {
            if (search) search->CatalogLineSaved(detail);
        });
    // A change that could not be saved leaves the screen: the decks and the
    // playlist show the line they held before it, kept since the edit.
    if (RuskelCat* cat = link.ruskelCat(); cat && m_decks) {
        // Both stored and not-found answers reach the editors through this one handler.
        connectChangeAnswered(*cat, [decks = QPointer<Decks>(m_decks.get())](const QString& detail) {
            if (decks) decks->editors().ChangeAnswered(detail);
        });
        connectReplacedChangeSaved(*cat, [decks = QPointer<Decks>(m_decks.get())](const QString& detail) {
            if (decks) decks->editors().EarlierChangeSaved(detail);
        });
        connectChangeNotSavedToScreen(*cat, [decks = QPointer<Decks>(m_decks.get())](const QString& unsaved) {
            if (decks) decks->editors().ChangeNotSaved(unsaved);
        });
    }
}

void ShellConsoleSurface::TodaysPlaylistNamed(const QString& name) {
    if (m_playlists) m_playlists->RestoreCurrentPlaylist(name);
}

// Fills m_genres, the table that the catalogue tools reach through the pointer given at
// construction.
bool ShellConsoleSurface::ReadGenreTable() { return velmora::ReadGenreTable(m_genres); }

void ShellConsoleSurface::DrawTrackInfoStuff(int deck, qint32 bgr) {
    if (m_decks) m_decks->DrawTrackInfoStuff(deck, bgr);
}

void ShellConsoleSurface::SetPlayIcons(int deck, PlayIcons playStat) {
    if (m_decks) m_decks->SetPlayIcons(deck, playStat);
}

void ShellConsoleSurface::ApplyIdleLook() {
    // The title strip, the window's own buttons, the routing pictures, the
    // playlist openers, the dim time and BPM captions and the feature panels'
    // places are the window's look from construction on; the buttons the areas
    // place into the window get their normal pictures from their own area.
    if (m_decks) m_decks->ApplyIdleLook();
    if (m_jingles) m_jingles->ApplyIdleLook();
}

// The window exists from construction until the destructor, so calls on it need no check.
void ShellConsoleSurface::ResetHighlights() { m_window->ResetHighlights(); }

QWidget* ShellConsoleSurface::GraphicHost(int deck) { return m_window->viewBox(deck); }

void ShellConsoleSurface::ShowPlayedEntries() {
    if (m_playlists) m_playlists->setPlayedShown(true);
}

void ShellConsoleSurface::InitProgressMeters() {
    if (m_decks) m_decks->InitProgressMeters();
}

void ShellConsoleSurface::SetPitchFader(int deck, float pitch) {
    if (m_decks) m_decks->SetPitchFader(deck, pitch);
}

void ShellConsoleSurface::SetMasterKnob(qint16 pos) {
    if (m_decks) m_decks->SetMasterKnob(pos);
}

void ShellConsoleSurface::SetMonitorKnob(qint16 pos) {
    if (m_decks) m_decks->SetMonitorKnob(pos);
}

void ShellConsoleSurface::SetChannelFader(int deck, qint16 level) {
    if (m_decks) m_decks->SetChannelFader(deck, level);
}

void ShellConsoleSurface::SetCrossFader(int knob, qint16 level) {
    if (m_decks) m_decks->SetCrossFader(knob, level);
}

// Before the decks are installed, and after they are reset, each of these getters returns zero.
float ShellConsoleSurface::PitchFader(int deck) const { return m_decks ? m_decks->PitchFader(deck) : 0.0f; }
qint16 ShellConsoleSurface::MasterKnob() const { return m_decks ? m_decks->MasterKnob() : 0; }
qint16 ShellConsoleSurface::MonitorKnob() const { return m_decks ? m_decks->MonitorKnob() : 0; }
qint16 ShellConsoleSurface::ChannelFader(int deck) const { return m_decks ? m_decks->ChannelFader(deck) : 0; }
qint16 ShellConsoleSurface::CrossFader(int knob) const { return m_decks ? m_decks->CrossFader(knob) : 0; }

void ShellConsoleSurface::RefreshFaders() {
    if (m_decks) m_decks->RefreshFaders();
}

// Builds fresh links on each call and frees the earlier ones, so the pointers in a previous result
// must not be used after the next call. Meters are listed by family, wave level first and then
// volume.
SettingsMeters ShellConsoleSurface::Meters() {
    SettingsMeters meters;
    m_meterLinks.clear();
    for (VUFamily family : {WaveLevelMeters, VolumeMeters})
        for (VUMeter* m : m_decks ? m_decks->meters(family) : QVector<VUMeter*>()) {
            m_meterLinks.push_back(std::make_unique<VUMeterLink>(m));
            (family == WaveLevelMeters ? meters.waveLevel : meters.volume).push_back(m_meterLinks.back().get());
        }
    return meters;
}

void ShellConsoleSurface::DrawBackgroundAndGrads() { m_window->paintConsoleArtwork(); }

void ShellConsoleSurface::SetEQSliders() {
    if (m_decks) m_decks->equaliser().SetEQSliders();
}

void ShellConsoleSurface::LoadPLLabels() {
    if (m_playlists) m_playlists->LoadPLLabels();
}
// Unlike the other areas, the search area is called without a check; it is installed at
// construction.
void ShellConsoleSurface::LoadResultLabels() { m_search->LoadResultLabels(); }
void ShellConsoleSurface::PopulateSearchMethodCombo() { m_search->PopulateSearchMethodCombo(); }

void ShellConsoleSurface::SetChannelVolume(int deck) {
    if (m_decks) m_decks->SetChannelVolume(deck);
}

// Empty until the decks exist.
QList<QWidget*> ShellConsoleSurface::ControlsKeepingTheirState() {
    return m_decks ? m_decks->ControlsKeepingTheirState() : QList<QWidget*>();
}

void ShellConsoleSurface::DisplaySelfTest(int deck, bool lit) {
    if (m_decks) m_decks->DisplaySelfTest(deck, lit);
}

void ShellConsoleSurface::SetPositionLabelsColor(qint32 bgr) {
    if (m_decks) m_decks->SetPositionLabelsColor(bgr);
}

void ShellConsoleSurface::SetVolumeMeterBackground(qint32 bgr) {
    if (m_decks) m_decks->SetVolumeMeterBackground(bgr);
}

void ShellConsoleSurface::ShowChannelVolumeOnMeter(int deck, qint16 faderLevel) {
    if (m_decks) m_decks->ShowChannelVolumeOnMeter(deck, faderLevel);
}

void ShellConsoleSurface::ResetTapTempo() {
    if (m_decks) m_decks->ResetTapTempo();
}

void ShellConsoleSurface::SetTitleCaption(const QString& text) { m_window->setTitleText(text); }
QString ShellConsoleSurface::TitleCaption() const { return m_window->titleText(); }

}  // namespace velmora
