// Loading a playlist row onto a deck, on the recording engine.
#include <QTest>

#include "common/ConsoleControls.h"
#include "DecksFixture.h"
#include "controls/HFader.h"
#include "controls/VEQFader.h"
#include "controls/VFader.h"
#include "decks/DeckDisplay.h"
#include "decks/DeckLoader.h"

using namespace velmora;
using namespace velmora::test;

namespace {

class Loader : public DecksFixture {};

TEST_F(Loader, LoadsTheRowWithTheCallsInOrder) {
    // The pitch fader starts off zero so the check further down can show that a load puts it back
    // to 0.
    test::pitchFader(*window, 0)->setCurrPitch(12.5f);
    // The fixture's row table is keyed "deck/row", so LoadMP3(0, 3) reads lineB from the "0/3"
    // entry.
    rows.insert("0/3", lineB);
    decks->LoadMP3(0, 3);

    // The status query comes first and the speed, pitch and tempo are zeroed before the file.
    // Pitch is sent again after it. Then all ten bands are set up, band b centred at 100*b (100 up
    // to 1000), and every gain is zeroed.
    QStringList expected = {"GetPlayerStatus(0)", "ResetSpeed(0,0)", "SetPitch(0,0)", "SetTempo(0,0)",
                            "LoadSound(0," + home.file("b.mp3") + ")", "SetPitch(0,0)"};
    for (int b = 1; b <= 10; ++b) expected << QStringLiteral("SetupEQBand(0,%1,%2,6,-1)").arg(b).arg(100 * b);
    for (int b = 1; b <= 10; ++b) expected << QStringLiteral("SetEQGain(0,%1,0)").arg(b);
    EXPECT_EQ(engine.calls, expected);
    // The quantity is set up before both playlist views are redrawn.
    EXPECT_EQ(hookCalls, QStringList({"EstablishPLQTY", "ApplyPL1Results", "ApplyPL2Results"}));

    DeckDisplay& show = decks->display(0);
    EXPECT_EQ(show.lblCurrSongName()->text(), "Bravo");
    EXPECT_EQ(show.lblCurrArtistName()->toolTip(), "Artist B");
    EXPECT_EQ(show.lblBPM()->text(), "BPM: 120");
    EXPECT_EQ(show.lblCurrTrkRating()->text(), "Rat: 4");
    EXPECT_EQ(show.lblCurrTrkRating()->toolTip(), "Rating: 4");
    // "Cat: " and the category, cut to ten characters; the tool tip keeps it whole.
    EXPECT_EQ(show.lblCurrTrkCat()->text(), "Cat: Progr");
    EXPECT_EQ(show.lblCurrTrkCat()->toolTip(), "Category: Progressive");
    // The fader set to 12.5 above reads 0 again, matching the deck's stored pitch.
    EXPECT_EQ(test::pitchFader(*window, 0)->CurrPitch(), 0.0f);

    const DeckState& st = decks->context().decks[0];
    EXPECT_EQ(st.loadedRecord, lineB);
    EXPECT_EQ(st.shownBpm, 120.0);
    EXPECT_EQ(st.pitch, 0.0f);
    // No cue point is chosen yet; the first step through the cues gives index 0.
    EXPECT_EQ(st.cueIndex, -1);
    // The glide target is the volume stored in lineB's record.
    EXPECT_EQ(st.volumeTarget, std::optional<qint16>(75));
    // Entry 2 holds lineB, so the deck links to it and flags it played; entry 1 keeps its flag.
    EXPECT_EQ(decks->context().linkedEntry(0), 2);
    EXPECT_TRUE(playlist.PlaylistEntryAt(2).Played);
    EXPECT_FALSE(playlist.PlaylistEntryAt(1).Played);
}

// With the stretch speed method the tempo goes out right after LoadSound, not only in the resets
// before it.
TEST_F(Loader, StretchSendsTheSpeedAsTempoAfterTheFile) {
    gSpeedMethod = SpeedStretch;
    decks->loadRecord(1, lineA);
    const QStringList c = engine.calls;
    const int load = int(c.indexOf("LoadSound(1," + home.file("a.mp3") + ")"));
    ASSERT_GE(load, 0);
    EXPECT_EQ(c.at(load + 1), "SetTempo(1,0)");
}

// A deck that is playing or paused refuses the load after its status query. Entry 2's flag and the
// pitch are reset each round, so the checks show the refused load changed neither.
TEST_F(Loader, PlayingOrPausedDeckIsNeverReloaded) {
    decks->loadRecord(0, lineA);
    for (PlayerStatus status : {PlayerStatus::Playing, PlayerStatus::Paused}) {
        engine.player(0).status = status;
        engine.clearCalls();
        hookCalls.clear();
        setEntryPlayed(playlist, 2, false);
        test::pitchFader(*window, 0)->setCurrPitch(5.0f);
        decks->loadRecord(0, lineB);
        EXPECT_EQ(engine.calls, QStringList({"GetPlayerStatus(0)"}));
        EXPECT_TRUE(hookCalls.isEmpty());
        EXPECT_EQ(decks->display(0).lblCurrSongName()->text(), "Alpha");
        EXPECT_FALSE(playlist.PlaylistEntryAt(2).Played);
        EXPECT_EQ(test::pitchFader(*window, 0)->CurrPitch(), 5.0f);
    }
}

// Stored volumes from 1 to 100 are kept, rounded half to even (40.5 gives 40, 41.5 gives 42), with
// spaces trimmed. Anything above 100, 1e9 included, gives 100. Zero, negatives, blanks, words, inf
// and nan give 75.
TEST_F(Loader, LoadVolumeOfTheStoredField) {
    const std::pair<const char*, int> cases[] = {{"40", 40},  {"0", 75},     {"-5", 75},   {"", 75},  {"loud", 75},
                                                 {"100", 100}, {"250", 100}, {"1e9", 100}, {"inf", 75}, {"nan", 75},
                                                 {"40.5", 40}, {"41.5", 42}, {" 60 ", 60}};
    for (const auto& [text, volume] : cases) EXPECT_EQ(loadVolume(QString::fromLatin1(text)), volume) << text;
}

// A stored 250 is cut to the fader's top of 100, and the glide runs on its own timer until it
// stops.
TEST_F(Loader, VolumeAboveTheFaderGlidesToTheTopAndEnds) {
    decks->loadRecord(0, deckTrackLine("TRKID9", "Loud", "X", "Pop", "1", home.file("l.mp3"), "250"));
    ASSERT_TRUE(test::waitUntil([&] { return !decks->context().decks[0].tmrVolAdjust.isActive(); }));
    EXPECT_EQ(test::channelFader(*window, 0)->CurrVolume(), 100);
    // The player gets the volume once, when the glide ends: 50 % of 100.
    EXPECT_EQ(engine.calls.filter("SetVolume(0,").size(), 1);
    // 50 is the centred cross-fader knob times the channel's 100: 50*100/100.
    EXPECT_TRUE(engine.hasCall("SetVolume(0,50)"));
}

// The appended entry 3 repeats entry 1's track, and both get the played flag.
TEST_F(Loader, DuplicateEntriesAreBothPlayedAndTheLaterIsKept) {
    playlist.AppendPlaylistEntry({"TRKID1", lineA, false});
    decks->loadRecord(0, lineA);
    EXPECT_TRUE(playlist.PlaylistEntryAt(1).Played);
    EXPECT_TRUE(playlist.PlaylistEntryAt(3).Played);
    EXPECT_EQ(decks->context().linkedEntry(0), 3);
}

// An id that no entry carries still loads and shows the track, but the deck links to no entry.
TEST_F(Loader, RecordWithoutAnEntryClearsTheLoadedIndex) {
    decks->loadRecord(0, lineA);
    ASSERT_EQ(decks->context().linkedEntry(0), 1);
    decks->loadRecord(0, deckTrackLine("TRKID77", "Stray", "X", "Pop", "1", home.file("s.mp3")));
    EXPECT_EQ(decks->context().decks[0].loadedEntry, std::nullopt);
    EXPECT_EQ(decks->display(0).lblCurrSongName()->text(), "Stray");
}

// The engine is made to fail on b.mp3 only. The log must name the path and LoadMP3, and the deck
// must end empty: labels blank, no record, no entry, no hooks, entry 2 unplayed, stop picture 0
// and a dim separator.
TEST_F(Loader, FailedLoadShowsNoTrackAndStaysLoadable) {
    decks->loadRecord(0, lineA);
    engine.failingPaths.insert(home.file("b.mp3"));
    hookCalls.clear();
    decks->loadRecord(0, lineB);

    EXPECT_TRUE(errorLog().contains(home.file("b.mp3"))) << errorLog().toStdString();
    EXPECT_TRUE(errorLog().contains("LoadMP3"));
    DeckDisplay& show = decks->display(0);
    EXPECT_EQ(show.lblCurrSongName()->text(), "");
    EXPECT_EQ(show.lblCurrTrkCat()->text(), "");
    EXPECT_EQ(decks->context().decks[0].loadedEntry, std::nullopt);
    EXPECT_EQ(decks->context().decks[0].loadedRecord, "");
    EXPECT_FALSE(playlist.PlaylistEntryAt(2).Played);
    EXPECT_TRUE(hookCalls.isEmpty());
    EXPECT_EQ(show.imgStop()->pictureIndex(), 0);
    EXPECT_EQ(show.picSMTP()->separatorColour(), kDimColour);

    // The deck takes the next track as usual.
    engine.failingPaths.clear();
    // Once the failure is lifted, the same record loads and links as usual.
    decks->loadRecord(0, lineB);
    EXPECT_EQ(decks->context().linkedEntry(0), 2);
    EXPECT_TRUE(playlist.PlaylistEntryAt(2).Played);
}

// With autoEvents the engine queues its reports. The SoundLoaded report for a.mp3 is delivered
// only after b.mp3 failed, and must not light the empty deck or log a SetDuration error.
TEST_F(Loader, LoadedReportOfAReplacedTrackLeavesTheFailedDeckEmpty) {
    // The first load's report is still queued when the second load fails.
    engine.autoEvents = true;
    engine.failingPaths.insert(home.file("b.mp3"));
    decks->loadRecord(0, lineA);
    decks->loadRecord(0, lineB);
    engine.deliverQueuedEvents();
    DeckDisplay& show = decks->display(0);
    EXPECT_EQ(show.imgStop()->pictureIndex(), 0);
    EXPECT_EQ(show.picSMTP()->separatorColour(), kDimColour);
    EXPECT_EQ(show.lblBPM()->foreColor(), kDimColour);
    EXPECT_FALSE(errorLog().contains("SetDuration"));
}

TEST_F(Loader, RecordMissingAFieldEndsTheLoadLogged) {
    // A record with one field stops the load before any LoadSound and logs under LoadMP3.
    decks->loadRecord(0, catalogueLine("TRKID1", {"Short"}));
    EXPECT_FALSE(commands().filter("LoadSound").size());
    EXPECT_TRUE(errorLog().contains("LoadMP3"));
}

// Stored gains are sent negated: 20 is cut to 15 and sent as -15, and the unreadable "x" becomes
// 0. They apply only when per-track EQ and auto-load are both on; auto-save plays no part.
// Otherwise the faders' gains go out, and band 1 at 50 sends -8.
TEST_F(Loader, StoredEqualiserPlaysAsStoredOnlyWhenTheOptionsSayAndIsNeverStoredByALoad) {
    // A boost stored in the line is sent as the engine's cut (negated), as the faders send it.
    const QString eqLine = deckTrackLine("TRKID3", "Eq", "X", "Pop", "1", home.file("e.mp3"), "75", "0",
                                         "1~-2~3~-4~5~-6~7~-8~20~x");
    playlist.AppendPlaylistEntry({"TRKID3", eqLine, false});
    const QStringList stored = {"SetEQGain(1,1,-1)", "SetEQGain(1,2,2)",  "SetEQGain(1,3,-3)", "SetEQGain(1,4,4)",
                                "SetEQGain(1,5,-5)", "SetEQGain(1,6,6)",  "SetEQGain(1,7,-7)", "SetEQGain(1,8,8)",
                                "SetEQGain(1,9,-15)", "SetEQGain(1,10,0)"};
    // Deck 2's faders: band 1 at +8 dB, the rest flat.
    test::eqFader(*window, 1, 1)->setCurrGain(50);
    QStringList faders = {"SetEQGain(1,1,-8)"};
    for (int b = 2; b <= 10; ++b) faders << QStringLiteral("SetEQGain(1,%1,0)").arg(b);
    struct Case {
        bool perTrack, autoSave, autoLoad;
        bool appliesStored;
    };
    for (const Case c : {Case{true, true, true, true}, {true, false, true, true}, {false, true, true, false},
                         {true, true, false, false}, {false, false, false, false}}) {
        gGlobalParams.PerTrackEQ = c.perTrack ? kVbTrue : kVbFalse;
        gGlobalParams.AutoSaveEQChanges = c.autoSave ? kVbTrue : kVbFalse;
        gGlobalParams.AutoLoadEQChanges = c.autoLoad ? kVbTrue : kVbFalse;
        // The faders are reset each round, so every case starts from the same gains.
        test::eqFader(*window, 1, 1)->setCurrGain(50);
        for (int b = 2; b <= 10; ++b) test::eqFader(*window, 1, b)->setCurrGain(0);
        // An empty status keeps each round's load from being refused as a playing or paused deck.
        engine.player(1).status = PlayerStatus::Empty;
        engine.clearCalls();
        decks->loadRecord(1, eqLine);
        const QString label = QStringLiteral("per-track %1, auto-save %2, auto-load %3").arg(c.perTrack).arg(c.autoSave).arg(c.autoLoad);
        EXPECT_EQ(engine.calls.filter("SetEQGain(1,"), c.appliesStored ? stored : faders) << label.toStdString();
        // Neither the entry's line nor the catalogue is written by a load, whatever the options.
        EXPECT_EQ(playlist.PlaylistEntryAt(3).Detail, eqLine) << label.toStdString();
        EXPECT_TRUE(saves.isEmpty()) << label.toStdString();
    }
}

// A blank row and a row the table lacks both stop before the status query, so the engine gets no
// call.
TEST_F(Loader, BlankRowLoadsNothing) {
    rows.insert("1/0", "  ");
    decks->LoadMP3(1, 0);
    decks->LoadMP3(1, 5);
    EXPECT_TRUE(engine.calls.isEmpty());
}

}  // namespace
