#pragma once
#include <QObject>
#include <memory>

#include "audio/PlayerState.h"
#include "decks/DeckContext.h"

namespace velmora {

class AudioEngineInterface;
class ConsolePanels;

// The decks and the mixer as the console's own parts: the track-info boxes and
// BPM labels they build, the handlers they hang on the console's transport,
// routing and auto-fade buttons, the faders and knobs, and the engine's events.
class Decks : public QObject {
    Q_OBJECT
public:
    Decks(ConsolePanels& window, AudioEngineInterface& engine, DeckHooks hooks, QObject* parent = nullptr);
    ~Decks() override;

    // The routines other parts of the console call.
    void LoadMP3(int deck, int row);
    void loadRecord(int deck, const QString& record);
    void SetChannelVolume(int deck);
    void DrawTrackInfoStuff(int deck, qint32 colour);
    void SetPlayIcons(int deck, PlayIcons playStat);
    void tmrTimeRefresh_Timer(int deck);
    // GetVolVU(level) shown on VUVol(deck) in the volume meters' colours.
    void ShowChannelVolumeOnMeter(int deck, qint16 faderLevel);
    // The decks' part of the console's hover reset: their buttons' normal
    // pictures, a held wind stopped, the position labels back to their dim zero,
    // then the transport's RestControlButts.
    void ResetHighlights();
    // The console's load: the wave meters' settings buttons in their normal picture.
    void ApplyIdleLook();

    // The console load: each progress meter told its deck and given the scale it
    // shows until a track is loaded.
    void InitProgressMeters();
    // The first activation's display test of one deck: meters full and every
    // digit an 8 when `lit`, blank again when not.
    void DisplaySelfTest(int deck, bool lit);
    // The position labels under both progress meters in one colour (0xBBGGRR).
    void SetPositionLabelsColor(qint32 bgr);

    // The start-up's faders and knobs, placed without raising their events and
    // read back from the controls themselves. A deck other than 0 or 1 is passed
    // over and reads 0.
    void SetPitchFader(int deck, float pitch);
    void SetMasterKnob(qint16 pos);
    void SetMonitorKnob(qint16 pos);
    void SetChannelFader(int deck, qint16 level);
    void SetCrossFader(int knob, qint16 level);
    void RefreshFaders();
    float PitchFader(int deck) const;
    qint16 MasterKnob() const;
    qint16 MonitorKnob() const;
    qint16 ChannelFader(int deck) const;
    qint16 CrossFader(int knob) const;
    // The decks' LED meters of one family, in the order the settings load sets
    // them up: VUWaveLevelL(0), VUWaveLevelL(1), VUWaveLevelR(0), VUWaveLevelR(1);
    // the volume meters VUVol(0), VUVol(1).
    QVector<VUMeter*> meters(VUFamily family) const;
    void SetVolumeMeterBackground(qint32 bgr);
    // The position and remaining-time captions, whose enabled state the decks keep.
    QList<QWidget*> ControlsKeepingTheirState() const;
    DeckHooks& hooks() { return m_ctx.hooks; }
    // The decks' controls on the console.
    const DeckControls& controls() const { return m_ctx.controls; }
    DeckContext& context() { return m_ctx; }
    DeckDisplay& display(int deck) const { return m_ctx.show(deck); }
    DeckClock& clock() { return *m_clock; }
    DeckTransport& transport() { return *m_transport; }
    DeckLoader& loader() { return *m_loader; }
    ChannelMixer& mixer() { return *m_mixer; }
    AutoCrossFade& autoFade() { return *m_autoFade; }
    OutputRouting& routing() { return *m_routing; }
    TrackDetailEditors& editors() { return *m_editors; }
    DeckEqualiser& equaliser() { return *m_equaliser; }
    DeckMeters& meters() { return *m_meters; }
    DeckViews& views() { return *m_views; }
    DeckCues& cues() { return *m_cues; }
    DeckJog& jog() { return *m_jog; }
    PitchControl& pitch() { return *m_pitch; }
    BpmControl& bpm() { return *m_bpm; }
    BpmSync& sync() { return *m_sync; }
    PitchResetGlide& pitchReset() { return *m_glide; }
    // Each activation of the console: the tap runs are dropped, the tap bars hidden.
    void ResetTapTempo();

private:
    void connectTimers();
    void connectEngine();
    void connectButtons();
    void connectFaders();
    void connectDisplays();
    void stopAllTimers();

    DeckContext m_ctx;
    std::array<std::unique_ptr<DeckDisplay>, kDeckCount> m_displays;
    std::unique_ptr<DeckClock> m_clock;
    std::unique_ptr<DeckTransport> m_transport;
    std::unique_ptr<DeckLoader> m_loader;
    std::unique_ptr<ChannelMixer> m_mixer;
    std::unique_ptr<AutoCrossFade> m_autoFade;
    std::unique_ptr<OutputRouting> m_routing;
    std::unique_ptr<TrackDetailEditors> m_editors;
    std::unique_ptr<DeckEqualiser> m_equaliser;
    std::unique_ptr<DeckMeters> m_meters;
    std::unique_ptr<DeckViews> m_views;
    std::unique_ptr<DeckCues> m_cues;
    std::unique_ptr<DeckJog> m_jog;
    std::unique_ptr<PitchControl> m_pitch;
    std::unique_ptr<BpmControl> m_bpm;
    std::unique_ptr<BpmSync> m_sync;
    std::unique_ptr<PitchResetGlide> m_glide;
};

// Builds the decks into the console window, hangs their handlers and hover
// pictures on it and adds their part of the hover reset. The console's input box
// answers the detail editors unless the hooks name other prompts. See shell/ConsoleArea.h for
// the way every area is installed.
std::unique_ptr<Decks> installDecks(ConsolePanels& window, AudioEngineInterface& engine, DeckHooks hooks = {});

}  // namespace velmora
