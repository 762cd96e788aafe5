#pragma once
#include <QString>
#include <QWidget>
#include <array>
#include <memory>

#include "audio/PlayerState.h"
#include "core/SettingsStore.h"

class QLabel;

namespace velmora {

class AudioEngineInterface;
class SaveServerLink;

// What start-up and shut-down drive on the console window (frmMain). The window
// itself, its drawing and its areas belong to the shell and the subsystems; this
// is the seam between them and the start-up sequence. The routines that later
// issues build (the EQ sliders, the tap tempo) are named placeholders here
// and do nothing yet; the shell's console forwards the rest to the areas.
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
    // Today's playlist is named and its file exists: a list already saved today
    // becomes the current playlist again.
    virtual void TodaysPlaylistNamed() {}

    // --- console load (idle look) ---
    // Title strip colour, the picture copies, the unlit time and BPM captions,
    // the feature panels with the EQ panel in view.
    virtual void ApplyIdleLook() {}
    virtual void DrawTrackInfoStuff(int /*deck*/, qint32 /*bgr*/) {}  // the decks
    virtual void SetPlayIcons(int /*deck*/, PlayIcons /*playStat*/) {}  // the decks
    virtual void ResetHighlights() {}                                  // the console window
    virtual void InitProgressMeters() {}  // ProgMeter(d): InitializeComponent(d), start-up scale
    virtual QWidget* GraphicHost(int /*deck*/) { return nullptr; }  // picGraphic(deck)

    // --- faders and knobs (controls placed without raising their events) ---
    virtual void SetPitchFader(int deck, float pitch) { m_pitch.at(deck) = pitch; }
    virtual void SetMasterKnob(qint16 pos) { m_masterKnob = pos; }
    virtual void SetMonitorKnob(qint16 pos) { m_monitorKnob = pos; }
    virtual void SetChannelFader(int deck, qint16 level) { m_channel.at(deck) = level; }
    virtual qint16 ChannelFader(int deck) const { return m_channel.at(deck); }
    virtual void SetCrossFader(int knob, qint16 level) { m_cross.at(knob) = level; }
    virtual void RefreshFaders() {}
    float PitchFader(int deck) const { return m_pitch.at(deck); }
    qint16 MasterKnob() const { return m_masterKnob; }
    qint16 MonitorKnob() const { return m_monitorKnob; }
    qint16 CrossFader(int knob) const { return m_cross.at(knob); }

    // --- first activation ---
    virtual SettingsMeters Meters() { return {}; }
    // ColorBackground on the window, picEQ and picJingleLoop; DrawXFade,
    // DrawVolumeGrads, DrawEQCentreLines; DrawGrads (whose failure ends the caller).
    virtual void DrawBackgroundAndGrads() {}
    virtual void LoadPLLabels() {}               // the playlists
    virtual void LoadResultLabels() {}           // the search area
    virtual void PopulateSearchMethodCombo() {}  // the search area
    virtual void SetEQSliders() {}               // placeholder: EQ issue
    virtual void SetChannelVolume(int /*deck*/) {}  // the decks
    // The display self-test of one deck: all lit when `lit`, then blank again.
    virtual void DisplaySelfTest(int /*deck*/, bool /*lit*/) {}
    virtual void SetPositionLabelsColor(qint32 /*bgr*/) {}
    virtual void SetVolumeMeterBackground(qint32 /*bgr*/) {}
    // GetVolVU(level) shown on VUVol(deck): the decks.
    virtual void ShowChannelVolumeOnMeter(int /*deck*/, qint16 /*faderLevel*/) {}
    virtual void ResetTapTempo() {}  // placeholder: tap-tempo issue
    // Every control but timers, lblTime and lblTimeRem; failures are ignored.
    virtual void EnableControls(bool enabled);

    // --- per activation ---
    // lblTitle's caption ("Executing from: ..." under the SP switch).
    virtual void SetTitleCaption(const QString& text);
    virtual QString TitleCaption() const;

protected:
    QLabel* titleLabel() const;

private:
    std::array<float, 2> m_pitch{};
    std::array<qint16, 2> m_channel{};
    std::array<qint16, 2> m_cross{};
    qint16 m_masterKnob = 0;
    qint16 m_monitorKnob = 0;
};

// A bare console window until the shell's window takes its place: the right
// size, a dark background and the title label, nothing else.
class BasicConsoleSurface : public ConsoleSurface {
public:
    BasicConsoleSurface();
    ~BasicConsoleSurface() override;
    QWidget* window() override { return m_window.get(); }

private:
    std::unique_ptr<QWidget> m_window;
};

}  // namespace velmora
