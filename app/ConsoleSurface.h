#pragma once
#include <QString>
#include <QWidget>
#include <array>
#include <memory>

#include "audio/PlayerState.h"
#include "catalogue/GenreTable.h"
#include "core/SettingsStore.h"

class QLabel;

namespace velmora {

class AudioEngineInterface;
class SaveServerLink;

// What start-up and shut-down drive on the console window (frmMain). The window
// itself, its drawing and its areas belong to the shell and the subsystems; this
// is the seam between them and the start-up sequence: it holds no state of its
// own, and the shell's console forwards each call to the area that owns it. The
// calls with a body here (the EQ sliders and the tap tempo among them) do nothing
// on a console without those areas; the shell's console forwards them to the decks.
class ConsoleSurface {
public:
    virtual ~ConsoleSurface() = default;
    virtual QWidget* window() = 0;

    // --- the console's services, as the start-up creates them ---
    // The engine exists (before the console load): the areas that play join it.
    virtual void EngineCreated(AudioEngineInterface& /*engine*/) {}
    // The save server's client exists (it may not have started yet): saves go
    // through it, and its confirmations reach the playlist.
    virtual void SaveServerCreated(SaveServerLink& /*link*/) {}
    // Today's playlist is named `name` and its file exists: it becomes the
    // current playlist, and a list already saved today is loaded again.
    virtual void TodaysPlaylistNamed(const QString& /*name*/) {}

    // --- console load (idle look) ---
    // Title strip colour, the picture copies, the unlit time and BPM captions,
    // the feature panels with the EQ panel in view.
    virtual void ApplyIdleLook() {}
    virtual void DrawTrackInfoStuff(int /*deck*/, qint32 /*bgr*/) {}  // the decks
    virtual void SetPlayIcons(int /*deck*/, PlayIcons /*playStat*/) {}  // the decks
    virtual void ResetHighlights() {}                                  // the console window
    virtual void InitProgressMeters() {}  // ProgMeter(d): InitializeComponent(d), start-up scale
    virtual QWidget* GraphicHost(int /*deck*/) { return nullptr; }  // picGraphic(deck)
    // The playlist views show played entries too (the playlists' own toggle,
    // never stored); the console load's last step.
    virtual void ShowPlayedEntries() {}

    // --- faders and knobs (controls placed without raising their events) ---
    // Each reading asks the control itself.
    virtual void SetPitchFader(int deck, float pitch) = 0;
    virtual void SetMasterKnob(qint16 pos) = 0;
    virtual void SetMonitorKnob(qint16 pos) = 0;
    virtual void SetChannelFader(int deck, qint16 level) = 0;
    virtual void SetCrossFader(int knob, qint16 level) = 0;
    virtual void RefreshFaders() {}
    virtual float PitchFader(int deck) const = 0;
    virtual qint16 MasterKnob() const = 0;
    virtual qint16 MonitorKnob() const = 0;
    virtual qint16 ChannelFader(int deck) const = 0;
    virtual qint16 CrossFader(int knob) const = 0;

    // --- first activation ---
    virtual SettingsMeters Meters() { return {}; }
    // ColorBackground on the window, picEQ and picJingleLoop; DrawXFade,
    // DrawVolumeGrads, DrawEQCentreLines; DrawGrads (whose failure ends the caller).
    virtual void DrawBackgroundAndGrads() {}
    // The genre reader: the table the add-tracks wizard names genres from.
    // False after a logged failure; a console without the wizard reads it only
    // to check it.
    virtual bool ReadGenreTable() {
        GenreNames unused;
        return velmora::ReadGenreTable(unused);
    }
    virtual void LoadPLLabels() {}               // the playlists
    virtual void LoadResultLabels() {}           // the search area
    virtual void PopulateSearchMethodCombo() {}  // the search area
    // Every EQ fader at 0 with its band's frequency as tooltip: the decks.
    virtual void SetEQSliders() {}
    virtual void SetChannelVolume(int /*deck*/) {}  // the decks
    // The display self-test of one deck: all lit when `lit`, then blank again.
    virtual void DisplaySelfTest(int /*deck*/, bool /*lit*/) {}
    virtual void SetPositionLabelsColor(qint32 /*bgr*/) {}
    virtual void SetVolumeMeterBackground(qint32 /*bgr*/) {}
    // GetVolVU(level) shown on VUVol(deck): the decks.
    virtual void ShowChannelVolumeOnMeter(int /*deck*/, qint16 /*faderLevel*/) {}
    // The decks' tap tempo: both tap runs dropped, both tap bars hidden.
    virtual void ResetTapTempo() {}
    // Every control but timers and the ones below; failures are ignored.
    virtual void EnableControls(bool enabled);
    // The controls the enabling passes over: the decks' position and remaining
    // time captions (lblTime, lblTimeRem), whose state the decks keep.
    virtual QList<QWidget*> ControlsKeepingTheirState() { return {}; }

    // --- shut-down ---
    // A file whose last write failed (the current playlist's) is written one
    // last time; a failure then is logged with what is lost.
    virtual void SaveUnsavedFiles() {}

    // --- per activation ---
    // lblTitle's caption ("Executing from: ..." under the SP switch); a console
    // without a title keeps no caption.
    virtual void SetTitleCaption(const QString&) {}
    virtual QString TitleCaption() const { return {}; }
};

// A bare console window for a program built without the shell's window (the
// start-up tests run on it): the right size, a dark background, the title label
// and the positions of its faders and knobs, nothing else.
class BasicConsoleSurface : public ConsoleSurface {
public:
    BasicConsoleSurface();
    ~BasicConsoleSurface() override;
    QWidget* window() override { return m_window.get(); }

    void SetPitchFader(int deck, float pitch) override { m_pitch.at(size_t(deck)) = pitch; }
    void SetMasterKnob(qint16 pos) override { m_masterKnob = pos; }
    void SetMonitorKnob(qint16 pos) override { m_monitorKnob = pos; }
    void SetChannelFader(int deck, qint16 level) override { m_channel.at(size_t(deck)) = level; }
    void SetCrossFader(int knob, qint16 level) override { m_cross.at(size_t(knob)) = level; }
    float PitchFader(int deck) const override { return m_pitch.at(size_t(deck)); }
    qint16 MasterKnob() const override { return m_masterKnob; }
    qint16 MonitorKnob() const override { return m_monitorKnob; }
    qint16 ChannelFader(int deck) const override { return m_channel.at(size_t(deck)); }
    qint16 CrossFader(int knob) const override { return m_cross.at(size_t(knob)); }
    void SetTitleCaption(const QString& text) override;
    QString TitleCaption() const override;
    void ShowPlayedEntries() override { m_playedShown = true; }
    bool playedShown() const { return m_playedShown; }

private:
    std::unique_ptr<QWidget> m_window;
    QLabel* m_title = nullptr;
    std::array<float, 2> m_pitch{};
    std::array<qint16, 2> m_channel{};
    std::array<qint16, 2> m_cross{};
    qint16 m_masterKnob = 0;
    qint16 m_monitorKnob = 0;
    bool m_playedShown = false;
};

}  // namespace velmora
