// Transport buttons and the engine's sound events, on the recording engine.
#include <QTest>

#include "common/ConsoleControls.h"
#include "DecksFixture.h"
#include "controls/ProgMeter.h"
#include "decks/DeckDisplay.h"
#include "decks/DeckTransport.h"

using namespace velmora;
using namespace velmora::test;

namespace {

class Transport : public DecksFixture {
protected:
    void SetUp() override {
        DecksFixture::SetUp();
        // With automatic events on, the engine's sound events are queued for each command, and
        // settle() hands them to the deck.
        engine.autoEvents = true;
        window->show();
    }
    // Finds a console button by its object name and deck index (0 or 1), so every click below goes
    // through the real widget.
    ImageButton* button(const char* name, int deck) { return test::consoleButton(*window, QString::fromLatin1(name), deck); }
    void click(const char* name, int deck) { QTest::mouseClick(button(name, deck), Qt::LeftButton); }
    // Lamps as "stop play pause", 1 lit.
    QString lamps(int deck) {
        DeckDisplay& s = decks->display(deck);
        // Each lamp's picture index becomes one digit in stop, play, pause order: after a load
        // "100" means only the stop lamp is lit.
        return QStringLiteral("%1%2%3").arg(s.imgStop()->pictureIndex()).arg(s.imgPlay()->pictureIndex()).arg(s.imgPause()->pictureIndex());
    }
    // The engine's events for what was just done reach the deck.
    void settle() { engine.deliverQueuedEvents(); }
};

TEST_F(Transport, ButtonsSendByStatusAndEventsDriveTheDeck) {
    // Play on an empty deck does nothing.
    click("imgPlayButt", 0);
    // No record is loaded yet, so the click must produce no PlaySound command at all.
    EXPECT_TRUE(commands().filter("PlaySound").isEmpty());

    decks->loadRecord(0, lineA);
    // Before this delivery the deck has no SoundLoaded event, so the lamps and the time separator
    // colour only change here.
    settle();  // SoundLoaded
    EXPECT_EQ(lamps(0), "100");
    EXPECT_EQ(decks->display(0).picSMTP()->separatorColour(), kLitColour);

    click("imgPlayButt", 0);
    settle();
    EXPECT_TRUE(engine.hasCall("PlaySound(0)"));
    EXPECT_EQ(lamps(0), "010");
    EXPECT_EQ(button("imgPlayButt", 0)->pictureIndex(), 2);
    EXPECT_EQ(button("imgPauseButt", 0)->pictureIndex(), 6);
    // The time refresh timer runs only while the deck plays; pause and stop below check that it is
    // stopped again.
    EXPECT_TRUE(decks->context().decks[0].tmrTimeRefresh.isActive());

    // Play on a playing deck sends nothing.
    engine.clearCalls();
    click("imgPlayButt", 0);
    EXPECT_TRUE(commands().isEmpty());

    click("imgPauseButt", 0);
    settle();
    EXPECT_TRUE(engine.hasCall("PauseSound(0)"));
    EXPECT_EQ(lamps(0), "001");
    EXPECT_EQ(button("imgPauseButt", 0)->pictureIndex(), 8);
    EXPECT_FALSE(decks->context().decks[0].tmrTimeRefresh.isActive());
    // Pause swaps the time refresh timer for the blink timer that flashes the pause lamp.
    EXPECT_TRUE(decks->context().decks[0].tmrPaused.isActive());

    // Pause on a paused deck resumes it, as play does.
    click("imgPauseButt", 0);
    settle();
    EXPECT_TRUE(engine.hasCall("ResumeSound(0)"));
    EXPECT_EQ(lamps(0), "010");
    EXPECT_FALSE(decks->context().decks[0].tmrPaused.isActive());

    // A non-zero position is set so that stop's rewind shows up both as the SetPosition(0,0) call
    // and as the player's position going back to 0.
    engine.player(0).position = 42000;
    click("imgStopButt", 0);
    settle();
    EXPECT_EQ(lamps(0), "100");
    EXPECT_EQ(button("imgPlayButt", 0)->pictureIndex(), 0);
    EXPECT_EQ(button("imgPauseButt", 0)->pictureIndex(), 6);
    EXPECT_TRUE(engine.hasCall("SetPosition(0,0)"));
    EXPECT_EQ(engine.player(0).position, 0);
    EXPECT_FALSE(decks->context().decks[0].tmrTimeRefresh.isActive());
}

TEST_F(Transport, PlayOnAPausedDeckResumesIt) {
    decks->loadRecord(0, lineA);
    settle();
    click("imgPlayButt", 0);
    settle();
    click("imgPauseButt", 0);
    settle();
    // ASSERT rather than EXPECT: if the deck never reached Paused, the resume checks below would
    // mean nothing.
    ASSERT_EQ(engine.player(0).status, PlayerStatus::Paused);

    engine.clearCalls();
    click("imgPlayButt", 0);
    settle();
    EXPECT_TRUE(engine.hasCall("ResumeSound(0)"));
    EXPECT_TRUE(commands().filter("PlaySound").isEmpty());  // the engine would refuse it
    EXPECT_EQ(engine.player(0).status, PlayerStatus::Playing);
    EXPECT_EQ(lamps(0), "010");
    EXPECT_FALSE(decks->context().decks[0].tmrPaused.isActive());
}

// Deck 1 (the second deck) is never loaded here, yet its stop click still reaches the engine.
TEST_F(Transport, StopOnAnEmptyDeckStillSends) {
    click("imgStopButt", 1);
    EXPECT_TRUE(engine.hasCall("StopSound(1)"));
}

TEST_F(Transport, TrackEndRewindsAndLeavesTheButtons) {
    decks->loadRecord(1, lineB);
    click("imgPlayButt", 1);
    settle();
    // The position is put well into the track so that the end-of-track rewind is visible as
    // SetPosition(1,0).
    engine.player(1).position = 170000;
    engine.emitSoundDone(1);
    EXPECT_EQ(lamps(1), "100");
    // Track end changes the lamps but not the play button, which keeps the picture the play click
    // gave it.
    EXPECT_EQ(button("imgPlayButt", 1)->pictureIndex(), 2);  // left as it was
    EXPECT_TRUE(engine.hasCall("SetPosition(1,0)"));
    EXPECT_FALSE(decks->context().decks[1].tmrTimeRefresh.isActive());
    EXPECT_EQ(decks->display(1).progMeter()->LastDrawnLevel(), 0);
}

TEST_F(Transport, PauseLampBlinks) {
    DeckTransport& t = decks->transport();
    t.SetPlayIcons(0, PlayIcons::Paused);
    EXPECT_EQ(lamps(0), "001");
    // The blink handler flips the pause lamp on each call: here 1, then 0 on the next call.
    t.tmrPaused_Timer(0);  // flag false: lit again
    EXPECT_EQ(decks->display(0).imgPause()->pictureIndex(), 1);
    t.tmrPaused_Timer(0);
    EXPECT_EQ(decks->display(0).imgPause()->pictureIndex(), 0);
    // A value outside the named states is passed to check that it leaves the lamp as it was.
    t.SetPlayIcons(0, PlayIcons(7));  // an unknown state changes nothing
    EXPECT_EQ(decks->display(0).imgPause()->pictureIndex(), 0);
    t.SetPlayIcons(0, PlayIcons::None);
    EXPECT_EQ(lamps(0), "000");
    EXPECT_FALSE(decks->context().decks[0].tmrPaused.isActive());
}

TEST_F(Transport, WindDirectionBelongsToEachDeck) {
    decks->loadRecord(0, lineA);
    decks->loadRecord(1, lineB);
    settle();
    // Status and position are set on the engine's players directly, so winding has a playing deck
    // without clicks or events.
    engine.player(0).status = PlayerStatus::Playing;
    engine.player(1).status = PlayerStatus::Playing;
    engine.player(0).position = 10000;
    engine.player(1).position = 10000;

    QTest::mousePress(button("imgFFButt", 0), Qt::LeftButton);
    EXPECT_EQ(button("imgFFButt", 0)->pictureIndex(), 14);
    // Deck 2's rewind press must not turn deck 1's held fast forward around.
    QTest::mousePress(button("imgREWButt", 1), Qt::LeftButton);
    EXPECT_EQ(button("imgREWButt", 1)->pictureIndex(), 11);
    engine.clearCalls();
    // Held until each deck has stepped twice, however slowly the timers come round.
    EXPECT_TRUE(test::waitUntil([&] {
        return engine.calls.filter("StepForward(0)").size() >= 2 && engine.calls.filter("StepBack(1)").size() >= 2;
    }));
    QTest::mouseRelease(button("imgFFButt", 0), Qt::LeftButton);
    QTest::mouseRelease(button("imgREWButt", 1), Qt::LeftButton);
    EXPECT_GE(engine.calls.filter("StepForward(0)").size(), 2);
    EXPECT_TRUE(engine.calls.filter("StepBack(0)").isEmpty());
    EXPECT_GE(engine.calls.filter("StepBack(1)").size(), 2);
    EXPECT_TRUE(engine.calls.filter("StepForward(1)").isEmpty());
    // Each step is followed by a clock refresh.
    const int step = int(engine.calls.indexOf("StepForward(0)"));
    EXPECT_EQ(engine.calls.at(step + 1), "GetPlayerStatus(0)");
    EXPECT_GT(engine.player(0).position, 10000);
    // Released: the wind timers are stopped, so no more steps come.
    EXPECT_FALSE(decks->context().decks[0].tmrFFRew.isActive());
    EXPECT_FALSE(decks->context().decks[1].tmrFFRew.isActive());
}

TEST_F(Transport, ShortWindPressMakesNoStep) {
    decks->loadRecord(0, lineA);
    QTest::mousePress(button("imgFFButt", 0), Qt::LeftButton);
    // The wind timer starts on press, but the step only comes when it fires, so an immediate
    // release must leave no Step call.
    EXPECT_TRUE(decks->context().decks[0].tmrFFRew.isActive());
    QTest::mouseRelease(button("imgFFButt", 0), Qt::LeftButton);
    EXPECT_FALSE(decks->context().decks[0].tmrFFRew.isActive()) << "no step will come";
    EXPECT_TRUE(engine.calls.filter("Step").isEmpty());
}

TEST_F(Transport, SoundLoadedAppliesTheChannelVolumeOnlyWithAutoLoad) {
    // Stopped status makes player 1 count as loaded without going through loadRecord.
    engine.player(1).status = PlayerStatus::Stopped;  // a sound is loaded
    // Both settings are run in turn: SetVolume(1,38) must appear only with auto load on, while the
    // BPM colour changes either way.
    for (bool autoLoad : {false, true}) {
        gGlobalParams.AutoLoadVolChanges = autoLoad ? kVbTrue : kVbFalse;
        engine.clearCalls();
        engine.emitSoundLoaded(1);
        EXPECT_EQ(engine.hasCall("SetVolume(1,38)"), autoLoad);
        EXPECT_EQ(decks->display(1).lblBPM()->foreColor(), kBPMLoadedColour);
    }
}

TEST_F(Transport, JingleAndMonitorPlayerEvents) {
    QStringList jingle;
    decks->hooks().ClearJingleLevels = [&] { jingle << "clear"; };
    decks->hooks().ResetJingleButtons = [&](int a, int b) { jingle << QStringLiteral("reset %1 %2").arg(a).arg(b); };
    const QString before = lamps(0) + lamps(1);
    engine.emitSoundStopped(2);
    engine.emitSoundDone(2);
    // Player 2's stop and done events must give exactly the jingle clear and one reset with -1 -1,
    // while all of player 3's events give nothing.
    for (int p : {3}) {
        engine.emitSoundLoaded(p);
        engine.emitSoundPlaying(p);
        engine.emitSoundStopped(p);
        engine.emitSoundDone(p);
    }
    EXPECT_EQ(jingle, QStringList({"clear", "reset -1 -1"}));
    // Neither deck's lamps change and no command is sent for these players.
    EXPECT_EQ(lamps(0) + lamps(1), before);
    EXPECT_TRUE(commands().isEmpty());
}

}  // namespace
