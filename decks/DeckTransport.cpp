/*
 * Turns transport button presses into engine commands, and engine sound events into the deck's
 * pictures, lamps, clock and timers. Clicks on Play, Pause and Stop only send a command, chosen by
 * the player's current status. The pressed and normal pictures of Play and Pause change later,
 * when the engine reports Playing, Paused or Stopped. Fast-forward and rewind step the track
 * themselves: a press stores the direction in the deck state and starts the wind timer, each tick
 * steps once and redraws the clock, and the release stops the timer. Events for players other than
 * 0 and 1 change no deck, though player 2's stop and end call the optional hooks.
 */
#include "decks/DeckTransport.h"

#include "audio/AudioEngineInterface.h"
#include "controls/ImageButton.h"
#include "controls/ProgMeter.h"
#include "core/SettingsRecords.h"
#include "core/Trap.h"
#include "decks/ChannelMixer.h"
#include "decks/DeckClock.h"
#include "decks/DeckContext.h"
#include "decks/DeckDisplay.h"
#include "decks/DeckViews.h"
#include "shell/ConsolePanels.h"

namespace velmora {
namespace {
// Module name under which the trapped handlers here report their errors.
const QString kModule = QStringLiteral("frmMain");
const QString kButtons = QStringLiteral("imgButtImg");

// Pictures of the transport set.
enum : int { kPlayNormal = 0, kPlayPressed = 2, kPauseNormal = 6, kPausePressed = 8, kRewPressed = 11, kFFPressed = 14 };

// Only players 0 and 1 are decks, so engine events for any other player number leave the deck
// displays alone.
bool isDeck(int player) { return player == 0 || player == 1; }
}  // namespace

DeckTransport::DeckTransport(DeckContext& ctx) : m_ctx(ctx) {}

void DeckTransport::RestControlButts(DeckButton spared, int deck) {
    throttledHoverReset(m_restControlButtsCount, QStringLiteral("RestControlButts"), [&] {
        AudioEngineInterface& dj = m_ctx.dj();
        // DeckButton is a pointer to a DeckControlSet member, so a button is spared only when both
        // the member and the deck match. With the default null, nothing matches and every button
        // is reset.
        auto kept = [&](DeckButton button, int d) { return spared == button && deck == d; };
        for (int d = 0; d < kDeckCount; ++d) {
            const DeckControlSet& c = m_ctx.deckControls(d);
            const PlayerStatus status = dj.GetPlayerStatus(d);
            const bool playing = status == PlayerStatus::Playing, paused = status == PlayerStatus::Paused;
            // Play keeps its pressed picture while the deck plays or pauses, so only a deck that
            // is neither gets the normal Play picture back.
            if (!kept(&DeckControlSet::play, d) && !playing && !paused) c.play->showPicture(kButtons, kPlayNormal);
            // Pause keeps its pressed picture only while paused. A playing deck's Pause was
            // already set to normal by DJ_SoundPlaying.
            if (!kept(&DeckControlSet::pause, d) && !paused) c.pause->showPicture(kButtons, kPauseNormal);
            if (!kept(&DeckControlSet::stop, d)) c.stop->showPicture(kButtons, 3);
            if (!kept(&DeckControlSet::rewind, d)) c.rewind->showPicture(kButtons, 9);
            if (!kept(&DeckControlSet::fastForward, d)) c.fastForward->showPicture(kButtons, 12);
            // The tap button is reset on both decks with no sparing, whatever is under the
            // pointer.
            c.bpmTap->showPicture(QStringLiteral("imgBPMTapImg"), 0);
        }
        // The sync buttons sit outside the loop because each deck's button has its own picture
        // set.
        m_ctx.deckControls(0).bpmEquals->showPicture(QStringLiteral("imgAequalsB"), 0);
        m_ctx.deckControls(1).bpmEquals->showPicture(QStringLiteral("imgBequalsA"), 0);
    });
}

void DeckTransport::imgPlayButt_Click(int deck) {
    trapped(kModule, QStringLiteral("imgPlayButt_Click"), [&] {
        checkDeck(deck);
        AudioEngineInterface& dj = m_ctx.dj();
        // The status picks the command: a paused deck resumes from its held position, and a
        // stopped deck starts playing. The button pictures change only when the engine's event
        // arrives.
        switch (dj.GetPlayerStatus(deck)) {
        case PlayerStatus::Paused: dj.ResumeSound(deck); break;
        case PlayerStatus::Stopped: dj.PlaySound(deck); break;
        default: break;  // empty or already playing
        }
    });
}

void DeckTransport::imgPauseButt_Click(int deck) {
    trapped(kModule, QStringLiteral("imgPauseButt_Click"), [&] {
        checkDeck(deck);
        AudioEngineInterface& dj = m_ctx.dj();
        switch (dj.GetPlayerStatus(deck)) {
        // Pause toggles, so a second click on a paused deck resumes it, just as Play would.
        case PlayerStatus::Playing: dj.PauseSound(deck); break;
        case PlayerStatus::Paused: dj.ResumeSound(deck); break;
        default: break;
        }
    });
}

void DeckTransport::imgStopButt_Click(int deck) {
    trapped(kModule, QStringLiteral("imgStopButt_Click"), [&] {
        checkDeck(deck);
        // StopSound is sent whatever the status. The reset of position, clock and pictures happens
        // when DJ_SoundStopped arrives.
        m_ctx.dj().StopSound(deck);
    });
}

// Shared press handler of both wind buttons. It sets the pressed picture directly, because no
// engine event follows a wind, and starts the deck's wind timer. procName is the name the trap
// reports.
void DeckTransport::startWind(int deck, bool forward, const char* procName) {
    trapped(kModule, QString::fromLatin1(procName), [&] {
        DeckState& st = m_ctx.deck(deck);
        const DeckControlSet& c = m_ctx.deckControls(deck);
        (forward ? c.fastForward : c.rewind)->showPicture(kButtons, forward ? kFFPressed : kRewPressed);
        // The direction belongs to this deck alone, so the other deck's wind
        // buttons never turn a held button around.
        st.fastForward = forward;
        // Starting an already running QTimer restarts its interval, so a repeated press does not
        // add extra ticks.
        st.tmrFFRew.start();
    });
}

void DeckTransport::imgFFButt_MouseDown(int deck) { startWind(deck, true, "imgFFButt_MouseDown"); }
void DeckTransport::imgRewButt_MouseDown(int deck) { startWind(deck, false, "imgRewButt_MouseDown"); }

void DeckTransport::imgFFButt_MouseUp(int deck) {
    // Releasing either wind button only stops the deck's timer; the direction stays stored until
    // the next press.
    trapped(kModule, QStringLiteral("imgFFButt_MouseUp"), [&] { m_ctx.deck(deck).tmrFFRew.stop(); });
}

void DeckTransport::imgREWButt_MouseUp(int deck) {
    trapped(kModule, QStringLiteral("imgREWButt_MouseUp"), [&] { m_ctx.deck(deck).tmrFFRew.stop(); });
}

void DeckTransport::tmrFFRew_Timer(int deck) {
    trapped(kModule, QStringLiteral("tmrFFRew_Timer"), [&] {
        DeckState& st = m_ctx.deck(deck);
        // Each tick moves one step in the direction stored at the last press. At the 250 ms
        // interval set by Decks, a held fast-forward steps four times a second.
        if (st.fastForward)
            m_ctx.dj().StepForward(deck);
        else
            m_ctx.dj().StepBack(deck);
        // The clock is redrawn at once, so the time display follows the wind even while the
        // time-refresh timer is stopped.
        m_ctx.clock->tmrTimeRefresh_Timer(deck);
    });
}

void DeckTransport::tmrPaused_Timer(int deck) {
    trapped(kModule, QStringLiteral("tmrPaused_Timer"), [&] {
        DeckState& st = m_ctx.deck(deck);
        // Each tick flips the lamp between 0 and 1, with pauseBlink holding the phase between
        // ticks. At 500 ms per tick, the lamp completes one on-off cycle per second.
        m_ctx.show(deck).showPauseLamp(st.pauseBlink ? 0 : 1);
        st.pauseBlink = !st.pauseBlink;
    });
}

void DeckTransport::SetPlayIcons(int deck, PlayIcons playStat) {
    trapped(kModule, QStringLiteral("SetPlayIcons"), [&] {
        DeckState& st = m_ctx.deck(deck);
        DeckDisplay& show = m_ctx.show(deck);
        // Every state except Paused stops the blink timer, so the pause lamp cannot be redrawn
        // after its state ends. Paused lights its lamp first, and then the timer takes over the
        // blinking.
        switch (playStat) {
        case PlayIcons::None:
            st.tmrPaused.stop();
            show.showLamps(0, 0, 0);
            break;
        case PlayIcons::Stopped:
            st.tmrPaused.stop();
            show.showLamps(1, 0, 0);
            break;
        case PlayIcons::Playing:
            st.tmrPaused.stop();
            show.showLamps(0, 1, 0);
            break;
        case PlayIcons::Paused:
            show.showLamps(0, 0, 1);
            st.tmrPaused.start();
            break;
        default:
            break;
        }
    });
}

void DeckTransport::DJ_SoundLoaded(int player) {
    trapped(kModule, QStringLiteral("DJ_SoundLoaded"), [&] {
        if (!isDeck(player)) return;
        // A report that outlived its track (a later load of the deck failed before
        // it arrived) finds the player empty: the deck keeps showing no track.
        if (m_ctx.dj().GetPlayerStatus(player) == PlayerStatus::Empty) return;
        DeckDisplay& show = m_ctx.show(player);
        // The loaded track's duration is set and the clock zeroed before the track info is redrawn
        // lit.
        m_ctx.clock->SetDuration(player);
        m_ctx.clock->SetDigitalTime(player, 0, 0, 0, 0);
        m_ctx.clock->DrawTrackInfoStuff(player, kLitColour);
        SetPlayIcons(player, PlayIcons::Stopped);
        show.lblTime()->setForeColor(kLitColour);
        show.lblTimeRem()->setForeColor(kLitColour);
        show.lblBPM()->setForeColor(kBPMLoadedColour);
        // The deck's channel volume is applied on load only when the global AutoLoadVolChanges
        // setting is on.
        if (gGlobalParams.AutoLoadVolChanges) m_ctx.mixer->SetChannelVolume(player);
    });
}

void DeckTransport::DJ_SoundPlaying(int player) {
    trapped(kModule, QStringLiteral("DJ_SoundPlaying"), [&] {
        if (!isDeck(player)) return;
        m_ctx.deckControls(player).pause->showPicture(kButtons, kPauseNormal);
        m_ctx.deckControls(player).play->showPicture(kButtons, kPlayPressed);
        SetPlayIcons(player, PlayIcons::Playing);
        // The time-refresh timer runs only while playing; pause, stop and end all stop it.
        m_ctx.deck(player).tmrTimeRefresh.start();
    });
}

void DeckTransport::DJ_SoundPaused(int player) {
    trapped(kModule, QStringLiteral("DJ_SoundPaused"), [&] {
        if (!isDeck(player)) return;
        m_ctx.deckControls(player).pause->showPicture(kButtons, kPausePressed);
        SetPlayIcons(player, PlayIcons::Paused);
        // Pausing one deck blanks both decks' view boxes.
        m_ctx.views->ResetEQ();
        m_ctx.deck(player).tmrTimeRefresh.stop();
    });
}

void DeckTransport::DJ_SoundStopped(int player) {
    trapped(kModule, QStringLiteral("DJ_SoundStopped"), [&] {
        // Player 2 is not a deck. Its stop only calls the optional ClearJingleLevels hook, and
        // nothing happens when that hook is unset.
        if (player == 2) {
            if (m_ctx.hooks.ClearJingleLevels) m_ctx.hooks.ClearJingleLevels();
            return;
        }
        if (!isDeck(player)) return;
        m_ctx.deckControls(player).play->showPicture(kButtons, kPlayNormal);
        m_ctx.deckControls(player).pause->showPicture(kButtons, kPauseNormal);
        SetPlayIcons(player, PlayIcons::Stopped);
        DeckDisplay& show = m_ctx.show(player);
        show.trackInfo()->update();
        show.progMeter()->Prog(0);
        m_ctx.views->ResetEQ();
        m_ctx.deck(player).tmrTimeRefresh.stop();
        // Rewinds the player to 0 so the next Play starts from the top, and zeroes the clock to
        // match.
        m_ctx.dj().SetPosition(player, 0);
        m_ctx.clock->SetDigitalTime(player, 0, 0, 0, 0);
    });
}

void DeckTransport::DJ_SoundDone(int player) {
    trapped(kModule, QStringLiteral("DJ_SoundDone"), [&] {
        if (player == 2) {
            if (m_ctx.hooks.ResetJingleButtons) m_ctx.hooks.ResetJingleButtons(-1, -1);
            return;
        }
        if (!isDeck(player)) return;
        // The end of a track resets the deck as a stop does, but leaves the Play and Pause
        // pictures untouched.
        m_ctx.deck(player).tmrTimeRefresh.stop();
        m_ctx.show(player).progMeter()->Prog(0);
        SetPlayIcons(player, PlayIcons::Stopped);
        m_ctx.views->ResetEQ();
        m_ctx.dj().SetPosition(player, 0);
        m_ctx.clock->SetDigitalTime(player, 0, 0, 0, 0);
    });
}

}  // namespace velmora
