// Pitch and tempo, the BPM label, detected and tapped BPMs, BPM sync and the
// pitch-reset glide, on the recording engine with every timer stepped by hand.
#include <QRegularExpression>
#include <QTest>

#include "DecksFixture.h"
#include "common/ConsoleControls.h"
#include "common/CatalogueLine.h"
#include "common/Mouse.h"
#include "controls/HFader.h"
#include "core/Units.h"
#include "decks/BpmControl.h"
#include "decks/BpmSync.h"
#include "decks/DeckClock.h"
#include "decks/DeckDisplay.h"
#include "decks/PitchControl.h"
#include "decks/PitchResetGlide.h"
#include "decks/TempoMath.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// A deck fixture whose tap runs need eight beats, whose speed goes to SetPitch by default, and
// whose tap clock is the member `now`.
class Tempo : public DecksFixture {
protected:
    void SetUp() override {
        DecksFixture::SetUp();
        gGlobalParams.BPMBeats = 8;
        gSpeedMethod = SpeedPitch;
        // The BPM control reads its tap times from `now`, so each tap's millisecond is set by the
        // test and not by the wall clock.
        decks->bpm().setClock([this] { return now; });
    }
    // Returns the deck's live state, so tests can read its pitch, timers, taps and glide directly.
    DeckState& st(int deck) { return decks->context().decks[size_t(deck)]; }
    HFader* fader(int deck) { return test::pitchFader(*window, deck); }
    DeckLabel* label(int deck) { return decks->display(deck).lblBPM(); }
    ImageButton* button(const char* name, int deck) { return test::consoleButton(*window, QString::fromLatin1(name), deck); }
    QWidget* tapBar(int deck) { return test::consolePanel(*window, QStringLiteral("picBPMTap"), deck); }
    // Loads entry `entry` (1 deck A's line, 2 deck B's) after giving it `bpm`.
    void loadWithBpm(int deck, const QString& bpm) {
        const int entry = deck + 1;
        // The BPM field is rewritten inside the playlist entry before the load, so the deck reads
        // that BPM and links to that entry.
        QStringList f = splitRecord(playlist.PlaylistEntryAt(entry).Detail);
        f[FieldBPM] = bpm;
        setEntryDetail(playlist, entry, joinRecord(f));
        decks->loadRecord(deck, playlist.PlaylistEntryAt(entry).Detail);
        // A load that linked the deck to some other entry would make every later check misleading,
        // so the test stops here.
        ASSERT_EQ(decks->context().linkedEntry(deck), entry);
    }
    // QStringList::value gives an empty string if the record has no BPM field.
    QString storedBpm(int deck) { return splitRecord(playlist.PlaylistEntryAt(deck + 1).Detail).value(FieldBPM); }
    void tap(int deck, qint64 at) {
        // Both the press and the release see the same `now`, so the tap is counted at `at`.
        now = at;
        decks->bpm().imgBPMTap_MouseDown(deck);
        decks->bpm().imgBPMTap_MouseUp(deck);
    }
    // Holds a speed button for `ms`: the repeat timer fires whenever its
    // interval has passed since the last firing, then the release and the click.
    void holdSpeed(int deck, bool up, int ms) {
        decks->pitch().imgSpeed_MouseDown(deck, up);
        // The interval is read again on each pass because it changes after the first firing. With
        // 1000 ms and then 250 ms, a 1600 ms hold fires at 1000, 1250 and 1500, and with the click
        // that makes four steps.
        for (int t = st(deck).tmrSpeed.interval(); t <= ms; t += st(deck).tmrSpeed.interval())
            decks->pitch().tmrSpeed_Timer(deck);
        decks->pitch().imgSpeed_MouseUp(deck);
        // The click that follows the release adds the single step of the press itself.
        up ? decks->pitch().imgSpeedPlus_Click(deck) : decks->pitch().imgSpeedMinus_Click(deck);
    }
    // The bar's width is compared in twips, where eight taps make 780.
    int barTwips(int deck) { return pixelsToTwips(tapBar(deck)->width()); }
    // The bar's background is read as a BGR value, the form in which the control's colour
    // constants are written.
    qint32 barColour(int deck) { return bgrFromColor(tapBar(deck)->palette().color(QPalette::Window)); }

    qint64 now = 0;
};

// --- pitch and tempo --------------------------------------------------------

TEST_F(Tempo, WithoutATrackTheFaderMovesAloneAndNudgesChangeNothing) {
    // The fader reaches 7.5 without a track, but the deck's pitch stays 0. The held "+" button
    // does not move the fader, sends no pitch or tempo, and leaves no repeat timer running.
    fader(0)->setCurrPitch(7.5f);
    decks->pitch().Pitch_PitchChanged(0, 7.5f);
    holdSpeed(0, true, 1600);
    EXPECT_EQ(fader(0)->CurrPitch(), 7.5f);
    EXPECT_EQ(st(0).pitch, 0.0f);
    EXPECT_TRUE(engine.calls.filter(QRegularExpression("^Set(Pitch|Tempo)")).isEmpty());
    EXPECT_FALSE(st(0).tmrSpeed.isActive());
}

