/*
 * Sets each deck's playback volume from two controls: the channel fader and that deck's side of
 * the cross-fader, multiplied as percentages. A fader move updates the engine and the deck's VU
 * meter, and releasing the fader stores its level in the loaded track. A glide moves the channel
 * fader toward a target by one step per timer tick, with larger steps when it is far away, and
 * sets the engine volume once the fader arrives. A cross-fader move changes the engine volume only
 * for decks routed to PA.
 */
#include "decks/ChannelMixer.h"

#include <cstdlib>

#include "audio/AudioEngineInterface.h"
#include "controls/DualHFader.h"
#include "controls/ImageButton.h"
#include "controls/VFader.h"
#include "controls/VUMeter.h"
#include "core/SettingsRecords.h"
#include "core/Trap.h"
#include "core/files/LineFormat.h"
#include "core/Units.h"
#include "decks/DeckContext.h"
#include "core/NumberText.h"
#include "playlists/PlaylistModel.h"

namespace velmora {
namespace {
const QString kModule = QStringLiteral("frmMain");

VFader& channelFader(const DeckContext& ctx, int deck) {
    VFader* f = ctx.deckControls(deck).volume;
    if (!f) raise(ErrObjectNotSet, QStringLiteral("Object variable not set: VFader1(%1)").arg(deck));
    return *f;
}

DualHFader& crossFader(const DeckContext& ctx) {
    DualHFader* f = ctx.controls.crossFader;
    if (!f) raise(ErrObjectNotSet, QStringLiteral("Object variable not set: DualHFader1"));
    return *f;
}
}  // namespace

// Maps a fader percentage onto the meter's 0 to 127 range, rounding halves to even: 50 gives 63.5,
// which becomes 64, and 100 gives 127.
qint16 GetVolVU(qint16 percent) {
    qint16 result = 0;
    trapped(QStringLiteral("modGeneral"), QStringLiteral("GetVolVU"),
            [&] { result = qint16(roundHalfEven(double(percent) / 100.0 * 127.0)); });
    return result;
}

// The cross-fader level acts as a percentage of the channel fader: 50 and 75 give 37.5, which
// rounds half to even to 38.
int channelLevel(int crossFaderLevel, int channelFaderLevel) {
    return int(roundHalfEven(double(crossFaderLevel) / 100.0 * double(channelFaderLevel)));
}

int glideStep(int current, int target) {
    const int distance = std::abs(target - current);
    // The step grows with distance: 40 moving toward 65 is 25 away, so it moves 3 per tick. The
    // cap keeps the last step from overshooting, and equal values give 0.
    int step = distance <= 10 ? 1 : distance <= 20 ? 2 : distance <= 30 ? 3 : 5;
    if (step > distance) step = distance;
    return current > target ? -step : step;
}

void ChannelMixer::SetChannelVolume(int deck) {
    trapped(kModule, QStringLiteral("SetChannelVolume"), [&] {
        const int x = crossFader(m_ctx).CurrVolume(qint16(deck));
        const int c = channelFader(m_ctx, deck).CurrVolume();
        m_ctx.dj().SetVolume(deck, channelLevel(x, c));
    });
}

void ChannelMixer::showOnMeter(int deck, qint16 faderLevel) {
    if (VUMeter* m = m_ctx.deckControls(deck).volumeMeter) {
        qint16 level = GetVolVU(faderLevel);
        m->VU(level, false, gVUVolSettings.LowColor, gVUVolSettings.MidColor, gVUVolSettings.HighColor);
    }
}

void ChannelMixer::VFader1_VolumeChanged(int deck, qint16 newVal) {
    trapped(kModule, QStringLiteral("VFader1_VolumeChanged"), [&] {
        SetChannelVolume(deck);
        showOnMeter(deck, newVal);
    });
}

void ChannelMixer::VFader1_MouseUp(int deck, qint16 currVal) {
    trapped(kModule, QStringLiteral("VFader1_MouseUp"), [&] {
        checkDeck(deck);
        // Without a track the fader's level is kept nowhere; the views are redrawn all the same.
        if (!m_ctx.holdsTrack(deck)) {
            m_ctx.redrawPlaylists();
            return;
        }
        // The level reaches the catalogue only when AutoSaveVolChanges is on; the playlist views
        // are redrawn through the edit's callback.
        m_ctx.editLoadedTrack(deck, FieldVolume, int(currVal), gGlobalParams.AutoSaveVolChanges ? SaveEdit::Yes : SaveEdit::No,
                              [this] { m_ctx.redrawPlaylists(); });
    });
}

void ChannelMixer::startGlide(int deck, qint16 target) {
    DeckState& st = m_ctx.deck(deck);
    st.volumeTarget = target;
    st.tmrVolAdjust.start();
}

void ChannelMixer::tmrVolAdjust_Timer(int deck) {
    const bool ok = trapped(kModule, QStringLiteral("tmrVolAdjust_Timer"), [&] {
        DeckState& st = m_ctx.deck(deck);
        VFader& fader = channelFader(m_ctx, deck);
        // startGlide sets volumeTarget before it starts the timer, so a tick without a target is
        // treated as an error.
        if (!st.volumeTarget) raise(ErrTypeMismatch, QStringLiteral("Type mismatch: the volume glide has no target"));
        const int target = *st.volumeTarget;
        const int current = fader.CurrVolume();
        if (target == current) {
            st.tmrVolAdjust.stop();
            // The in-between steps set only the fader and the meter; the engine volume is set here
            // from the final fader position.
            SetChannelVolume(deck);
            return;
        }
        const qint16 next = qint16(current + glideStep(current, target));
        fader.setCurrVolume(next);
        showOnMeter(deck, next);
    });
    // A failing glide is logged once and stopped, not retried every 10 ms.
    if (!ok && (deck == 0 || deck == 1)) m_ctx.decks[size_t(deck)].tmrVolAdjust.stop();
}

void ChannelMixer::DualHFader1_VolumeChanged(int deck, qint16 /*newVol*/) {
    trapped(kModule, QStringLiteral("DualHFader1_VolumeChanged"), [&] {
        checkDeck(deck);
        // A deck on Monitor keeps its volume when the cross-fader moves.
        if (m_ctx.deck(deck).output == DeckOutput::PA) SetChannelVolume(deck);
    });
}

}  // namespace velmora
