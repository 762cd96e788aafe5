// Two click tracks of known tempo on the real engine's offline backend: their
// BPMs are detected and stored, "A=B" matches deck A to deck B, and a minute
// of both decks keeps their beats together, with either speed method.
#include <cmath>

#include "OfflineDeckFixture.h"
#include "audio/analysis/BeatSynth.h"
#include "decks/BpmSync.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Frames at which a click starts: the first sample above `threshold` after at
// least 100 ms below it.
std::vector<long> onsets(const std::vector<float>& stereo, float threshold) {
    std::vector<long> out;
    long quiet = kRate;
    for (long i = 0; i < long(stereo.size() / 2); ++i) {
        const float v = std::abs(stereo[size_t(2 * i)]);
        if (v >= threshold) {
            if (quiet >= kRate / 10) out.push_back(i);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return out;
}

struct TempoCase {
    SpeedMethod method;
    double bpmB;  // deck A's track is at 120 BPM
    const char* shownB;
};

void PrintTo(const TempoCase& c, std::ostream* os) { *os << "method " << int(c.method) << ", deck B at " << c.shownB; }

// Both decks on the offline engine; deck A plays on the PA output and deck B on
// the monitor, so each is rendered alone.
class TempoDecks : public OfflineConsole {
protected:
    void SetUp() override {
        OfflineConsole::SetUp();
        gGlobalParams.MonVol = 100;
        DeckHooks hooks;
        hooks.SaveCatalog = [this](qint32 index, const QString&, const QString&) { ++saves[index]; };
        ASSERT_NO_FATAL_FAILURE(build({.deck2Device = kMonitorDevice, .crossFader = 100, .channelFaders = 100}, hooks));
    }
    // Click tracks for the decks: 120 BPM in playlist entry 1, `bpmB` in entry 2,
    // both with no stored BPM yet.
    void makeTracks(double bpmB) {
        for (int d = 0; d < 2; ++d) {
            const double bpm = d == 0 ? 120 : bpmB;
            BeatTrackSpec spec;
            spec.bpm = bpm;
            spec.pattern = BeatPattern::Click;
            spec.seconds = 75;
            const QString path = home.file(d == 0 ? "a.mp3" : "b.mp3");
            ASSERT_TRUE(writeMp3(path, renderBeatTrack(spec), {}));
            const QString id = QStringLiteral("TRKID%1").arg(d + 1);
            lines[d] = TrackRecord().id(id).song("Click").filePath(path).volume("100").bpm("0").line();
            playlist.AppendPlaylistEntry({id, lines[d], false});
        }
    }
    QString storedBpm(int deck) const { return splitRecord(playlist.PlaylistEntryAt(deck + 1).Detail).value(FieldBPM); }

    QString lines[2];
    QHash<qint32, int> saves;
};

class OfflineTempo : public TempoDecks, public ::testing::WithParamInterface<TempoCase> {
protected:
    void SetUp() override {
        TempoDecks::SetUp();
        makeTracks(GetParam().bpmB);
    }
};

TEST_P(OfflineTempo, ClickTracksStayTogetherForAMinuteAfterAEqualsB) {
    const QString shownB = QString::fromLatin1(GetParam().shownB);
    for (int d = 0; d < 2; ++d) decks->loadRecord(d, lines[d]);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            engine->deliverEvents();
            return storedBpm(0) != "0" && storedBpm(1) != "0";
        },
        60000));
    EXPECT_EQ(storedBpm(0), "120");
    EXPECT_EQ(storedBpm(1), shownB);
    EXPECT_EQ(saves.value(1), 1);
    EXPECT_EQ(saves.value(2), 1);
    EXPECT_EQ(decks->display(0).lblBPM()->text(), "BPM: 120");

    gSpeedMethod = GetParam().method;
    window->imageButton(QStringLiteral("imgBPMEquals"), 0)->clicked();
    EXPECT_EQ(decks->display(0).lblBPM()->text(), "BPM: " + shownB);
    for (int d = 0; d < 2; ++d) {
        decks->SetChannelVolume(d);
        decks->transport().imgPlayButt_Click(d);
    }
    engine->deliverEvents();
    ASSERT_EQ(engine->GetPlayerStatus(0), PlayerStatus::Playing);
    ASSERT_EQ(engine->GetPlayerStatus(1), PlayerStatus::Playing);

    // A minute of both decks, a second at a time, each on its own output.
    std::vector<float> a, b;
    for (int s = 0; s < 61; ++s) {
        std::vector<float> chunk(2 * kRate);
        ASSERT_TRUE(engine->renderOffline(kPaDevice, chunk.data(), kRate));
        a.insert(a.end(), chunk.begin(), chunk.end());
        ASSERT_TRUE(engine->renderOffline(kMonitorDevice, chunk.data(), kRate));
        b.insert(b.end(), chunk.begin(), chunk.end());
        engine->deliverEvents();
    }
    const std::vector<long> beatsA = onsets(a, 0.1f);
    const std::vector<long> beatsB = onsets(b, 0.1f);
    // Deck B's tempo on both decks.
    const double expected = 61.0 * GetParam().bpmB / 60.0;
    EXPECT_NEAR(double(beatsA.size()), expected, 2.0);
    EXPECT_NEAR(double(beatsB.size()), expected, 2.0);
    double worst = 0;
    size_t j = 0;
    for (long t : beatsB) {
        while (j + 1 < beatsA.size() && std::abs(beatsA[j + 1] - t) <= std::abs(beatsA[j] - t)) ++j;
        ASSERT_FALSE(beatsA.empty());
        worst = std::max(worst, std::abs(double(beatsA[j] - t)) * 1000.0 / kRate);
    }
    EXPECT_LE(worst, 10.0) << "the furthest beat of deck A from deck B's, in ms";
    std::printf("speed method %d, 120 to %s BPM: %zu and %zu beats, furthest apart %.2f ms\n", int(GetParam().method),
                GetParam().shownB, beatsA.size(), beatsB.size(), worst);
}

// Deck A takes deck B's track before A's tempo is known: only deck B's track,
// now on A, gets a measured tempo, and the first track's line stays as it was.
TEST_F(TempoDecks, ADetectedTempoBelongsToTheDecksLastLoad) {
    makeTracks(126);
    int reports = 0;
    QObject::connect(engine.get(), &AudioEngineInterface::BPMAvailable, [&](int p, float) { reports += p == 0; });
    decks->loadRecord(0, lines[0]);
    decks->loadRecord(0, lines[1]);
    ASSERT_EQ(gLoadedEntryIndex[0], "2");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            engine->deliverEvents();
            return storedBpm(1) != "0";
        },
        60000));
    EXPECT_EQ(storedBpm(1), "126");
    EXPECT_EQ(storedBpm(0), "0");
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(decks->display(0).lblBPM()->text(), "BPM: 126");
}

// 127.3 needs a percentage with a fraction (6.083...): a whole number would let
// the beats drift about 50 ms apart over the minute.
INSTANTIATE_TEST_SUITE_P(Decks, OfflineTempo,
                         ::testing::Values(TempoCase{SpeedPitch, 126, "126"}, TempoCase{SpeedStretch, 126, "126"},
                                           TempoCase{SpeedPitch, 127.3, "127.3"}, TempoCase{SpeedStretch, 127.3, "127.3"}),
                         [](const auto& info) {
                             return std::string(info.param.method == SpeedPitch ? "Pitch" : "Stretch") +
                                    (info.param.bpmB == 126 ? "To126" : "To127point3");
                         });

}  // namespace