TEST_F(Tempo, FaderAndNudgesSendBySpeedMethodAndTheLabelFollows) {
    struct Case {
        SpeedMethod method;
        const char* call;  // the engine member that gets the value, none when empty
    } cases[] = {{SpeedPitch, "SetPitch"}, {SpeedStretch, "SetTempo"}, {SpeedMethod(2), ""}};
    for (const Case& c : cases) {
        // Each case loads under SpeedPitch so that every case starts from the same state; the
        // method under test is set only afterwards.
        gSpeedMethod = SpeedPitch;
        loadWithBpm(0, "120");
        gSpeedMethod = c.method;  // read at every change
        engine.clearCalls();
        decks->pitch().Pitch_PitchChanged(0, 5.5f);
        EXPECT_EQ(st(0).pitch, 5.5f);
        // 120 × 1.055 = 126.6, and the shown BPM is stored as well as written on the label.
        EXPECT_EQ(label(0)->text(), "BPM: 126.6");
        EXPECT_EQ(st(0).shownBpm, 126.6);
        for (int i = 0; i < 3; ++i) decks->pitch().imgSpeedPlus_Click(0);
        EXPECT_FLOAT_EQ(st(0).pitch, 5.8f);
        EXPECT_FLOAT_EQ(fader(0)->CurrPitch(), 5.8f);
        EXPECT_EQ(label(0)->text(), "BPM: 127");  // 120 x 1.058 = 126.96
        const QStringList sent = engine.calls.filter(QRegularExpression("^Set(Pitch|Tempo)\\(0"));
        // An empty call name marks the case where no Set call may appear.
        if (*c.call) {
            EXPECT_EQ(sent, QStringList({QString("%1(0,5.5)").arg(c.call), QString("%1(0,5.6)").arg(c.call),
                                         QString("%1(0,5.7)").arg(c.call), QString("%1(0,5.8)").arg(c.call)}));
        } else {
            EXPECT_TRUE(sent.isEmpty());
        }
        // There are four changes, the fader move and three clicks, and each one reads the length
        // text again.
        EXPECT_EQ(engine.calls.filter("GetDurationText(0)").size(), 4);  // the length display is read again
        // The pitch goes back to 0 so the next case loads a deck that is not pitched.
        fader(0)->setCurrPitch(0);
        decks->pitch().Pitch_PitchChanged(0, 0);
    }
}

// Three steps of 0.1 make 0.3 %, and 120 × 1.003 = 120.36 is shown as 120.4.
TEST_F(Tempo, ThreeClicksAfterALoadGiveATenthOfThreePercentUp) {
    loadWithBpm(0, "120");
    for (int i = 0; i < 3; ++i) decks->pitch().imgSpeedPlus_Click(0);
    // singleText writes the pitch built from three 0.1 steps as 0.3.
    EXPECT_EQ(singleText(st(0).pitch), "0.3");
    EXPECT_FLOAT_EQ(fader(0)->CurrPitch(), 0.3f);
    EXPECT_EQ(label(0)->text(), "BPM: 120.4");
    EXPECT_FLOAT_EQ(engine.player(0).pitch, 0.3f);
}

// Holds of under 1000 ms only get the click's one step. After that the timer adds one step at 1000
// ms and one every 250 ms: 2000 ms gives 1 + 1 + 4 = 6.
TEST_F(Tempo, AHeldButtonRepeatsAfterASecondThenFourTimesASecond) {
    loadWithBpm(0, "120");
    struct Case {
        int heldMs, steps;
    } cases[] = {{200, 1}, {999, 1}, {1000, 2}, {1249, 2}, {1600, 4}, {2000, 6}};
    for (const Case& c : cases) {
        const float before = st(0).pitch;
        holdSpeed(0, true, c.heldMs);
        EXPECT_NEAR(st(0).pitch - before, 0.1 * c.steps, 1e-4) << c.heldMs;
        EXPECT_FALSE(st(0).tmrSpeed.isActive());
        // After each release the timer is stopped and set back to its first, longer interval.
        EXPECT_EQ(st(0).tmrSpeed.interval(), PitchControl::kFirstRepeatMs);
    }
    const float before = st(0).pitch;
    holdSpeed(0, false, 1600);
    EXPECT_NEAR(st(0).pitch - before, -0.4, 1e-4);
}

