#include "decks/BpmControl.h"

#include <QPalette>
#include <QWidget>
#include <cmath>

#include "controls/HFader.h"
#include "core/ModuleState.h"
#include "core/SettingsRecords.h"
#include "core/Trap.h"
#include "core/Units.h"
#include "core/files/LineFormat.h"
#include "decks/DeckContext.h"
#include "decks/DeckDisplay.h"
#include "core/NumberText.h"
#include "decks/TempoMath.h"
#include "playlists/PlaylistModel.h"
#include "shell/ConsoleWindow.h"
#include "skin/console/ImageButton.h"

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
    m_ctx.deck(deck).shownBpm = readFiniteNumber(text);
}

void BpmControl::SetBPMDisplay(int deck, float pitchPercent) {
    trapped(kModule, QStringLiteral("SetBPMDisplay"), [&] {
        checkDeck(deck);
        const QString stored = m_ctx.playlist().GetMP3Parameters(gLoadedEntryIndex[size_t(deck)], FieldBPM);
        const std::optional<double> base = readFiniteNumber(stored);
        if (!base) raise(ErrTypeMismatch, QStringLiteral("Type mismatch: the stored BPM \"%1\" is not a number").arg(stored));
        showBpm(deck, scaledBpm(float(*base), pitchPercent));
    });
}

void BpmControl::DJ_BPMAvailable(int player, float bpm) {
    trapped(kModule, QStringLiteral("DJ_BPMAvailable"), [&] {
        if (!isDeck(player) || !std::isfinite(bpm)) return;
        DeckState& st = m_ctx.deck(player);
        const QString index = gLoadedEntryIndex[size_t(player)].trimmed();
        if (bpm <= 0 || index.isEmpty()) return;
        // Only for the track the deck still holds: the engine drops results of
        // replaced loads, and a result must never land in another track's line
        // even when the playlist changed under the deck.
        const QString loadedId = splitRecord(st.loadedRecord).value(FieldTrackID);
        if (loadedId.isEmpty() || m_ctx.playlist().ExtractField(index, FieldTrackID) != loadedId) return;
        const QString stored = m_ctx.playlist().ExtractField(index, FieldBPM).trimmed();
        if (stored != QLatin1String("0") && !stored.isEmpty()) return;  // the track keeps its own BPM

        const double rounded = roundToTenth(bpm);
        QString newRecord;
        m_ctx.playlist().SetMP3Parameters(index, FieldBPM, rounded, newRecord);
        showBpm(player, rounded);
        m_ctx.saveEntry(index, newRecord);
    });
}

void BpmControl::imgBPMTap_MouseDown(int deck) {
    trapped(kModule, QStringLiteral("imgBPMTap_MouseDown"), [&] {
        DeckState& st = m_ctx.deck(deck);
        if (gLoadedEntryIndex[size_t(deck)].isEmpty()) return;
        const int beats = gGlobalParams.BPMBeats;
        if (beats < 2)
            raise(ErrInvalidArgument, QStringLiteral("The tap tempo needs at least 2 beats to measure, not %1").arg(beats));
        st.tmrBPMTimeOut.stop();
        const int count = st.taps.tap(m_clock());
        ImageButton* button = m_ctx.window->imageButton(QStringLiteral("imgBPMTap"), deck);
        if (button) button->showPicture(kTapPictures, 1);
        if (QWidget* bar = m_ctx.window->area(QStringLiteral("picBPMTap"), deck)) {
            // Full under the button at the last needed tap, and growing past it after.
            const double buttonWidth = button ? button->width() : 0;
            bar->setVisible(true);
            bar->resize(vbRound(buttonWidth / beats * count), bar->height());
            QPalette pal = bar->palette();
            pal.setColor(QPalette::Window, colorFromBgr(count >= beats ? kBarFullColour : kBarColour));
            bar->setPalette(pal);
        }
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
        checkDeck(deck);
        if (ImageButton* b = m_ctx.window->imageButton(QStringLiteral("imgBPMTap"), deck)) b->showPicture(kTapPictures, 0);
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
        const HFader* fader = m_ctx.window->pitchFader(deck);
        if ((fader ? fader->CurrPitch() : st.pitch) != 0.0f) return;
        const QString index = gLoadedEntryIndex[size_t(deck)];
        QString newRecord;
        m_ctx.playlist().SetMP3Parameters(index, FieldBPM, *bpm, newRecord);
        m_ctx.saveEntry(index, newRecord);
    });
}

void BpmControl::hideBar(int deck) {
    if (QWidget* bar = m_ctx.window->area(QStringLiteral("picBPMTap"), deck)) {
        bar->hide();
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
