// A deck keeps working from the track it holds when the playlist it came from
// is cleared or replaced mid-set: EQ, BPM label, tap tempo, sync, cue points,
// volume and detail edits, each saved to the catalogue by the track's id.
#include <QRegularExpression>

#include "common/ConsoleControls.h"
#include "DecksFixture.h"
#include "controls/VEQFader.h"
#include "decks/BpmControl.h"
#include "decks/BpmSync.h"
#include "decks/ChannelMixer.h"
#include "decks/DeckCues.h"
#include "decks/DeckDisplay.h"
#include "decks/DeckEqualiser.h"
#include "decks/DeckTransport.h"
#include "decks/PitchControl.h"
#include "decks/TrackDetailEditors.h"

using namespace velmora;
using namespace velmora::test;

namespace {

class HeldTrack : public DecksFixture {
protected:
    void SetUp() override {
        DecksFixture::SetUp();
        gGlobalParams.PerTrackEQ = kVbTrue;
        gGlobalParams.AutoSaveEQChanges = kVbTrue;
        gGlobalParams.AutoSaveVolChanges = kVbTrue;
        gGlobalParams.BPMBeats = 8;
        decks->bpm().setClock([this] { return now; });
        decks->hooks().GetInput = [](QString& text, const QString&, const QString&) {
            text = QStringLiteral("Alpha (edit)");
            return 1;
        };
        // Both decks load from the playlist and play.
        decks->loadRecord(0, lineA);
        decks->loadRecord(1, lineB);
        for (int d = 0; d < 2; ++d) decks->transport().imgPlayButt_Click(d);
        ASSERT_EQ(engine.player(0).status, PlayerStatus::Playing);
        ASSERT_EQ(decks->context().linkedEntry(0), 1);
    }
    // The line of deck A's track with one field changed, as the catalogue must get it.
    QString lineAWith(TrackField field, const QString& value) const {
        QStringList f = splitRecord(lineA);
        f[field] = value;
        return joinRecord(f);
    }
    void changePlaylist(bool clear) {
        if (clear) {
            playlist.ClearPlaylistEntries();
            return;
        }
        // The next playlist holds deck A's track too, and another one.
        nextList = {{"TRKID1", lineA, false}, {"TRKID7", TrackRecord().id("TRKID7").filePath(home.file("c.mp3")).line(), false}};
        playlist.ReplacePlaylistEntries(nextList);
    }
    qint64 now = 0;
    std::vector<PlayListEntry> nextList;

