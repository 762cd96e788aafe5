/*
 * Drives a deck's clock display. The refresh timer reads the engine's position parts and passes
 * them to SetDigitalTime. SetDigitalTime re-reads the length, computes the whole seconds left, and
 * repaints separators and the time label only when the warning state flips, tracked in
 * DeckState::paintState. SetDuration rescales the progress meter and draws the length row. The
 * meter's mouse handlers show the time under the pointer, seek on release, or hand the pressed
 * range to the pitch-reset glide while its button is armed.
 */
#include "decks/DeckClock.h"

#include <QStringList>

#include "audio/AudioEngineInterface.h"
#include "controls/ProgMeter.h"
#include "core/SettingsRecords.h"
#include "core/Trap.h"
#include "core/Units.h"
#include "core/files/QuotedInput.h"
#include "decks/DeckContext.h"
#include "decks/DeckDisplay.h"
#include "core/NumberText.h"
#include "decks/PitchResetGlide.h"

namespace velmora {
namespace {
const QString kModule = QStringLiteral("frmMain");
}

DeckClock::LengthParts DeckClock::splitLengthText(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(':'));
    // The check comes before any part is parsed, so "3:25" raises without reading a number.
    if (parts.size() < 3)
        raise(ErrTypeMismatch, QStringLiteral("Type mismatch: length text %1 has fewer than three parts").arg(quotedInput(text)));
    LengthParts r;
    // Four parts put hours first: "1:03:25:40" gives hours 1, minutes 3, seconds 25, fraction 40.
    // Three parts leave hours at 0. Five or more parts take the three-part branch and read only
    // the first three.
    if (parts.size() == 4) {
        r.hours = toInteger16(parts[0]);
        r.minutes = toInteger16(parts[1]);
        r.seconds = toInteger16(parts[2]);
        r.fraction = toInteger16(parts[3]);
    } else {
        r.minutes = toInteger16(parts[0]);
        r.seconds = toInteger16(parts[1]);
        r.fraction = toInteger16(parts[2]);
    }
    return r;
}

void DeckClock::tmrTimeRefresh_Timer(int deck) {
    trapped(kModule, QStringLiteral("tmrTimeRefresh_Timer"), [&] {
        checkDeck(deck);
        AudioEngineInterface& dj = m_ctx.dj();
        const PlayerStatus status = dj.GetPlayerStatus(deck);
        // A stopped deck keeps whatever the display last showed.
        if (status != PlayerStatus::Playing && status != PlayerStatus::Paused) return;
        // Each position part passes through qint16 before use.
        const int h = qint16(dj.GetPositionHours(deck));
        const int m = qint16(dj.GetPositionMinutes(deck));
        const int s = qint16(dj.GetPositionSeconds(deck));
        const int f = qint16(dj.GetPositionFraction(deck));
        SetDigitalTime(deck, h, m, s, f);
        m_ctx.show(deck).progMeter()->Prog(dj.GetPosition(deck));
    });
}

void DeckClock::SetDigitalTime(int deck, int h, int m, int s, int f) {
    trapped(kModule, QStringLiteral("SetDigitalTime"), [&] {
        DeckState& st = m_ctx.deck(deck);
        DeckDisplay& show = m_ctx.show(deck);
        st.lengthText = m_ctx.dj().GetDurationText(deck);
        const LengthParts len = splitLengthText(st.lengthText);
        // The fraction is not counted. For example, a length of 0:03:30 is 210 s and a position of
        // 0:03:15 is 195 s, so 15 s remain, and with TrkEndWrnPrd at 20 the warning is on.
        const qint64 lengthSeconds = 3600LL * len.hours + 60LL * len.minutes + len.seconds;
        const qint64 remaining = lengthSeconds - (3600LL * h + 60LL * m + s);
        const bool warning = remaining < gGlobalParams.TrkEndWrnPrd;

        // Since paintState starts as None, the first call always paints one of the two colour
        // schemes. After that, a repaint happens only on a change.
        if (warning && st.paintState != TimePaint::Warning) {
            DrawTrackInfoStuff(deck, kWarningColour);
            show.lblTime()->setForeColor(kWarningColour);
            st.paintState = TimePaint::Warning;
        } else if (!warning && st.paintState != TimePaint::Normal) {
            DrawTrackInfoStuff(deck, kLitColour);
            show.lblTime()->setForeColor(kLitColour);
            st.paintState = TimePaint::Normal;
        }
        // The position digits are drawn on every call, with colour index 2 under the warning and 1
        // otherwise.
        show.showPosition(warning ? 2 : 1, h, m, s, f);
    });
}

