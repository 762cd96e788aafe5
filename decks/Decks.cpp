/*
 * Builds the two decks' components on one shared DeckContext and routes every timer, engine event,
 * button, fader and display signal to them. The constructor fills the context with the window,
 * engine, hooks, controls and displays, then creates each component. Only after all of them exist
 * does it store their pointers in the context, because components reach one another through it.
 * Signals are connected last, each lambda capturing its deck number so that one handler serves
 * both decks. The other public methods forward to components or get and set faders, meters and
 * labels, and installDecks adds default input hooks and the hover pictures around a new instance.
 */
#include "decks/Decks.h"

#include <QPointer>
#include <QScrollBar>

#include "audio/AudioEngineInterface.h"
#include "controls/DigitalNumeric.h"
#include "controls/DualHFader.h"
#include "controls/HFader.h"
#include "controls/ImageButton.h"
#include "controls/ProgMeter.h"
#include "controls/VEQFader.h"
#include "controls/VFader.h"
#include "controls/VUMeter.h"
#include "core/SettingsRecords.h"
#include "core/Trap.h"
#include "decks/AutoCrossFade.h"
#include "decks/ChannelMixer.h"
#include "decks/DeckClock.h"
#include "decks/DeckCues.h"
#include "decks/DeckDisplay.h"
#include "decks/DeckEqualiser.h"
#include "decks/DeckHoverPictures.h"
#include "decks/DeckButtons.h"
#include "decks/DeckControls.h"
#include "decks/DeckJog.h"
#include "decks/DeckLoader.h"
#include "decks/DeckMeters.h"
#include "decks/DeckTransport.h"
#include "decks/DeckViews.h"
#include "decks/OutputRouting.h"
#include "decks/TrackDetailEditors.h"
#include "decks/BpmControl.h"
#include "decks/BpmSync.h"
#include "decks/PitchControl.h"
#include "decks/PitchResetGlide.h"
#include "shell/ConsolePanels.h"

#include "shell/InputBox.h"


