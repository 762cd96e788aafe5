#pragma once
#include <memory>
#include <vector>

#include "app/ConsoleSurface.h"

namespace velmora {

class ConsoleWindow;
class Decks;
class Jingles;
class Playlists;
class SearchArea;
class ShellDialogs;

// The start-up's hold on the shell's console window and on the areas the
// subsystems build into it: the search area and the playlist views with the
// window, the decks once the engine exists, the save server's client once it is
// created. The decks and the jingles come with the engine. The start-up's calls
// on the console go to the area that owns them.
class ShellConsoleSurface : public ConsoleSurface {
public:
    ShellConsoleSurface();
    ~ShellConsoleSurface() override;
    QWidget* window() override;

    ConsoleWindow* consoleWindow() const { return m_window.get(); }
    SearchArea* searchArea() const { return m_search; }
    Decks* decks() const { return m_decks.get(); }
    Jingles* jingles() const { return m_jingles.get(); }
    Playlists* playlists() const { return m_playlists.get(); }
    ShellDialogs* dialogs() const { return m_dialogs.get(); }
    const GenreNames& genres() const { return m_genres; }
    // The save server the start-up joined, null before.
    SaveServerLink* saveServer() const { return m_saveServer; }

    // --- joining the console's services ---
    void EngineCreated(AudioEngineInterface& engine) override;
    void SaveServerCreated(SaveServerLink& link) override;
    void TodaysPlaylistNamed(const QString& name) override;
    bool ReadGenreTable() override;

    // --- console load ---
    void ApplyIdleLook() override;
    void DrawTrackInfoStuff(int deck, qint32 bgr) override;
    void SetPlayIcons(int deck, PlayIcons playStat) override;
    void ResetHighlights() override;
    void InitProgressMeters() override;
    QWidget* GraphicHost(int deck) override;
    void ShowPlayedEntries() override;

    // --- faders and knobs ---
    void SetPitchFader(int deck, float pitch) override;
    void SetMasterKnob(qint16 pos) override;
    void SetMonitorKnob(qint16 pos) override;
    void SetChannelFader(int deck, qint16 level) override;
    void SetCrossFader(int knob, qint16 level) override;
    void RefreshFaders() override;
    float PitchFader(int deck) const override;
    qint16 MasterKnob() const override;
    qint16 MonitorKnob() const override;
    qint16 ChannelFader(int deck) const override;
    qint16 CrossFader(int knob) const override;

    // --- first activation ---
    SettingsMeters Meters() override;
    void DrawBackgroundAndGrads() override;
    void LoadPLLabels() override;
    void SetEQSliders() override;
    void LoadResultLabels() override;
    void PopulateSearchMethodCombo() override;
    void SetChannelVolume(int deck) override;
    void DisplaySelfTest(int deck, bool lit) override;
    void SetPositionLabelsColor(qint32 bgr) override;
    void SetVolumeMeterBackground(qint32 bgr) override;
    void ShowChannelVolumeOnMeter(int deck, qint16 faderLevel) override;
    void ResetTapTempo() override;
    QList<QWidget*> ControlsKeepingTheirState() override;
    void SaveUnsavedFiles() override;
    void SetTitleCaption(const QString& text) override;
    QString TitleCaption() const override;

private:
    std::unique_ptr<ConsoleWindow> m_window;
    SearchArea* m_search = nullptr;  // owned by the window's result panel
    std::unique_ptr<Playlists> m_playlists;
    std::unique_ptr<Decks> m_decks;
    std::unique_ptr<Jingles> m_jingles;
    GenreNames m_genres;  // read at start-up, named to the add-tracks wizard
    std::unique_ptr<QObject> m_catalogueTools;  // the MP3 menu's entries
    std::unique_ptr<ShellDialogs> m_dialogs;
    SaveServerLink* m_saveServer = nullptr;
    std::vector<std::unique_ptr<LevelMeterSetup>> m_meterLinks;
};

}  // namespace velmora