void DeckClock::SetDuration(int deck) {
    trapped(kModule, QStringLiteral("SetDuration"), [&] {
        DeckState& st = m_ctx.deck(deck);
        AudioEngineInterface& dj = m_ctx.dj();
        st.lengthText = dj.GetDurationText(deck);
        st.lengthMs = dj.GetDuration(deck);
        // This is the meter's warning mark in ms, computed in 64 bits. For example, 210000 ms with
        // a 20 s warning period gives 190000.
        const qint32 warningPoint = qint32(qint64(st.lengthMs) - 1000LL * gGlobalParams.TrkEndWrnPrd);
        m_ctx.show(deck).progMeter()->SetMeterParams(st.lengthMs, kDimColour, kLitColour, kBarWarningColour, warningPoint);
        const LengthParts len = splitLengthText(st.lengthText);
        // Passing 0 lets SetDigitalTimeRem substitute colour 1.
        qint32 colour = 0;
        SetDigitalTimeRem(deck, len.hours, len.minutes, len.seconds, len.fraction, colour);
    });
}

void DeckClock::SetDigitalTimeRem(int deck, int h, int m, int s, int /*f*/, qint32& colour) {
    trapped(kModule, QStringLiteral("SetDigitalTimeRem"), [&] {
        // colour is in/out: a 0 from the caller comes back as 1.
        if (colour == 0) colour = 1;
        m_ctx.show(deck).showLength(colour, h, m, s);
    });
}

void DeckClock::DrawTrackInfoStuff(int deck, qint32 colour) {
    trapped(kModule, QStringLiteral("DrawTrackInfoStuff"), [&] {
        DeckDisplay& show = m_ctx.show(deck);
        show.picSMTP()->fillSeparators(colour);
        // The length row never turns red.
        show.picSMTP2()->fillSeparators(colour == kWarningColour ? kLitColour : colour);
    });
}

void DeckClock::SetTimeLabel(int deck, float x) {
    trapped(kModule, QStringLiteral("SetTimeLabel"), [&] {
        // The pointer's x is taken as ms of the track and rounded half to even before formatting.
        const QString text = m_ctx.dj().FormatPositionText(deck, qint32(roundHalfEven(x)), 1, 1);
        const QStringList p = text.split(QLatin1Char(':'));
        // The position text is shown as "a:b:c.d", so anything short of four parts raises.
        if (p.size() < 4) raise(ErrSubscriptOutOfRange, QStringLiteral("Position text %1 has fewer than four parts").arg(quotedInput(text)));
        m_ctx.show(deck).lblSetPos()->setText(p[0] + QLatin1Char(':') + p[1] + QLatin1Char(':') + p[2] + QLatin1Char('.') + p[3]);
    });
}

void DeckClock::ProgMeter_MouseDown(int deck, float /*x*/) {
    // No trap of its own: the pitch-reset timer is only held while the user drags.
    m_ctx.glide->StopResetDefBPMTimer(deck);
}

void DeckClock::ProgMeter_MouseMove(int deck, float x) {
    trapped(kModule, QStringLiteral("ProgMeter_MouseMove"), [&] {
        checkDeck(deck);
        // Without a loaded track, no time is shown under the pointer.
        if (!m_ctx.holdsTrack(deck)) return;
        SetTimeLabel(deck, x);
        m_ctx.show(deck).lblSetPos()->setForeColor(kLitColour);
    });
}

void DeckClock::ProgMeter_MouseUp(int deck, float x, qint16 /*timerInterval*/, float startX) {
    trapped(kModule, QStringLiteral("ProgMeter_MouseUp"), [&] {
        checkDeck(deck);
        // The armed check comes before the player status, so an armed button takes the release
        // even on a stopped deck.
        if (m_ctx.deck(deck).defBPMArmed) {
            // The pitch-reset glide takes the pressed range; no seek.
            m_ctx.glide->StartDefBPMGlide(deck, startX, x);
            return;
        }
        AudioEngineInterface& dj = m_ctx.dj();
        const PlayerStatus status = dj.GetPlayerStatus(deck);
        // A stopped deck is not sought.
        if (status != PlayerStatus::Playing && status != PlayerStatus::Paused) return;
        const qint32 to = qint32(roundHalfEven(x));
        dj.SetPosition(deck, to);
        // The meter jumps to the new place at once instead of waiting for the next refresh.
        m_ctx.show(deck).progMeter()->Prog(to);
        // A paused deck's clock has no timer running: it shows the new place now.
        tmrTimeRefresh_Timer(deck);
    });
}

}  // namespace velmora
