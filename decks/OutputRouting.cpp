/*
 * Handles the master and monitor volume knobs and switches each deck between its PA output and the
 * monitor output. The master knob sets both engine outputs at once. The monitor knob only stores
 * its volume in the global parameters, and that volume is applied when a deck is switched to the
 * monitor. A switch updates the deck's `output` state and its pictures first, then the engine's
 * volume and device. Every handler runs inside `trapped` under this module's name.
 */
#include "decks/OutputRouting.h"

#include <QPointer>
#include <QTimer>

#include "audio/AudioEngineInterface.h"
#include "controls/DualHFader.h"
#include "controls/HFader.h"
#include "controls/ImageButton.h"
#include "core/SettingsRecords.h"
#include "core/Trap.h"
#include "core/Units.h"
#include "decks/ChannelMixer.h"
#include "decks/DeckContext.h"

namespace velmora {
namespace {
const QString kModule = QStringLiteral("frmMain");

// Selects the deck's output and shows it on its two buttons and lamps.
void showRouting(DeckContext& ctx, int deck, bool toPA) {
    const DeckControlSet& c = ctx.deckControls(deck);
    ctx.deck(deck).output = toPA ? DeckOutput::PA : DeckOutput::Monitor;
    c.playBackPA->showPicture(QStringLiteral("imgOutputPA"), toPA ? 2 : 0);
    c.playBackMon->showPicture(QStringLiteral("imgOutputMon"), toPA ? 0 : 2);
    c.outputLED1->showPicture(QStringLiteral("imgOutputLEDIMG"), toPA ? 1 : 0);
    c.outputLED2->showPicture(QStringLiteral("imgOutputLEDIMG"), toPA ? 0 : 1);
}
}  // namespace

// Example: -90 gives 0; 52 gives 142 / 142, so 100; 0 gives 90 / 142 x 100 = 63.38, so 63; the
// knob stop 49 gives 97.89, so 98.
qint16 knobVolume(float newVal) {
    const float quotient = float((double(newVal) + 90.0) / 142.0);
    const float scaled = quotient * 100.0f;
    double v = roundHalfEven(double(scaled));
    if (v > 100) v = 100;
    if (v < 0) v = 0;
    return qint16(v);
}

void OutputRouting::MstrVol_PitchChanged(float newVal) {
    trapped(kModule, QStringLiteral("MstrVol_PitchChanged"), [&] {
        // A value past 49 moves the knob back to 49, but the volume below is still worked out from
        // `newVal` as given.
        if (newVal > kKnobStop)
            if (HFader* knob = m_ctx.controls.masterVolume) knob->setCurrPitch(kKnobStop);
        const qint16 volume = knobVolume(newVal);
        // Outputs 0 and 1 always get the same master volume.
        m_ctx.dj().SetOutputVolume(0, volume);
        m_ctx.dj().SetOutputVolume(1, volume);
    });
}

void OutputRouting::MonVol_PitchChanged(float newVal) {
    trapped(kModule, QStringLiteral("MonVol_PitchChanged"), [&] {
        if (newVal > kKnobStop)
            if (HFader* knob = m_ctx.controls.monitorVolume) knob->setCurrPitch(kKnobStop);
        // Takes effect at the next switch of a deck to the monitor.
        gGlobalParams.MonVol = knobVolume(newVal);
    });
}

qint16 OutputRouting::monitorVolume() const { return gGlobalParams.MonVol; }

bool OutputRouting::onPA(int deck) const { return m_ctx.deck(deck).output == DeckOutput::PA; }

void OutputRouting::imgPlayBackMon_Click(int deck) {
    trapped(kModule, QStringLiteral("imgPlayBackMon_Click"), [&] {
        checkDeck(deck);
        // A deck that is already on the monitor is left as it is.
        if (!onPA(deck)) return;
        DualHFader* xf = m_ctx.controls.crossFader;
        if (!xf) raise(ErrObjectNotSet, QStringLiteral("Object variable not set: DualHFader1"));
        // The switch is refused only when this deck's side of the cross-fader reads 50 or more and
        // the setting against output changes during play is on.
        if (xf->CurrVolume(qint16(deck)) >= 50 && gGlobalParams.PreventOutputChgOnPlaying) {
            // Refused: the monitor lamp flashes, nothing else changes.
            ImageButton& lamp = *m_ctx.deckControls(deck).outputLED2;
            lamp.showPicture(QStringLiteral("imgOutputLEDIMG"), 2);
            // The lamp is the timer's context object and is also guarded by a `QPointer`, so the
            // lamp is only reset if it still exists.
            QPointer<ImageButton> guard(&lamp);
            QTimer::singleShot(kRefusalFlashMs, &lamp, [guard] {
                if (guard) guard->showPicture(QStringLiteral("imgOutputLEDIMG"), 0);
            });
            return;
        }
        showRouting(m_ctx, deck, false);
        // The player takes the monitor volume before it is moved to the monitor device.
        m_ctx.dj().SetVolume(deck, monitorVolume());
        // The engine moves a player between outputs in any state, so a stopped
        // track keeps its place and its volume: no reload.
        m_ctx.dj().SetOutputDevice(deck, gHardware.OutputMonitor);
    });
}

void OutputRouting::imgPlayBackPA_MouseUp(int deck) {
    trapped(kModule, QStringLiteral("imgPlayBackPA_MouseUp"), [&] {
        checkDeck(deck);
        // Leaving the monitor has no refusal check; a deck already on PA is left as it is.
        if (onPA(deck)) return;
        showRouting(m_ctx, deck, true);
        // The channel volume comes back through the mixer in place of the monitor volume.
        m_ctx.mixer->SetChannelVolume(deck);
        // Deck 0 goes to the first deck's PA output; any other deck goes to the second deck's.
        m_ctx.dj().SetOutputDevice(deck, deck == 0 ? gHardware.OutputDeck1PA : gHardware.OutputDeck2PA);
    });
}

}  // namespace velmora