namespace velmora {
namespace {
// The progress meters' scale until a track is loaded (the deck's own then).
constexpr qint32 kStartScale = 10000;
// The warning point is on the same scale: 7000 of 10000 is 70 percent.
constexpr qint32 kStartWarningPoint = 7000;
constexpr qint32 kMeterBack = 0x352900;
constexpr qint32 kMeterLow = 0xFFFF64;
constexpr qint32 kMeterHigh = 200;

// The display self-test: the meters full, every digit an 8, then blank again.
constexpr qint32 kSelfTestFull = 10000;
constexpr qint16 kSelfTestLevel = 127;
constexpr qint16 kDigitEight = 8;
constexpr qint16 kDigitBlank = 10;
}  // namespace

Decks::Decks(ConsolePanels& window, AudioEngineInterface& engine, DeckHooks hooks, QObject* parent) : QObject(parent) {
    m_ctx.window = &window;
    m_ctx.engine = &engine;
    m_ctx.hooks = std::move(hooks);
    m_ctx.controls = buildDeckControls(window.consoleWidget(), *window.eqPanel());
    for (int d = 0; d < kDeckCount; ++d) {
        m_displays[size_t(d)] = std::make_unique<DeckDisplay>(d, window.trackInfoPanel(d), window.bpmPanel(d));
        m_ctx.display[size_t(d)] = m_displays[size_t(d)].get();
        m_displays[size_t(d)]->progMeter()->InitializeComponent(qint16(d));
        // The meter asks the deck state for defBPMArmed each time it needs it. The captured
        // pointer refers into this object's own context, so it lives as long as this object.
        m_displays[size_t(d)]->progMeter()->setArmedQuery([st = &m_ctx.decks[size_t(d)]] { return st->defBPMArmed; });
    }
    // Components receive the context before its component pointers are filled in, which happens in
    // the block below.
    m_clock = std::make_unique<DeckClock>(m_ctx);
    m_transport = std::make_unique<DeckTransport>(m_ctx);
    m_loader = std::make_unique<DeckLoader>(m_ctx);
    m_mixer = std::make_unique<ChannelMixer>(m_ctx);
    m_autoFade = std::make_unique<AutoCrossFade>(m_ctx);
    m_routing = std::make_unique<OutputRouting>(m_ctx);
    m_editors = std::make_unique<TrackDetailEditors>(m_ctx);
    m_equaliser = std::make_unique<DeckEqualiser>(m_ctx);
    m_meters = std::make_unique<DeckMeters>(m_ctx);
    m_views = std::make_unique<DeckViews>(m_ctx);
    m_cues = std::make_unique<DeckCues>(m_ctx);
    m_jog = std::make_unique<DeckJog>(m_ctx);
    m_pitch = std::make_unique<PitchControl>(m_ctx);
    m_bpm = std::make_unique<BpmControl>(m_ctx);
    m_sync = std::make_unique<BpmSync>(m_ctx);
    m_glide = std::make_unique<PitchResetGlide>(m_ctx);
    m_ctx.clock = m_clock.get();
    m_ctx.transport = m_transport.get();
    m_ctx.loader = m_loader.get();
    m_ctx.mixer = m_mixer.get();
    m_ctx.autoFade = m_autoFade.get();
    m_ctx.routing = m_routing.get();
    m_ctx.editors = m_editors.get();
    m_ctx.equaliser = m_equaliser.get();
    m_ctx.meters = m_meters.get();
    m_ctx.views = m_views.get();
    m_ctx.cues = m_cues.get();
    m_ctx.jog = m_jog.get();
    m_ctx.pitch = m_pitch.get();
    m_ctx.bpm = m_bpm.get();
    m_ctx.sync = m_sync.get();
    m_ctx.glide = m_glide.get();

    // Connections come after the context is complete, so no signal can reach a handler before its
    // sibling pointers are set.
    connectTimers();
    connectEngine();
    connectButtons();
    connectFaders();
    connectDisplays();

    // The deck widgets die with the window: from then on no timer tick or engine
    // event may reach them, whoever outlives whom.
    connect(&window.consoleWidget(), &QObject::destroyed, this, [this] {
        stopAllTimers();
        m_autoFade->abandon();
        disconnect(m_ctx.engine, nullptr, this, nullptr);
    });
}

// The destructor body runs before the members are destroyed, so every deck timer is stopped while
// its handlers' components still exist.
Decks::~Decks() { stopAllTimers(); }

void Decks::stopAllTimers() {
    // These are the same eight timers that connectTimers sets up. A timer added there must also be
    // stopped here, or it can fire after the window is gone.
    for (DeckState& st : m_ctx.decks) {
        st.tmrTimeRefresh.stop();
        st.tmrPaused.stop();
        st.tmrFFRew.stop();
        st.tmrVolAdjust.stop();
        st.tmrSpeed.stop();
        st.tmrBPMTimeOut.stop();
        st.tmrResetDefBPM.stop();
        st.tmrDefBPM.stop();
    }
}

void Decks::connectTimers() {
    for (int d = 0; d < kDeckCount; ++d) {
        DeckState& st = m_ctx.decks[size_t(d)];
        // Intervals are in milliseconds: time display every 100, pause lamp every 500, wind step
        // every 250 and volume ramp every 10. The other four come from their components'
        // constants.
        st.tmrTimeRefresh.setInterval(100);
        st.tmrPaused.setInterval(500);
        st.tmrFFRew.setInterval(250);
        st.tmrVolAdjust.setInterval(10);
        st.tmrSpeed.setInterval(PitchControl::kFirstRepeatMs);
        st.tmrBPMTimeOut.setInterval(BpmControl::kCountingTimeoutMs);
        st.tmrResetDefBPM.setInterval(PitchResetGlide::kDisarmMs);
        st.tmrDefBPM.setInterval(PitchGlide::kTickMs);
        // Each lambda captures the deck number by value, so one handler member serves both decks.
        connect(&st.tmrTimeRefresh, &QTimer::timeout, this, [this, d] { m_clock->tmrTimeRefresh_Timer(d); });
        connect(&st.tmrPaused, &QTimer::timeout, this, [this, d] { m_transport->tmrPaused_Timer(d); });
        connect(&st.tmrFFRew, &QTimer::timeout, this, [this, d] { m_transport->tmrFFRew_Timer(d); });
        connect(&st.tmrVolAdjust, &QTimer::timeout, this, [this, d] { m_mixer->tmrVolAdjust_Timer(d); });
        connect(&st.tmrSpeed, &QTimer::timeout, this, [this, d] { m_pitch->tmrSpeed_Timer(d); });
        connect(&st.tmrBPMTimeOut, &QTimer::timeout, this, [this, d] { m_bpm->tmrBPMTimeOut_Timer(d); });
        connect(&st.tmrResetDefBPM, &QTimer::timeout, this, [this, d] { m_glide->tmrResetDefBPM_Timer(d); });
        connect(&st.tmrDefBPM, &QTimer::timeout, this, [this, d] { m_glide->tmrDefBPM_Timer(d); });
    }
}

void Decks::connectEngine() {
    AudioEngineInterface* dj = m_ctx.engine;
    // SoundLoaded's second argument is not passed on.
    connect(dj, &AudioEngineInterface::SoundLoaded, this, [this](int p, int) { m_transport->DJ_SoundLoaded(p); });
    connect(dj, &AudioEngineInterface::SoundPlaying, this, [this](int p) { m_transport->DJ_SoundPlaying(p); });
    connect(dj, &AudioEngineInterface::SoundPaused, this, [this](int p) { m_transport->DJ_SoundPaused(p); });
    connect(dj, &AudioEngineInterface::SoundStopped, this, [this](int p) { m_transport->DJ_SoundStopped(p); });
    connect(dj, &AudioEngineInterface::SoundDone, this, [this](int p) { m_transport->DJ_SoundDone(p); });
    connect(dj, &AudioEngineInterface::VUMeterValueChange, this,
            [this](int p, int l, int r) { m_meters->DJ_VUMeterValueChange(p, l, r); });
    connect(dj, &AudioEngineInterface::BPMAvailable, this, [this](int p, float bpm) { m_bpm->DJ_BPMAvailable(p, bpm); });
}

void Decks::connectButtons() {
    for (int d = 0; d < kDeckCount; ++d) {
        const DeckControlSet& c = m_ctx.controls.deck[size_t(d)];
        // hook connects with this as context, so no button signal reaches a handler after the
        // Decks object is gone.
        auto hook = [this](ImageButton* b, auto signal, auto handler) { connect(b, signal, this, handler); };
        hook(c.play, &ImageButton::clicked, [this, d] { m_transport->imgPlayButt_Click(d); });
        hook(c.pause, &ImageButton::clicked, [this, d] { m_transport->imgPauseButt_Click(d); });
        hook(c.stop, &ImageButton::clicked, [this, d] { m_transport->imgStopButt_Click(d); });
        hook(c.fastForward, &ImageButton::mouseDown, [this, d] { m_transport->imgFFButt_MouseDown(d); });
        hook(c.fastForward, &ImageButton::mouseUp, [this, d] { m_transport->imgFFButt_MouseUp(d); });
        hook(c.rewind, &ImageButton::mouseDown, [this, d] { m_transport->imgRewButt_MouseDown(d); });
        hook(c.rewind, &ImageButton::mouseUp, [this, d] { m_transport->imgREWButt_MouseUp(d); });
        hook(c.playBackMon, &ImageButton::clicked, [this, d] { m_routing->imgPlayBackMon_Click(d); });
        hook(c.playBackPA, &ImageButton::mouseUp, [this, d] { m_routing->imgPlayBackPA_MouseUp(d); });
        hook(c.autoFader, &ImageButton::mouseUp, [this, d] { m_autoFade->imgAutoFader_MouseUp(d); });
        hook(c.eqFlat, &ImageButton::clicked, [this, d] { m_equaliser->imgEQFlat_Click(d); });
        hook(c.eqFlat, &ImageButton::mouseMove, [this, d](int b) { m_equaliser->imgEQFlat_MouseMove(d, b); });
        hook(c.eqElip, &ImageButton::mouseUp, [this, d] { m_equaliser->imgEQElip_MouseUp(d); });
        hook(c.eqElip, &ImageButton::mouseMove, [this, d](int b) { m_equaliser->imgEQElip_MouseMove(d, b); });
        hook(c.eqDisp, &ImageButton::clicked, [this, d] { m_views->imgEQDisp_Click(d); });
        hook(c.eqDisp, &ImageButton::mouseMove, [this, d](int b) { m_views->imgEQDisp_MouseMove(d, b); });
        hook(c.volVUElipses, &ImageButton::clicked, [this, d] { m_meters->imgVolVUElipses_Click(d); });
        hook(c.volVUElipses, &ImageButton::mouseDown, [this, d] { m_meters->imgVolVUElipses_MouseDown(d); });
        hook(c.volVUElipses, &ImageButton::mouseMove, [this, d](int b) { m_meters->imgVolVUElipses_MouseMove(d, b); });
        hook(c.cueL, &ImageButton::mouseUp, [this, d] { m_cues->imgCueL_MouseUp(d); });
        hook(c.cueR, &ImageButton::mouseUp, [this, d] { m_cues->imgCueR_MouseUp(d); });
        hook(c.cueElip, &ImageButton::mouseUp, [this, d] { m_cues->imgCueElip_MouseUp(d); });
        hook(c.jogL, &ImageButton::mouseUp, [this, d] { m_jog->imgJogL_MouseUp(d); });
        hook(c.jogR, &ImageButton::mouseUp, [this, d] { m_jog->imgJogR_MouseUp(d); });
        hook(c.jogElip, &ImageButton::mouseUp, [this, d] { m_jog->imgJogElip_MouseUp(d); });
        // The jog and cue rows' hovers: the hover reset, then the button's hover picture.
        struct RowHover {
            DeckButton button;
            const char* set;
            const char* procName;
        };
        const RowHover rowHovers[] = {{&DeckControlSet::cueL, "imgCueLIMG", "imgCueL_MouseMove"},
                                      {&DeckControlSet::cueR, "imgCueRIMG", "imgCueR_MouseMove"},
                                      {&DeckControlSet::cueElip, "imgCueElipIMG", "imgCueElip_MouseMove"},
                                      {&DeckControlSet::jogL, "imgJogLIMG", "imgJogL_MouseMove"},
                                      {&DeckControlSet::jogR, "imgJogRIMG", "imgJogR_MouseMove"},
                                      {&DeckControlSet::jogElip, "imgCueElipIMG", "imgJogElip_MouseMove"}};
        // row is captured by value because the array exists only during this pass of the deck
        // loop, while the lambda runs much later. c.*row.button picks that row's button from the
        // deck's set.
        for (const RowHover& row : rowHovers)
            hook(c.*row.button, &ImageButton::mouseMove, [this, d, row] {
                showRowHover(m_ctx, row.button, d, row.set, QString::fromLatin1(row.procName));
            });
        // Both speed buttons share one release handler. The direction is passed only on press and
        // hover.
        hook(c.speedPlus, &ImageButton::mouseDown, [this, d] { m_pitch->imgSpeed_MouseDown(d, true); });
        hook(c.speedMinus, &ImageButton::mouseDown, [this, d] { m_pitch->imgSpeed_MouseDown(d, false); });
        hook(c.speedPlus, &ImageButton::mouseUp, [this, d] { m_pitch->imgSpeed_MouseUp(d); });
        hook(c.speedMinus, &ImageButton::mouseUp, [this, d] { m_pitch->imgSpeed_MouseUp(d); });
        hook(c.speedPlus, &ImageButton::clicked, [this, d] { m_pitch->imgSpeedPlus_Click(d); });
        hook(c.speedMinus, &ImageButton::clicked, [this, d] { m_pitch->imgSpeedMinus_Click(d); });
        hook(c.speedPlus, &ImageButton::mouseMove, [this, d] { m_pitch->imgSpeed_MouseMove(d, true); });
        hook(c.speedMinus, &ImageButton::mouseMove, [this, d] { m_pitch->imgSpeed_MouseMove(d, false); });
        // The second press of a double click reaches the button as a press too,
        // so it counts as a tap of its own.
        hook(c.bpmTap, &ImageButton::mouseDown, [this, d] { m_bpm->imgBPMTap_MouseDown(d); });
        hook(c.bpmTap, &ImageButton::mouseUp, [this, d] { m_bpm->imgBPMTap_MouseUp(d); });
        hook(c.bpmEquals, &ImageButton::clicked, [this, d] { m_sync->imgBPMEquals_Click(d); });
        hook(c.defBPM, &ImageButton::clicked, [this, d] { m_glide->imgDefBPM_Click(d); });
    }
}

void Decks::connectFaders() {
    const DeckControls& c = m_ctx.controls;
    for (int d = 0; d < kDeckCount; ++d) {
        VFader* f = c.deck[size_t(d)].volume;
        connect(f, &VFader::VolumeChanged, this, [this, d](qint16 v) { m_mixer->VFader1_VolumeChanged(d, v); });
        // Only the last MouseUp argument, the level, is passed on; the other four are dropped.
        connect(f, &VFader::MouseUp, this, [this, d](qint16, qint16, float, float, qint16 v) { m_mixer->VFader1_MouseUp(d, v); });
    }
    // EQ bands are numbered from 1 up to and including kEQBandCount.
    for (int d = 0; d < kDeckCount; ++d)
        for (int band = 1; band <= kEQBandCount; ++band)
            connect(c.eqFader(d, band), &VEQFader::EQBandChanged, this, [this, d, band] { m_equaliser->EQBandChanged(d, band); });
    // The cross fader reports which of its knobs moved along with the level, so it needs no deck
    // loop.
    connect(c.crossFader, &DualHFader::VolumeChanged, this, [this](qint16 i, qint16 v) { m_mixer->DualHFader1_VolumeChanged(i, v); });
    for (int d = 0; d < kDeckCount; ++d) {
        HFader* p = c.deck[size_t(d)].pitch;
        connect(p, &HFader::PitchChanged, this, [this, d](float v) { m_pitch->Pitch_PitchChanged(d, v); });
        connect(p, &HFader::MouseMove, this, [this, d] { m_pitch->Pitch_MouseMove(d); });
    }
    // The master and monitor knobs are HFaders, so they report through PitchChanged even though
    // they carry volumes.
    connect(c.masterVolume, &HFader::PitchChanged, this, [this](float v) { m_routing->MstrVol_PitchChanged(v); });
    connect(c.monitorVolume, &HFader::PitchChanged, this, [this](float v) { m_routing->MonVol_PitchChanged(v); });
}

void Decks::connectDisplays() {
    for (int d = 0; d < kDeckCount; ++d) {
        DeckDisplay& show = *m_displays[size_t(d)];
        ProgMeter* meter = show.progMeter();
        connect(meter, &ProgMeter::MouseDown, this, [this, d](float x) { m_clock->ProgMeter_MouseDown(d, x); });
        connect(meter, &ProgMeter::MouseMove, this, [this, d](float x) { m_clock->ProgMeter_MouseMove(d, x); });
        connect(meter, &ProgMeter::MouseUp, this,
                [this, d](float x, qint16 interval, float startX) { m_clock->ProgMeter_MouseUp(d, x, interval, startX); });
        connect(show.lblCurrSongName(), &DeckLabel::doubleClicked, this, [this, d] { m_editors->lblCurrSongName_DblClick(d); });
        connect(show.lblCurrArtistName(), &DeckLabel::doubleClicked, this, [this, d] { m_editors->lblCurrArtistName_DblClick(d); });
        connect(show.lblCurrTrkCat(), &DeckLabel::doubleClicked, this, [this, d] { m_editors->lblCurrTrkCat_DblClick(d); });
        connect(show.lblCurrTrkRating(), &DeckLabel::doubleClicked, this, [this, d] { m_editors->lblCurrTrkRating_DblClick(d); });
        // The song and artist labels run the console's hover reset.
        ConsolePanels* w = m_ctx.window;
        connect(show.lblCurrSongName(), &DeckLabel::mouseMoved, this, [w] { w->ResetHighlights(); });
        connect(show.lblCurrArtistName(), &DeckLabel::mouseMoved, this, [w] { w->ResetHighlights(); });
        connect(show.VUWaveLevelL(), &VUMeter::MouseMove, this, [w] { w->ResetHighlights(); });
        connect(show.VUWaveLevelR(), &VUMeter::MouseMove, this, [w] { w->ResetHighlights(); });
        // The gain bar: a drag reports Scroll; a click, a key or the thumb's release
        // reports Change. The bar tells of a drag before it takes the new value, so
        // both are reported once the value changed.
        QScrollBar* gain = show.VScroll2();
        // A finished drag therefore ends with one Change. For example, a drag from 20 to 35 gives
        // a Scroll for each value passed on the way and then a Change at the release, even if the
        // last move changed nothing.
        connect(gain, &QScrollBar::sliderReleased, this, [this, d] { m_meters->VScroll2_Change(d); });
        connect(gain, &QScrollBar::valueChanged, this, [this, d, gain] {
            // isSliderDown tells a drag apart from a click or key, which both change the value
            // with the thumb up.
            if (gain->isSliderDown()) m_meters->VScroll2_Scroll(d);
            else m_meters->VScroll2_Change(d);
        });
        ImageButton* settings = show.imgWaveVUElipses();
        connect(settings, &ImageButton::clicked, this, [this, d] { m_meters->imgWaveVUElipses_Click(d); });
        connect(settings, &ImageButton::mouseDown, this, [this, d] { m_meters->imgWaveVUElipses_MouseDown(d); });
        connect(settings, &ImageButton::mouseMove, this, [this, d](int b) { m_meters->imgWaveVUElipses_MouseMove(d, b); });
        // The volume meter's own mouse move gives its settings button the normal picture at once.
        ImageButton* volSettings = m_ctx.controls.deck[size_t(d)].volVUElipses;
        connect(m_ctx.controls.deck[size_t(d)].volumeMeter, &VUMeter::MouseMove, this,
                [volSettings] { volSettings->showPicture(QStringLiteral("imgElipSml"), 0); });
    }
}

// The calls below forward to the component that owns the behaviour.
void Decks::LoadMP3(int deck, int row) { m_loader->LoadMP3(deck, row); }
void Decks::loadRecord(int deck, const QString& record) { m_loader->loadRecord(deck, record); }
void Decks::SetChannelVolume(int deck) { m_mixer->SetChannelVolume(deck); }
void Decks::DrawTrackInfoStuff(int deck, qint32 colour) { m_clock->DrawTrackInfoStuff(deck, colour); }
void Decks::SetPlayIcons(int deck, PlayIcons playStat) { m_transport->SetPlayIcons(deck, playStat); }
void Decks::tmrTimeRefresh_Timer(int deck) { m_clock->tmrTimeRefresh_Timer(deck); }

void Decks::ShowChannelVolumeOnMeter(int deck, qint16 faderLevel) {
    // Errors here are reported under frmMain's Form_Activate procedure name.
    trapped(QStringLiteral("frmMain"), QStringLiteral("Form_Activate"), [&] { m_mixer->showOnMeter(deck, faderLevel); });
}

void Decks::ApplyIdleLook() {
    for (int d = 0; d < kDeckCount; ++d) m_displays[size_t(d)]->imgWaveVUElipses()->showPicture(QStringLiteral("imgElip"), 0);
}

void Decks::ResetHighlights() {
    for (int d = 0; d < kDeckCount; ++d) {
        const DeckControlSet& c = m_ctx.controls.deck[size_t(d)];
        c.speedMinus->showPicture(QStringLiteral("imgSpeedMinusIMG"), 0);
        c.speedPlus->showPicture(QStringLiteral("imgSpeedPlusIMG"), 0);
        m_displays[size_t(d)]->imgWaveVUElipses()->showPicture(QStringLiteral("imgElip"), 0);
        c.eqFlat->showPicture(QStringLiteral("imgFlat"), 0);
        c.eqElip->showPicture(QStringLiteral("imgEQElipses"), 0);
        c.eqDisp->showPicture(m_ctx.window->oscilloscopeShown(d) ? QStringLiteral("imgSpec") : QStringLiteral("imgOsc"), 0);
        c.volVUElipses->showPicture(QStringLiteral("imgElipSml"), 0);
        // The auto-fader picture index is the deck number, so each deck keeps its own picture.
        c.autoFader->showPicture(QStringLiteral("imgFade"), d);
        c.jogL->showPicture(QStringLiteral("imgJogLIMG"), 0);
        c.jogR->showPicture(QStringLiteral("imgJogRIMG"), 0);
        c.jogElip->showPicture(QStringLiteral("imgCueElipIMG"), 0);
        c.cueL->showPicture(QStringLiteral("imgCueLIMG"), 0);
        c.cueR->showPicture(QStringLiteral("imgCueRIMG"), 0);
        c.cueElip->showPicture(QStringLiteral("imgCueElipIMG"), 0);
    }
    for (int d = 0; d < kDeckCount; ++d) {
        // The reset also stops any running wind, so a held wind button stops stepping once the
        // reset runs.
        m_ctx.decks[size_t(d)].tmrFFRew.stop();
        // Position labels go dim and are set back to zero time.
        m_displays[size_t(d)]->lblSetPos()->setForeColor(kDimColour);
        m_displays[size_t(d)]->lblSetPos()->setText(QStringLiteral("00:00:00.000"));
    }
    // With no button spared, each transport picture not held by a playing or paused deck returns
    // to normal, subject to RestControlButts' own throttle.
    m_transport->RestControlButts();
}

void Decks::ResetTapTempo() { m_bpm->ResetTapTempo(); }

void Decks::InitProgressMeters() {
    // The meters start on the 10000 scale with the warning at 7000 until a loaded track sets its
    // own.
    for (int d = 0; d < kDeckCount; ++d) m_displays[size_t(d)]->progMeter()->InitializeComponent(qint16(d));
    for (int d = 0; d < kDeckCount; ++d)
        m_displays[size_t(d)]->progMeter()->SetMeterParams(kStartScale, kMeterBack, kMeterLow, kMeterHigh, kStartWarningPoint);
}

void Decks::DisplaySelfTest(int deck, bool lit) {
    // Deck numbers outside 0 and 1 are ignored.
    if (deck < 0 || deck >= kDeckCount) return;
    DeckDisplay& show = *m_displays[size_t(deck)];
    auto digits = [&](qint16 digit) {
        // Seven position digits and six length digits all get the same value.
        for (int i = 0; i < 7; ++i) show.positionDigit(i)->SetNumberValue(DigitalNumeric::kBlue, digit);
        for (int i = 0; i < 6; ++i) show.lengthDigit(i)->SetNumberValue(DigitalNumeric::kBlue, digit);
    };
    if (lit) {
        show.progMeter()->Prog(kSelfTestFull);
        const VUSettings& c = gVUMeterSettings;
        for (VUMeter* m : {show.VUWaveLevelL(), show.VUWaveLevelR()}) {
            qint16 level = kSelfTestLevel;  // the meter adds its gain to the caller's level
            m->VU(level, true, c.LowColor, c.MidColor, c.HighColor);
        }
        digits(kDigitEight);
        show.trackInfo()->repaint();
    } else {
        // Switching off blanks the digits, closes both wave meters and empties the progress meter.
        digits(kDigitBlank);
        show.VUWaveLevelL()->CloseBlind();
        show.VUWaveLevelR()->CloseBlind();
        show.progMeter()->Prog(0);
    }
}

void Decks::SetPositionLabelsColor(qint32 bgr) {
    for (int d = 0; d < kDeckCount; ++d) m_displays[size_t(d)]->lblSetPos()->setForeColor(bgr);
}

namespace {
// One deck's controls; null for a deck other than 0 or 1.
const DeckControlSet* controlsOf(const DeckControls& controls, int deck) {
    // Setters below ignore other deck numbers, and getters return 0 for them.
    return deck == 0 || deck == 1 ? &controls.deck[size_t(deck)] : nullptr;
}
}  // namespace

void Decks::SetPitchFader(int deck, float pitch) {
    if (const DeckControlSet* c = controlsOf(m_ctx.controls, deck)) c->pitch->setCurrPitch(pitch);
}
void Decks::SetMasterKnob(qint16 pos) { m_ctx.controls.masterVolume->setCurrPitch(pos); }
void Decks::SetMonitorKnob(qint16 pos) { m_ctx.controls.monitorVolume->setCurrPitch(pos); }
void Decks::SetChannelFader(int deck, qint16 level) {
    if (const DeckControlSet* c = controlsOf(m_ctx.controls, deck)) c->volume->setCurrVolume(level);
}
void Decks::SetCrossFader(int knob, qint16 level) { m_ctx.controls.crossFader->setCurrVolume(qint16(knob), level); }

void Decks::RefreshFaders() {
    m_ctx.controls.crossFader->RefreshControl();
    for (const DeckControlSet& c : m_ctx.controls.deck) c.volume->RefreshControl();
    for (const DeckControlSet& c : m_ctx.controls.deck) c.pitch->RefreshControl();
}

float Decks::PitchFader(int deck) const {
    const DeckControlSet* c = controlsOf(m_ctx.controls, deck);
    return c ? c->pitch->CurrPitch() : 0.0f;
}
// The knob's float value is truncated toward zero, so 37.9 becomes 37.
qint16 Decks::MasterKnob() const { return qint16(m_ctx.controls.masterVolume->CurrPitch()); }
qint16 Decks::MonitorKnob() const { return qint16(m_ctx.controls.monitorVolume->CurrPitch()); }
qint16 Decks::ChannelFader(int deck) const {
    const DeckControlSet* c = controlsOf(m_ctx.controls, deck);
    return c ? c->volume->CurrVolume() : 0;
}
qint16 Decks::CrossFader(int knob) const { return m_ctx.controls.crossFader->CurrVolume(qint16(knob)); }

QVector<VUMeter*> Decks::meters(VUFamily family) const {
    QVector<VUMeter*> found;
    if (family == VolumeMeters) {
        for (const DeckControlSet& c : m_ctx.controls.deck) found.push_back(c.volumeMeter);
    } else {
        // Wave meters are listed left meters first: deck 0 left, deck 1 left, deck 0 right, deck 1
        // right.
        for (bool left : {true, false})
            for (const auto& show : m_displays) found.push_back(left ? show->VUWaveLevelL() : show->VUWaveLevelR());
    }
    return found;
}

void Decks::SetVolumeMeterBackground(qint32 bgr) {
    for (const DeckControlSet& c : m_ctx.controls.deck) c.volumeMeter->SetMeterBackgroundColor(bgr);
}

QList<QWidget*> Decks::ControlsKeepingTheirState() const {
    QList<QWidget*> kept;
    // The order is deck 0 time, deck 0 remaining, deck 1 time, deck 1 remaining.
    for (const auto& show : m_displays) kept << show->lblTime() << show->lblTimeRem();
    return kept;
}

std::unique_ptr<Decks> installDecks(ConsolePanels& window, AudioEngineInterface& engine, DeckHooks hooks) {
    // The QPointer becomes null once the console widget is destroyed, so a hook called later gets
    // a null parent rather than a dangling one.
    QPointer<QWidget> owner(&window.consoleWidget());
    // Default hooks are filled in only where the caller left them empty.
    if (!hooks.GetInput) hooks.GetInput = InputBox::inputHook(owner.data());
    if (!hooks.GetCategory)
        hooks.GetCategory = [owner, list = hooks.Categories](QString& category, const QString& existing,
                                                             const QString& caption) {
            return int(InputBox::GetCategory(category, existing, caption, list ? list() : QStringList(), owner.data()));
        };
    // The hover pictures are installed only after the Decks object exists.
    auto decks = std::make_unique<Decks>(window, engine, std::move(hooks));
    // The hover pictures come after the decks' own handlers, so a release's
    // picture is the last one shown.
    HoverHooks hover;
    hover.playerStatus = [dj = &engine](int player) { return dj->GetPlayerStatus(player); };
    // Through the QPointer, the hover hook does nothing once the Decks object has been destroyed.
    hover.restControlButts = [decks = QPointer<Decks>(decks.get())](DeckButton spared, int deck) {
        if (decks) decks->transport().RestControlButts(spared, deck);
    };
    installDeckHoverPictures(decks->controls(), std::move(hover));
    // The window's hover reset reaches ResetHighlights only while the Decks object still exists.
    window.addHoverReset([decks = QPointer<Decks>(decks.get())] {
        if (decks) decks->ResetHighlights();
    });
    return decks;
}

}  // namespace velmora