// From 89.9 three "+" clicks reach 90.2 on the deck, the fader and the player, and 100 × 1.902 is
// shown as 190.2.
TEST_F(Tempo, NudgesCarryPastTheFadersTravel) {
    loadWithBpm(0, "100");
    fader(0)->setCurrPitch(89.9f);
    decks->pitch().Pitch_PitchChanged(0, 89.9f);
    for (int i = 0; i < 3; ++i) decks->pitch().imgSpeedPlus_Click(0);
    EXPECT_NEAR(st(0).pitch, 90.2, 1e-4);
    EXPECT_NEAR(fader(0)->CurrPitch(), 90.2, 1e-4);
    EXPECT_NEAR(engine.player(0).pitch, 90.2, 1e-4);
    EXPECT_EQ(label(0)->text(), "BPM: 190.2");
}

TEST_F(Tempo, AMoveOverThePitchKnobPutsTheTransportButtonsPicturesBack) {
    ImageButton* stop = button("imgStopButt", 1);
    stop->showPicture(QStringLiteral("imgButtImg"), 4);  // left in its hover picture
    HFader* f = fader(0);
    // The transport reset works on one call in four.
    for (int i = 0; i < 4; ++i) hover(f, f->knobRect().center());
    // The fourth hover over the knob puts the stop button's picture back to 3.
    EXPECT_EQ(stop->pictureIndex(), 3);
}

// --- the BPM label ------------------------------------------------------------

TEST_F(Tempo, TheLabelShowsTheStoredBpmScaledByThePitch) {
    struct Case {
        const char* stored;
        float pitch;
        const char* caption;
    } cases[] = {{"128", 5, "BPM: 134.4"}, {"80", -12.5f, "BPM: 70"}, {"0", 5, "BPM: 0"}, {"127.25", 0, "BPM: 127.2"}};
    for (const Case& c : cases) {
        loadWithBpm(0, c.stored);
        EXPECT_EQ(label(0)->text(), QString("BPM: ") + c.stored);  // as stored after a load
        decks->pitch().Pitch_PitchChanged(0, c.pitch);
        EXPECT_EQ(label(0)->text(), c.caption) << c.stored;
    }
    // A stored BPM that is no number leaves the label as it was, with a record.
    loadWithBpm(0, "fast");
    decks->pitch().Pitch_PitchChanged(0, 3);
    EXPECT_EQ(label(0)->text(), "BPM: fast");
    EXPECT_TRUE(errorLog().contains("SetBPMDisplay"));
}

// --- detected BPM -----------------------------------------------------------------

TEST_F(Tempo, ADetectedBpmFillsATrackWithoutOneOnce) {
    struct Case {
        const char* stored;
        int player;
        float bpm;
        bool kept;
    } cases[] = {{"0", 0, 125.34f, true}, {"", 1, 125.34f, true},  {" 0 ", 0, 98.0f, true}, {"128", 0, 125.3f, false},
                 {"0", 2, 125.3f, false}, {"0", 3, 125.3f, false}, {"0", 0, 0.0f, false}};
    for (const Case& c : cases) {
        // Only player 1 maps to deck B, so reports from players 2 and 3 are checked against deck
        // A's line.
        const int deck = c.player == 1 ? 1 : 0;
        loadWithBpm(deck, c.stored);
        // Saves made during the load are dropped, so only the save the report causes is counted.
        saves.clear();
        engine.emitBPMAvailable(c.player, c.bpm);
        if (c.kept) {
            const QString text = bpmText(c.bpm);
            EXPECT_EQ(storedBpm(deck), text);
            EXPECT_EQ(label(deck)->text(), "BPM: " + text);
            ASSERT_EQ(saves.size(), 1);
            // The save names the entry number, the entry's track id and the updated line, with the
            // parts joined by '|'.
            EXPECT_EQ(saves[0], QString("%1|TRKID%1|%2").arg(deck + 1).arg(playlist.PlaylistEntryAt(deck + 1).Detail));
            // A second report for the same load changes nothing.
            engine.emitBPMAvailable(c.player, 140.0f);
            EXPECT_EQ(storedBpm(deck), text);
            EXPECT_EQ(saves.size(), 1);
        } else {
            EXPECT_EQ(storedBpm(deck), c.stored) << c.stored << " player " << c.player;
            EXPECT_TRUE(saves.isEmpty());
        }
    }
}

TEST_F(Tempo, ADetectedBpmNeverLandsOnAnotherTracksLine) {
    // The deck's entry now names another track (its line was replaced under the
    // deck): the tempo is the deck's own track's, saved under its id alone.
    loadWithBpm(0, "0");
    // Entry 1 now holds TRKID9, so deck A's entry no longer names deck A's track.
    playlist.SetPlaylistEntry(1, {"TRKID9", TrackRecord().id("TRKID9").filePath(home.file("o.mp3")).bpm("0").line(), false});
    engine.emitBPMAvailable(0, 126.0f);
    EXPECT_EQ(storedBpm(0), "0");
    ASSERT_EQ(saves.size(), 1);
    // The save goes to entry 0 under deck A's own id TRKID1, so the replaced line is left alone.
    EXPECT_TRUE(saves[0].startsWith("0|TRKID1|"));
    EXPECT_EQ(splitRecord(saves[0].section('|', 2)).value(FieldBPM), "126");
    saves.clear();
    // A load that failed leaves the deck without a track: a late report is dropped.
    playlist.SetPlaylistEntry(1, {"TRKID1", lineA, false});
    loadWithBpm(0, "0");
    // b.mp3 fails to open, so the load of deck B's line onto deck A fails and leaves deck A
    // without a track.
    engine.failingPaths << home.file("b.mp3");
    decks->loadRecord(0, lineB);
    engine.emitBPMAvailable(0, 126.0f);
    EXPECT_EQ(storedBpm(0), "0");
    EXPECT_EQ(storedBpm(1), "120");
    EXPECT_TRUE(saves.isEmpty());
}