    // What a DJ does with the decks after the playlist changed under them.
    void useTheDecksAfter(bool clear) {
        changePlaylist(clear);
        engine.clearCalls();
        saves.clear();

        // An EQ fader's release and the flat button reach the player, and the
        // track's EQ goes to the catalogue under its id.
        test::eqFader(*window, 0, 4)->setCurrGain(50);
        emit test::eqFader(*window, 0, 4)->EQBandChanged();
        EXPECT_EQ(engine.calls.filter("SetEQGain"), QStringList({"SetEQGain(0,4,-8)"}));
        EXPECT_EQ(saves, QStringList({"0|TRKID1|" + lineAWith(FieldEQSettings, "0~0~0~8~0~0~0~0~0~0")}));
        engine.clearCalls();
        decks->equaliser().imgEQFlat_Click(0);
        EXPECT_EQ(engine.calls.filter("SetEQGain").size(), 10);
        EXPECT_EQ(engine.player(0).eqGains[4], 0);

        // The BPM label follows the pitch (deck B at +10 % plays 132), and "A=B"
        // takes that, not the label as it stood before.
        decks->pitch().Pitch_PitchChanged(1, 10.0f);
        EXPECT_EQ(decks->display(1).lblBPM()->text(), "BPM: 132");
        decks->sync().imgBPMEquals_Click(0);
        EXPECT_NEAR(engine.player(0).pitch, 10.0, 1e-4);
        EXPECT_EQ(decks->display(0).lblBPM()->text(), "BPM: 132");

        // Tap tempo still measures (deck B, at +10 %: shown, not stored).
        for (int i = 0; i < 8; ++i) {
            now = 1000 + 500 * i;
            decks->bpm().imgBPMTap_MouseDown(1);
        }
        EXPECT_EQ(decks->display(1).lblBPM()->text(), "BPM: 120");

        // An edit of the loaded track's details is kept and saved by its id.
        saves.clear();
        decks->editors().lblCurrSongName_DblClick(0);
        EXPECT_EQ(decks->display(0).lblCurrSongName()->text(), "Alpha (edit)");
        ASSERT_EQ(saves.size(), 1);
        EXPECT_TRUE(saves[0].startsWith("0|TRKID1|"));
        EXPECT_EQ(splitRecord(saves[0].section('|', 2)).value(FieldSongName), "Alpha (edit)");
        EXPECT_EQ(splitRecord(saves[0].section('|', 2)).value(FieldEQSettings), "0~0~0~0~0~0~0~0~0~0")
            << "the line carries the deck's earlier edits";

        // The cue buttons step through the track's cue points.
        decks->cues().imgCueR_MouseUp(0);
        EXPECT_EQ(decks->context().decks[0].cueIndex, 0);

        // The channel fader's release keeps its level in the track.
        saves.clear();
        decks->mixer().VFader1_MouseUp(0, 60);
        ASSERT_EQ(saves.size(), 1);
        EXPECT_EQ(splitRecord(saves[0].section('|', 2)).value(FieldVolume), "60");

        // The new playlist's entries are the deck's business no more.
        if (!clear) {
            EXPECT_EQ(playlist.PlaylistEntryAt(1).Detail, lineA);
            EXPECT_FALSE(playlist.PlaylistEntryAt(1).Played);
        }
        EXPECT_EQ(engine.player(0).status, PlayerStatus::Playing);
        EXPECT_FALSE(errorLog().contains("Type mismatch")) << errorLog().toStdString();
        EXPECT_FALSE(errorLog().contains("SetMP3Parameters")) << errorLog().toStdString();
    }

};

TEST_F(HeldTrack, APlayingDeckWorksOnAfterThePlaylistIsCleared) { useTheDecksAfter(true); }
TEST_F(HeldTrack, APlayingDeckWorksOnAfterTheNextPlaylistIsLoaded) { useTheDecksAfter(false); }

TEST_F(HeldTrack, AnEditReachesTheOtherDeckHoldingTheSameTrackAndItsEntry) {
    // Deck B takes deck A's track as well: both name entry 1.
    decks->transport().imgStopButt_Click(1);
    decks->loadRecord(1, lineA);
    saves.clear();
    decks->editors().lblCurrSongName_DblClick(0);
    EXPECT_EQ(splitRecord(playlist.PlaylistEntryAt(1).Detail).value(FieldSongName), "Alpha (edit)");
    EXPECT_EQ(saves, QStringList({"1|TRKID1|" + playlist.PlaylistEntryAt(1).Detail}));
    // Deck B's next edit builds on deck A's.
    saves.clear();
    decks->mixer().VFader1_MouseUp(1, 33);
    ASSERT_EQ(saves.size(), 1);
    const QStringList saved = splitRecord(saves[0].section('|', 2));
    EXPECT_EQ(saved.value(FieldSongName), "Alpha (edit)");
    EXPECT_EQ(saved.value(FieldVolume), "33");
}

// A track that only shares the id (a catalogue edited by hand gave two tracks
// one) names another file: the edit stays with the deck's own track and entry.
TEST_F(HeldTrack, AnEditDoesNotReachATrackThatOnlySharesItsId) {
    const QString twin = deckTrackLine("TRKID1", "Twin", "Artist T", "Pop", "3", home.file("twin.mp3"), "40");
    playlist.AppendPlaylistEntry({"TRKID1", twin, false});
    decks->transport().imgStopButt_Click(1);
    decks->loadRecord(1, twin);
    saves.clear();
    decks->editors().lblCurrSongName_DblClick(0);
    EXPECT_EQ(splitRecord(playlist.PlaylistEntryAt(1).Detail).value(FieldSongName), "Alpha (edit)");
    EXPECT_EQ(decks->context().decks[1].loadedRecord, twin);
    EXPECT_EQ(playlist.PlaylistEntryAt(3).Detail, twin);
    EXPECT_EQ(saves, QStringList({"1|TRKID1|" + playlist.PlaylistEntryAt(1).Detail}));
}

}  // namespace
