/*
 * Drives each deck's BPM label from three sources: the catalogue BPM scaled by the pitch, the
 * engine's measured BPM for a track stored without one, and a tap-tempo run. Every display goes
 * through showBpm, which also keeps the deck's shownBpm. A tap run lives in the deck's taps and
 * tmrBPMTimeOut. Each tap restarts the timer, the run is measured once the configured beat count
 * is reached, and a timeout drops the run and hides the bar. Measured values, and tapped values at
 * pitch 0, are written back into the loaded track.
 */
#include "decks/BpmControl.h"

#include <QPalette>
#include <QWidget>
#include <cmath>

#include "controls/HFader.h"
#include "controls/ImageButton.h"
#include "core/SettingsRecords.h"
#include "core/Trap.h"
#include "core/Units.h"
#include "core/files/LineFormat.h"
#include "decks/DeckContext.h"
#include "decks/DeckDisplay.h"
#include "core/NumberText.h"
#include "decks/TempoMath.h"
#include "playlists/PlaylistModel.h"

namespace velmora {
namespace {
const QString kModule = QStringLiteral("frmMain");
const QString kTapPictures = QStringLiteral("imgBPMTapImg");

bool isDeck(int player) { return player == 0 || player == 1; }
}  // namespace

BpmControl::BpmControl(DeckContext& ctx) : m_ctx(ctx), m_clock(monotonicMilliseconds()) {}

void BpmControl::showBpm(int deck, double bpm) {
    const QString text = bpmText(bpm);
    m_ctx.show(deck).lblBPM()->setText(QStringLiteral("BPM: ") + text);
    // shownBpm is parsed back from the formatted text rather than taken from bpm, so it holds the
    // rounded value the label shows.
    m_ctx.deck(deck).shownBpm = readFiniteNumber(text);
}

void BpmControl::SetBPMDisplay(int deck, float pitchPercent) {
    trapped(kModule, QStringLiteral("SetBPMDisplay"), [&] {
        checkDeck(deck);
        const QString stored = m_ctx.loadedField(deck, FieldBPM);
        const std::optional<double> base = readFiniteNumber(stored);
        // A stored value that is not a number stops here, before the label changes.
        if (!base) raise(ErrTypeMismatch, QStringLiteral("Type mismatch: the stored BPM \"%1\" is not a number").arg(stored));
        showBpm(deck, scaledBpm(float(*base), pitchPercent));
    });
}

void BpmControl::DJ_BPMAvailable(int player, float bpm) {
    trapped(kModule, QStringLiteral("DJ_BPMAvailable"), [&] {
        // Players other than the two decks are dropped without a word, as are non-finite, zero and
        // negative measurements.
        if (!isDeck(player) || !std::isfinite(bpm) || bpm <= 0) return;
        // The result belongs to the track the deck holds (the engine drops results
        // of replaced loads), whatever became of the playlist since the load.
        if (!m_ctx.holdsTrack(player)) return;
        const QString stored = m_ctx.loadedField(player, FieldBPM).trimmed();
        if (stored != QLatin1String("0") && !stored.isEmpty()) return;  // the track keeps its own BPM

        // The value is rounded to a tenth before it is stored and shown, so the catalogue and the
        // label agree: 127.46 becomes 127.5.
        const double rounded = roundToTenth(bpm);
        // Shown as every BPM is: the track's own, at the speed the deck plays.
        m_ctx.editLoadedTrack(player, FieldBPM, rounded, SaveEdit::Yes,
                              [&] { showBpm(player, scaledBpm(float(rounded), m_ctx.deck(player).pitch)); });
    });
}

void BpmControl::imgBPMTap_MouseDown(int deck) {
    trapped(kModule, QStringLiteral("imgBPMTap_MouseDown"), [&] {
        DeckState& st = m_ctx.deck(deck);
        if (!m_ctx.holdsTrack(deck)) return;
        const int beats = gGlobalParams.BPMBeats;
        if (beats < 2)
            raise(ErrInvalidArgument, QStringLiteral("The tap tempo needs at least 2 beats to measure, not %1").arg(beats));
        // The deadline is stopped here and started again at the end, so every tap restarts it from
        // now.
        st.tmrBPMTimeOut.stop();
        const int count = st.taps.tap(m_clock());
        ImageButton* button = m_ctx.deckControls(deck).bpmTap;
        button->showPicture(kTapPictures, 1);
        if (QWidget* bar = m_ctx.deckControls(deck).bpmTapBar) {
            // Full under the button at the last needed tap, and growing past it after.
            const double buttonWidth = button->width();
            bar->setVisible(true);
            // For example, a 60-pixel button with 4 beats grows 15 pixels per tap: 60 at the
            // fourth tap, 75 at the fifth.
            bar->resize(vbRound(buttonWidth / beats * count), bar->height());
            QPalette pal = bar->palette();
            pal.setColor(QPalette::Window, colorFromBgr(count >= beats ? kBarFullColour : kBarColour));
            bar->setPalette(pal);
        }
        // Before enough taps, the run waits up to 2 s for the next one. Once there are enough,
        // each tap measures the BPM again, and the run ends after 1 s without a tap.
        if (count < beats) {
            st.tmrBPMTimeOut.setInterval(kCountingTimeoutMs);
            m_ctx.show(deck).lblBPM()->setForeColor(kCountingColour);
        } else {
            st.tmrBPMTimeOut.setInterval(kComputedTimeoutMs);
            CalculateBPM(deck);
        }
        st.tmrBPMTimeOut.start();
    });
}

void BpmControl::imgBPMTap_MouseUp(int deck) {
    trapped(kModule, QStringLiteral("imgBPMTap_MouseUp"), [&] {
        m_ctx.deckControls(deck).bpmTap->showPicture(kTapPictures, 0);
    });
}

void BpmControl::CalculateBPM(int deck) {
    trapped(kModule, QStringLiteral("CalculateBPM"), [&] {
        DeckState& st = m_ctx.deck(deck);
        const std::optional<double> bpm = st.taps.bpm(gGlobalParams.BPMBeats);
        if (!bpm) return;
        m_ctx.show(deck).lblBPM()->setForeColor(kTappedColour);
        showBpm(deck, *bpm);
        // A value tapped at another pitch is not the track's own tempo.
        const HFader* fader = m_ctx.deckControls(deck).pitch;
        // The fader's live pitch is used when the fader exists, else the deck's stored pitch.
        if ((fader ? fader->CurrPitch() : st.pitch) != 0.0f) return;
        m_ctx.editLoadedTrack(deck, FieldBPM, *bpm, SaveEdit::Yes);
    });
}

void BpmControl::hideBar(int deck) {
    if (QWidget* bar = m_ctx.deckControls(deck).bpmTapBar) {
        bar->hide();
        // The width goes back to 0, so the next run's bar starts from nothing.
        bar->resize(0, bar->height());
    }
}

void BpmControl::tmrBPMTimeOut_Timer(int deck) {
    trapped(kModule, QStringLiteral("tmrBPMTimeOut_Timer"), [&] {
        DeckState& st = m_ctx.deck(deck);
        st.tmrBPMTimeOut.stop();
        st.taps.reset();
        m_ctx.show(deck).lblBPM()->setForeColor(kLitColour);
        hideBar(deck);
    });
}

void BpmControl::ResetTapTempo() {
    trapped(kModule, QStringLiteral("Form_Activate"), [&] {
        for (int d = 0; d < kDeckCount; ++d) {
            m_ctx.deck(d).taps.reset();
            hideBar(d);
        }
    });
}

}  // namespace velmora