// The stored value is the detected 120 unscaled, and the label shows 120 × 1.08 = 129.6.
TEST_F(Tempo, ADetectedBpmOnAPitchedDeckIsShownAtTheDecksSpeed) {
    loadWithBpm(0, "0");
    decks->pitch().Pitch_PitchChanged(0, 8.0f);
    engine.emitBPMAvailable(0, 120.0f);
    EXPECT_EQ(storedBpm(0), "120");
    EXPECT_EQ(label(0)->text(), "BPM: 129.6");
    EXPECT_EQ(st(0).shownBpm, 129.6);
}

// --- tap tempo ----------------------------------------------------------------------

TEST_F(Tempo, EightTapsHalfASecondApartShowAndStore120AtPitchZero) {
    loadWithBpm(0, "0");
    for (int i = 0; i < 7; ++i) {
        // Seven taps 500 ms apart only count: the label is in the counting colour, the short
        // timeout is set and the bar keeps its colour.
        tap(0, 10000 + 500 * i);
        EXPECT_EQ(label(0)->foreColor(), BpmControl::kCountingColour);
        EXPECT_EQ(st(0).tmrBPMTimeOut.interval(), BpmControl::kCountingTimeoutMs);
        EXPECT_EQ(barColour(0), BpmControl::kBarColour);
    }
    EXPECT_TRUE(saves.isEmpty());
    // The eighth tap comes 3500 ms after the first, so seven beats of 500 ms give 120 BPM.
    now = 13500;
    decks->bpm().imgBPMTap_MouseDown(0);
    EXPECT_EQ(button("imgBPMTap", 0)->pictureIndex(), 1);  // pressed until the release
    decks->bpm().imgBPMTap_MouseUp(0);
    EXPECT_EQ(button("imgBPMTap", 0)->pictureIndex(), 0);
    EXPECT_EQ(label(0)->text(), "BPM: 120");
    EXPECT_EQ(label(0)->foreColor(), BpmControl::kTappedColour);
    EXPECT_EQ(st(0).tmrBPMTimeOut.interval(), BpmControl::kComputedTimeoutMs);
    // At the eighth tap the bar is 780 twips wide and turns the full colour, and at pitch 0 the
    // tempo is stored and saved once.
    EXPECT_EQ(barTwips(0), 780);
    EXPECT_EQ(barColour(0), BpmControl::kBarFullColour);
    EXPECT_EQ(storedBpm(0), "120");
    ASSERT_EQ(saves.size(), 1);
    // A ninth tap repeats the value, saves it again and grows the bar past the button.
    tap(0, 13800);
    EXPECT_EQ(label(0)->text(), "BPM: 120");
    EXPECT_EQ(saves.size(), 2);
    // The bar grows in proportion to the count: nine taps give about 877.5 twips, give or take 15.
    EXPECT_NEAR(barTwips(0), 780 * 9 / 8.0, 15);
    // The run ends: the label keeps its value in the lit colour, the bar goes.
    decks->bpm().tmrBPMTimeOut_Timer(0);
    EXPECT_EQ(label(0)->foreColor(), kLitColour);
    EXPECT_EQ(label(0)->text(), "BPM: 120");
    EXPECT_FALSE(tapBar(0)->isVisible());
    EXPECT_EQ(tapBar(0)->width(), 0);
}

// At +0.1 % the tapped value is shown but not written back, because the stored BPM is the track's
// speed at pitch 0.
TEST_F(Tempo, ATappedBpmAtAnotherPitchIsShownButNotStored) {
    loadWithBpm(0, "128");
    fader(0)->setCurrPitch(0.1f);
    decks->pitch().Pitch_PitchChanged(0, 0.1f);
    for (int i = 0; i < 8; ++i) tap(0, 500 * i);
    EXPECT_EQ(label(0)->text(), "BPM: 120");
    EXPECT_EQ(label(0)->foreColor(), BpmControl::kTappedColour);
    EXPECT_EQ(storedBpm(0), "128");
    EXPECT_TRUE(saves.isEmpty());
}

