// The decks' shaping on the real engine's offline backend: per-track EQ kept
// through the save server, an EQ cut heard in the mix, and jog and cue jumps
// outside the track held within it.
#include <QSignalSpy>
#include <array>
#include <cmath>

#include "common/ConsoleControls.h"
#include "OfflineDeckFixture.h"
#include "catsaver/CatalogSaveHooks.h"
#include "common/SaveCallTo.h"
#include "catsaver/RuskelCat.h"
#include "controls/VEQFader.h"
#include "core/files/DataFolder.h"
#include "decks/DeckCues.h"
#include "decks/DeckEqualiser.h"
#include "decks/DeckJog.h"
#include "common/PlaylistEntries.h"
#include "playlists/PlaylistModel.h"

using namespace velmora;
using namespace velmora::test;

namespace {

class OfflineShaping : public OfflineDeck {
protected:
    VEQFader* fader(int band) { return test::eqFader(*window, 0, band); }
    std::array<qint16, 10> faderPositions() {
        std::array<qint16, 10> out{};
        for (int b = 1; b <= 10; ++b) out[size_t(b - 1)] = fader(b)->CurrGain();
        return out;
    }
    // The boost in dB each band of deck 1's player applies.
    std::array<int, 10> playerGains() {
        std::array<int, 10> out{};
        for (int b = 1; b <= 10; ++b) out[size_t(b - 1)] = int(engine->eqGainDb(0, b));
        return out;
    }
    void loadOnDeck1(const QString& record) {
        decks->loadRecord(0, record);
        engine->deliverEvents();
    }
};

TEST_F(OfflineShaping, PerTrackEqComesBackWithTheTrackAndPellwickKeepsIt) {
    gGlobalParams.PerTrackEQ = kVbTrue;
    gGlobalParams.AutoSaveEQChanges = kVbTrue;
    gGlobalParams.AutoLoadEQChanges = kVbTrue;
    const QString other = TrackRecord().id("TRKID2").song("Other").artist("Synth").dateAdded("01/01/2024").filePath(path).line();
    playlist.AppendPlaylistEntry({"TRKID2", other, false});
    writeBytes(catalogueFile(), (line + "\r\n" + other + "\r\n").toUtf8());
    RuskelCat cat;
    connectCatalogSavedHandler(cat, confirmedLinesInto(playlist));
    ASSERT_TRUE(cat.InitializeRuskel(catalogueFile()));
    decks->hooks().SaveCatalog = saveCallTo(cat);
    QSignalSpy saved(&cat, &RuskelCat::CatalogSaved);

    loadOnDeck1(line);
    // The DJ sets three bands (fader positions that stored gains give back exactly).
    const std::array<qint16, 10> set = {0, 20, 0, 0, -100, 0, 0, 53, 0, 100};
    for (int b : {2, 5, 8, 10}) {
        fader(b)->setCurrGain(set[size_t(b - 1)]);
        emit fader(b)->EQBandChanged();
    }
    const std::array<int, 10> heard = playerGains();
    EXPECT_EQ(heard, (std::array<int, 10>{0, 3, 0, 0, -15, 0, 0, 8, 0, 15})) << "a raised fader boosts its band";
    ASSERT_TRUE(waitUntil([&] {
        return QString::fromUtf8(readBytes(catalogueFile())).contains(QStringLiteral("¦²¦0~3~0~0~-15~0~0~8~0~15¦²¦"));
    })) << "Pellwick wrote the track's EQ into the catalogue";

    // Another track, with its own flat EQ, then the first one again.
    loadOnDeck1(other);
    EXPECT_EQ(faderPositions(), (std::array<qint16, 10>{}));
    EXPECT_EQ(playerGains(), (std::array<int, 10>{}));
    loadOnDeck1(playlist.PlaylistEntryAt(1).Detail);
    EXPECT_EQ(faderPositions(), set);
    EXPECT_EQ(playerGains(), heard);
    // Loading stored nothing more: the catalogue holds the first track's EQ and the other's flat one.
    const QStringList lines = QString::fromUtf8(readBytes(catalogueFile())).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(splitRecord(lines[0]).value(FieldEQSettings), "0~3~0~0~-15~0~0~8~0~15");
    EXPECT_EQ(splitRecord(lines[1]).value(FieldEQSettings), "0~0~0~0~0~0~0~0~0~0");
    cat.Release();
}

TEST_F(OfflineShaping, ToneInABandCutBy15dBIsAbout15dBQuieter) {
    gEQBands[6].Frequency = 1000;
    const QString tonePath = home.file("khz.mp3");
    ASSERT_TRUE(writeMp3(tonePath, sineSignal(kRate, 1000, 0.3, 8 * kRate), {}));
    const QString tone = TrackRecord().song("Khz").artist("Synth").dateAdded("01/01/2024").filePath(tonePath).line();
    playlist.SetPlaylistEntry(1, {"TRKID1", tone, false});
    loadOnDeck1(tone);
    decks->transport().imgPlayButt_Click(0);
    engine->deliverEvents();
    level(kPaDevice);  // the start's fade-in
    const double flat = level(kPaDevice);
    ASSERT_GT(flat, 0.01);
    fader(6)->setCurrGain(-100);
    emit fader(6)->EQBandChanged();
    level(kPaDevice);  // the filter settles
    const double cut = level(kPaDevice);
    const double db = 20.0 * std::log10(cut / flat);
    EXPECT_NEAR(db, -15.0, 1.0);
    RecordProperty("cut_db", QString::number(db, 'f', 2).toStdString());
    // Flat again: the level comes back.
    decks->equaliser().imgEQFlat_Click(0);
    level(kPaDevice);
    EXPECT_NEAR(20.0 * std::log10(level(kPaDevice) / flat), 0.0, 0.5);
}

TEST_F(OfflineShaping, JogAndCueJumpsOutsideTheTrackLandAtItsEnds) {
    const QString cued = TrackRecord().song("Tone").artist("Synth").dateAdded("01/01/2024").filePath(path)
                             .cues("-60~999999~0~0~0~0~0~0~0~0").line();
    playlist.SetPlaylistEntry(1, {"TRKID1", cued, false});
    loadOnDeck1(cued);
    const qint32 end = engine->GetDuration(0);
    ASSERT_GT(end, 3000);

    gGlobalParams.JogInterval = 100;
    engine->SetPosition(0, 50);
    decks->jog().imgJogL_MouseUp(0);  // asks for -40
    EXPECT_EQ(engine->GetPosition(0), 0);
    engine->SetPosition(0, end - 50);
    decks->jog().imgJogR_MouseUp(0);  // asks for 70 ms past the end
    EXPECT_EQ(engine->GetPosition(0), end);

    decks->cues().imgCueR_MouseUp(0);  // slot 0: -60, a cue saved at the very start
    EXPECT_EQ(engine->GetPosition(0), 0);
    decks->cues().imgCueR_MouseUp(0);  // slot 1: far past the end
    EXPECT_EQ(engine->GetPosition(0), end);
}

}  // namespace