TEST_F(Tempo, APauseEndsTheRunAndEachDeckRunsItsOwn) {
    loadWithBpm(0, "0");
    loadWithBpm(1, "0");
    for (int i = 0; i < 3; ++i) tap(0, 500 * i);
    tap(1, 1200);  // the other deck starts a run of its own
    EXPECT_EQ(st(0).taps.count(), 3);
    EXPECT_EQ(st(1).taps.count(), 1);
    EXPECT_TRUE(st(0).tmrBPMTimeOut.isActive());
    // This timeout belongs to deck A alone, so deck B's one-tap run and its counting colour stay.
    decks->bpm().tmrBPMTimeOut_Timer(0);  // 2 s without a tap on deck A
    EXPECT_EQ(st(0).taps.count(), 0);
    EXPECT_EQ(label(0)->foreColor(), kLitColour);
    EXPECT_FALSE(tapBar(0)->isVisible());
    EXPECT_EQ(st(1).taps.count(), 1);
    EXPECT_EQ(label(1)->foreColor(), BpmControl::kCountingColour);
    tap(0, 5000);
    EXPECT_EQ(st(0).taps.count(), 1);  // a new run
    // The console's activation drops both runs and hides both bars.
    decks->ResetTapTempo();
    EXPECT_EQ(st(0).taps.count() + st(1).taps.count(), 0);
    EXPECT_FALSE(tapBar(0)->isVisible());
    EXPECT_FALSE(tapBar(1)->isVisible());
}

TEST_F(Tempo, ADoubleClickOnTheTapButtonCountsTwice) {
    loadWithBpm(0, "0");
    // The second click of a double click is counted as a tap of its own.
    doubleClick(button("imgBPMTap", 0));
    EXPECT_EQ(st(0).taps.count(), 2);
}

TEST_F(Tempo, TapsWithoutATrackOrWithTooFewBeatsDoNothing) {
    // The button as the console wires it (installDecks puts the hover pictures on): no pressed picture without a track.
    press(button("imgBPMTap", 0));
    EXPECT_EQ(button("imgBPMTap", 0)->pictureIndex(), 0);
    release(button("imgBPMTap", 0));
    EXPECT_EQ(st(0).taps.count(), 0);
    EXPECT_FALSE(tapBar(0)->isVisible());

    loadWithBpm(0, "0");
    press(button("imgBPMTap", 0));
    EXPECT_EQ(button("imgBPMTap", 0)->pictureIndex(), 1) << "a counted tap shows the pressed picture";
    release(button("imgBPMTap", 0));
    EXPECT_EQ(button("imgBPMTap", 0)->pictureIndex(), 0);
    // The run from the single counted tap is ended so that each beats setting starts with no taps.
    decks->bpm().tmrBPMTimeOut_Timer(0);
    // A beat count of 0 or 1 cannot give an interval, so taps are not counted, the label stays at
    // 0, nothing is saved and the log says at least 2 beats are needed.
    for (int beats : {0, 1}) {
        gGlobalParams.BPMBeats = quint8(beats);
        tap(0, 100);
        tap(0, 600);
        EXPECT_EQ(st(0).taps.count(), 0);
        EXPECT_EQ(label(0)->text(), "BPM: 0");
        EXPECT_TRUE(saves.isEmpty());
    }
    EXPECT_TRUE(errorLog().contains("at least 2 beats"));
}

// --- BPM sync -----------------------------------------------------------------------

TEST_F(Tempo, AEqualsBMatchesTheExactPercentageWithEitherMethod) {
    for (SpeedMethod method : {SpeedPitch, SpeedStretch}) {
        gSpeedMethod = method;
        loadWithBpm(0, "120");
        loadWithBpm(1, "126");
        engine.clearCalls();
        decks->sync().imgBPMEquals_Click(0);
        // 126 / 120 = 1.05, so A follows B at exactly +5 % under either method.
        const float percent = 5.0f;
        EXPECT_EQ(label(0)->text(), "BPM: 126");
        EXPECT_EQ(st(0).shownBpm, 126.0);
        EXPECT_FLOAT_EQ(fader(0)->CurrPitch(), percent);
        EXPECT_FLOAT_EQ(st(0).pitch, percent);  // the next fine step starts here
        EXPECT_FLOAT_EQ(method == SpeedPitch ? engine.player(0).pitch : engine.player(0).tempo, percent);
        // The length is read once per sync.
        EXPECT_EQ(engine.calls.filter("GetDuration(0)").size(), 1);
        EXPECT_EQ(st(1).pitch, 0.0f);
        // A fine step after the sync goes from 5.0 to 5.1: 120 × 1.051 = 126.12 is shown as 126.1.
        decks->pitch().imgSpeedPlus_Click(0);
        EXPECT_NEAR(st(0).pitch, 5.1, 1e-4);
        EXPECT_EQ(label(0)->text(), "BPM: 126.1");
    }
}

// The percentage comes from the follower's stored BPM, not from its shown one. So the +1 % nudge
// is ignored, and a second press sends the same value.
TEST_F(Tempo, SyncFromAPitchedDeckPlaysTheOtherDecksBpmOnEveryPress) {
    // Deck A at 90 BPM and deck B at 127.3; the follower is first nudged to +1 %.
    const double stored[2] = {90, 127.3};
    for (SpeedMethod method : {SpeedPitch, SpeedStretch}) {
        for (int follower : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "method " << int(method) << ", follower " << follower);
            gSpeedMethod = method;
            loadWithBpm(0, "90");
            loadWithBpm(1, "127.3");
            for (int i = 0; i < 10; ++i) decks->pitch().imgSpeedPlus_Click(follower);
            ASSERT_NEAR(st(follower).pitch, 1.0, 1e-4);
            const int leader = 1 - follower;
            for (int press = 1; press <= 2; ++press) {
                decks->sync().imgBPMEquals_Click(follower);
                const auto& player = engine.player(follower);
                const float sent = method == SpeedPitch ? player.pitch : player.tempo;
                // What the follower really plays: its own BPM at the percentage sent.
                EXPECT_NEAR(stored[follower] * (1 + sent / 100.0), stored[leader], 1e-4) << "press " << press;
                EXPECT_EQ(fader(follower)->CurrPitch(), sent);
                EXPECT_EQ(st(follower).pitch, sent);
                EXPECT_EQ(label(follower)->text(), label(leader)->text()) << "press " << press;
            }
            EXPECT_EQ(st(leader).pitch, 0.0f);
        }
    }
}

TEST_F(Tempo, BEqualsARoundsItsLabelToATenth) {
    loadWithBpm(0, "128.3");
    loadWithBpm(1, "120");
    // 128.3 / 120 - 1 = 0.0691666, sent as 6.9166665 %, and the label shows 128.3 to a tenth.
    decks->sync().imgBPMEquals_Click(1);
    EXPECT_EQ(label(1)->text(), "BPM: 128.3");
    EXPECT_FLOAT_EQ(engine.player(1).pitch, 6.9166665f);
    EXPECT_EQ(engine.player(0).pitch, 0.0f);
}

TEST_F(Tempo, SyncRefusesABlankZeroOrUnreadableBpm) {
    // Before anything is loaded both labels are blank.
    decks->sync().imgBPMEquals_Click(0);
    EXPECT_TRUE(commands().isEmpty());
    for (const char* other : {"0", "", "n/a"}) {
        loadWithBpm(0, "120");
        loadWithBpm(1, other);
        engine.clearCalls();
        // Both directions are pressed, so the bad BPM is refused both as leader and as follower.
        for (int index : {0, 1}) decks->sync().imgBPMEquals_Click(index);
        EXPECT_EQ(label(0)->text(), "BPM: 120") << other;
        EXPECT_EQ(fader(0)->CurrPitch(), 0.0f);
        EXPECT_EQ(fader(1)->CurrPitch(), 0.0f);
        EXPECT_TRUE(commands().isEmpty()) << other;
    }
}

// --- pitch-reset glide -----------------------------------------------------------

class Glide : public Tempo {
protected:
    // Loads the deck with `bpm`, puts it at `pitch`, arms the button and marks
    // the stretch on the meter.
    void prepare(int deck, const char* bpm, float pitch, float start, float end) {
        engine.player(deck).status = PlayerStatus::Stopped;  // a stopped deck takes a new track
        loadWithBpm(deck, bpm);
        fader(deck)->setCurrPitch(pitch);
        decks->pitch().Pitch_PitchChanged(deck, pitch);
        // The deck is set to playing after the load so that the glide's ticks see a deck that
        // plays.
        engine.player(deck).status = PlayerStatus::Playing;
        decks->pitchReset().imgDefBPM_Click(deck);
        // The press at `start` and the release at `end` on the progress meter mark the glide's
        // stretch.
        decks->clock().ProgMeter_MouseDown(deck, start);
        decks->clock().ProgMeter_MouseUp(deck, end, 0, start);
    }
    // Ticks the deck's glide with playback moving 100 ms a tick from `from`;
    // answers the position of the tick that finished it (-1 none).
    qint32 glideFrom(int deck, qint32 from, std::vector<float>* knob = nullptr) {
        // Playback moves 100 ms before each tick, up to 400000 ms. Where the timer is found
        // stopped, that tick's position is returned.
        for (qint32 pos = from; pos < 400000; pos += 100) {
            engine.player(deck).position = pos;
            decks->pitchReset().tmrDefBPM_Timer(deck);
            if (knob) knob->push_back(fader(deck)->CurrPitch());
            if (!st(deck).tmrDefBPM.isActive()) return pos;
        }
        return -1;
    }
    ImageButton* resetButton(int deck) { return button("imgDefBPM", deck); }
};

// Arming shows picture 1 and starts a 5000 ms disarm timer. When the timer fires the button is
// disarmed, and the pitch of 3 is kept.
TEST_F(Glide, ArmsAndDisarmsAfterFiveSecondsWithThePitchKept) {
    loadWithBpm(0, "120");
    fader(0)->setCurrPitch(3);
    decks->pitch().Pitch_PitchChanged(0, 3);
    decks->pitchReset().imgDefBPM_Click(0);
    EXPECT_TRUE(decks->context().decks[0].defBPMArmed);
    EXPECT_EQ(resetButton(0)->pictureIndex(), 1);
    EXPECT_TRUE(st(0).tmrResetDefBPM.isActive());
    EXPECT_EQ(st(0).tmrResetDefBPM.interval(), 5000);
    decks->pitchReset().tmrResetDefBPM_Timer(0);
    EXPECT_FALSE(decks->context().decks[0].defBPMArmed);
    EXPECT_EQ(resetButton(0)->pictureIndex(), 0);
    EXPECT_FALSE(st(0).tmrResetDefBPM.isActive());
    EXPECT_EQ(fader(0)->CurrPitch(), 3.0f);
    EXPECT_EQ(st(0).pitch, 3.0f);
}

// 10000 ms at 100 ms a tick makes 100 steps of 0.05 from 5 %. From 59000, knob[10] is the 60000
// tick and knob[11] is the 60100 tick.
TEST_F(Glide, FastAndSlowTracksBothReachZeroAtTheMarkedEnd) {
    for (const char* bpm : {"128", "80"}) {
        prepare(0, bpm, 5.0f, 60000, 70000);
        std::vector<float> knob;
        // Nothing moves before the start point.
        engine.clearCalls();
        EXPECT_EQ(glideFrom(0, 59000, &knob), 69900) << bpm;
        EXPECT_EQ(knob[9], 5.0f);                // 59900: still waiting
        EXPECT_FLOAT_EQ(knob[11], 4.9f);         // 60100: the second step, 4.9
        EXPECT_FLOAT_EQ(knob[knob.size() - 2], 0.1f);
        EXPECT_EQ(fader(0)->CurrPitch(), 0.0f);
        EXPECT_EQ(engine.player(0).pitch, 0.0f);
        EXPECT_EQ(st(0).pitch, 0.0f);
        // Once the glide ends, pitch 0 shows the stored BPM, the button is disarmed and the mark
        // is light grey again.
        EXPECT_EQ(label(0)->text(), QString("BPM: ") + bpm);
        EXPECT_FALSE(decks->context().decks[0].defBPMArmed);
        EXPECT_EQ(resetButton(0)->pictureIndex(), 0);
        EXPECT_EQ(fader(0)->markColor(), QColor(211, 211, 211));
        // The player got each tenth once, never a value twice in a row.
        QStringList sent = engine.calls.filter("SetPitch(0,");
        // The knob takes 100 steps of 0.05, but the player gets a call only when the tenth
        // changes, so there are 50 values from 4.9 down to 0.
        EXPECT_EQ(sent.size(), 50) << bpm;
        EXPECT_EQ(sent.removeDuplicates(), 0);
    }
}

TEST_F(Glide, ANegativePitchRisesToZero) {
    // 2000 ms at 100 ms a tick makes 20 steps of 0.2 from -4 %, so the first value is -3.8.
    prepare(0, "120", -4.0f, 1000, 3000);
    std::vector<float> knob;
    EXPECT_EQ(glideFrom(0, 1000, &knob), 2900);
    EXPECT_FLOAT_EQ(knob.front(), -3.8f);
    EXPECT_EQ(fader(0)->CurrPitch(), 0.0f);
}

TEST_F(Glide, ASecondClickCancelsAtOnceAndShortOrBackwardStretchesFinishAtOnce) {
    prepare(0, "120", 5.0f, 60000, 70000);
    glideFrom(0, 60000, nullptr);  // runs to the end; start again, then cancel midway
    prepare(0, "120", 5.0f, 60000, 70000);
    // Twenty ticks of the 100-tick glide take 5 % down to 5 × 0.8 = 4. The mark is red while the
    // glide runs.
    for (qint32 pos = 60000; pos < 62000; pos += 100) {
        engine.player(0).position = pos;
        decks->pitchReset().tmrDefBPM_Timer(0);
    }
    EXPECT_FLOAT_EQ(fader(0)->CurrPitch(), 4.0f);
    EXPECT_EQ(fader(0)->markColor(), QColor(Qt::red));
    // A second click stops the glide at once, sets pitch 0 and clears the glide's state.
    decks->pitchReset().imgDefBPM_Click(0);
    EXPECT_FALSE(st(0).tmrDefBPM.isActive());
    EXPECT_EQ(fader(0)->CurrPitch(), 0.0f);
    EXPECT_EQ(engine.player(0).pitch, 0.0f);
    EXPECT_FALSE(st(0).glide.begun());

    struct Case {
        float start, end;
    } cases[] = {{60000, 60050}, {70000, 60000}};
    for (const Case& c : cases) {
        prepare(0, "120", 5.0f, c.start, c.end);
        engine.player(0).position = 50000;
        decks->pitchReset().tmrDefBPM_Timer(0);
        EXPECT_FALSE(st(0).tmrDefBPM.isActive());
        EXPECT_EQ(fader(0)->CurrPitch(), 0.0f);
        EXPECT_EQ(engine.player(0).pitch, 0.0f);
    }
}

TEST_F(Glide, BothDecksGlideAtOnceEachFromItsOwnPitch) {
    prepare(0, "128", 5.0f, 10000, 12000);
    prepare(1, "80", -8.0f, 20000, 24000);
    // Each deck is ticked on its own timer, ten times.
    for (int tick = 0; tick < 10; ++tick) {
        engine.player(0).position = 10000 + 100 * tick;
        engine.player(1).position = 20000 + 100 * tick;
        decks->pitchReset().tmrDefBPM_Timer(0);
        decks->pitchReset().tmrDefBPM_Timer(1);
    }
    // Deck A's 2000 ms glide is 20 ticks, so after ten it is at 5 × 0.5 = 2.5. Deck B's 4000 ms
    // glide is 40 ticks, so it is at -8 × 0.75 = -6.
    EXPECT_FLOAT_EQ(fader(0)->CurrPitch(), 2.5f);  // half of 20 ticks
    EXPECT_FLOAT_EQ(fader(1)->CurrPitch(), -6.0f);  // a quarter of 40 ticks
}

TEST_F(Glide, AStoppedDeckEndsTheGlide) {
    prepare(0, "120", 5.0f, 60000, 70000);
    engine.player(0).position = 65000;
    decks->pitchReset().tmrDefBPM_Timer(0);
    EXPECT_TRUE(st(0).tmrDefBPM.isActive());
    // A position of 0 partway through is read as a stopped or rewound deck, and the glide jumps to
    // pitch 0.
    engine.player(0).position = 0;
    decks->pitchReset().tmrDefBPM_Timer(0);
    EXPECT_FALSE(st(0).tmrDefBPM.isActive());
    EXPECT_EQ(fader(0)->CurrPitch(), 0.0f);
}

}  // namespace

// The pitch knob's track spans what the engine plays: a quick drag to either end
// plays that end's pitch, and a press on the knob where the "+" button left it at
// the top, pushed against the end, changes nothing.
TEST_F(Tempo, ThePitchKnobsEndsAreThePitchesTheEnginePlays) {
    loadWithBpm(0, QStringLiteral("120"));
    window->show();
    HFader* f = fader(0);
    // The fader's range is the engine's speed range, so a drag to either end plays that end's
    // pitch.
    EXPECT_EQ(f->lowestValue(), kMinSpeedPercent);
    EXPECT_EQ(f->highestValue(), kMaxSpeedPercent);
    const struct {
        bool up;
        float pitch;
        const char* caption;
    } ends[] = {{true, 100.0f, "BPM: 240"}, {false, -90.0f, "BPM: 12"}};
    for (const auto& end : ends) {
        SCOPED_TRACE(end.caption);
        const QPoint grab = f->knobRect().center().toPoint();
        // The drag ends 300 pixels outside the fader, so the knob is pushed hard against that end.
        const QPoint beyond(end.up ? f->width() + 300 : -300, grab.y());
        QTest::mousePress(f, Qt::LeftButton, Qt::NoModifier, grab);
        QTest::mouseMove(f, beyond);
        QTest::mouseRelease(f, Qt::LeftButton, Qt::NoModifier, beyond);
        EXPECT_EQ(engine.player(0).pitch, end.pitch);
        EXPECT_EQ(st(0).pitch, end.pitch);
        EXPECT_EQ(label(0)->text(), end.caption);
    }

    // A 600 s hold steps far past the top, so the pitch comes to rest at the highest value, 100.
    holdSpeed(0, true, 600000);
    ASSERT_EQ(st(0).pitch, 100.0f);
    ASSERT_DOUBLE_EQ(f->knobLeft(), 85.0);
    engine.clearCalls();
    const QPoint top = f->knobRect().center().toPoint();
    QTest::mousePress(f, Qt::LeftButton, Qt::NoModifier, top);
    // A 3-pixel drag on the knob while it sits against the top end sends no SetPitch and leaves
    // the pitch and label as they were.
    QTest::mouseMove(f, top + QPoint(3, 0));
    QTest::mouseRelease(f, Qt::LeftButton, Qt::NoModifier, top + QPoint(3, 0));
    EXPECT_EQ(engine.calls.filter(QStringLiteral("SetPitch")), QStringList());
    EXPECT_EQ(st(0).pitch, 100.0f);
    EXPECT_EQ(label(0)->text(), "BPM: 240");
}
