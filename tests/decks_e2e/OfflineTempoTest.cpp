// Two click tracks of known tempo on the real engine's offline backend: their
// BPMs are detected and stored, "A=B" matches deck A to deck B, and a minute
// of both decks keeps their beats together, with either speed method.
#include <cmath>
#include <numeric>

#include "common/ConsoleControls.h"
#include "OfflineDeckFixture.h"
#include "audio/analysis/BeatSynth.h"
#include "decks/BpmSync.h"
#include "decks/PitchControl.h"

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

// Each of `b`'s beats less the nearest of `a`'s, in ms.
std::vector<double> offsetsMs(const std::vector<long>& a, const std::vector<long>& b) {
    std::vector<double> out;
    if (a.empty()) return out;
    size_t j = 0;
    for (long t : b) {
        while (j + 1 < a.size() && std::abs(a[j + 1] - t) <= std::abs(a[j] - t)) ++j;
        out.push_back(double(t - a[j]) * 1000.0 / kRate);
    }
    return out;
}

// The largest of those offsets, either way.
double furthestApartMs(const std::vector<long>& a, const std::vector<long>& b) {
    double worst = a.empty() ? 1e9 : 0.0;
    for (double o : offsetsMs(a, b)) worst = std::max(worst, std::abs(o));
    return worst;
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
    // Beat tracks for the decks (clicks unless told): `bpmA` in playlist entry 1,
    // `bpmB` in entry 2, with the stored BPMs given ("0": none yet). `leadIn` is
    // the silence before each track's first beat.
    void makeTracks(double bpmB, double bpmA = 120, const QString storedBpms[2] = nullptr, double seconds = 75,
                    double leadIn = 0.1, BeatPattern pattern = BeatPattern::Click) {
        for (int d = 0; d < 2; ++d) {
            BeatTrackSpec spec;
            spec.bpm = d == 0 ? bpmA : bpmB;
            spec.pattern = pattern;
            spec.seconds = seconds;
            spec.startOffset = leadIn;
            const QString path = home.file(d == 0 ? "a.mp3" : "b.mp3");
            ASSERT_TRUE(writeMp3(path, renderBeatTrack(spec), {}));
            const QString id = QStringLiteral("TRKID%1").arg(d + 1);
            const QString bpm = storedBpms ? storedBpms[d] : QStringLiteral("0");
            lines[d] = TrackRecord().id(id).song("Click").filePath(path).volume("100").bpm(bpm).line();
            playlist.AppendPlaylistEntry({id, lines[d], false});
        }
    }
    // Both decks playing: volumes applied, play pressed on each.
    void playBoth() {
        for (int d = 0; d < 2; ++d) {
            decks->SetChannelVolume(d);
            decks->transport().imgPlayButt_Click(d);
        }
        engine->deliverEvents();
        ASSERT_EQ(engine->GetPlayerStatus(0), PlayerStatus::Playing);
        ASSERT_EQ(engine->GetPlayerStatus(1), PlayerStatus::Playing);
    }
    // `seconds` of both decks, a second at a time, deck A from the PA output and
    // deck B from the monitor.
    void render(int seconds, std::vector<float>& a, std::vector<float>& b) {
        a.clear();
        b.clear();
        for (int s = 0; s < seconds; ++s) {
            std::vector<float> chunk(2 * kRate);
            ASSERT_TRUE(engine->renderOffline(kPaDevice, chunk.data(), kRate));
            a.insert(a.end(), chunk.begin(), chunk.end());
            ASSERT_TRUE(engine->renderOffline(kMonitorDevice, chunk.data(), kRate));
            b.insert(b.end(), chunk.begin(), chunk.end());
            engine->deliverEvents();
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
    test::consoleButton(*window, QStringLiteral("imgBPMEquals"), 0)->clicked();
    EXPECT_EQ(decks->display(0).lblBPM()->text(), "BPM: " + shownB);
    ASSERT_NO_FATAL_FAILURE(playBoth());

    // A minute of both decks, each on its own output.
    std::vector<float> a, b;
    ASSERT_NO_FATAL_FAILURE(render(61, a, b));
    const std::vector<long> beatsA = onsets(a, 0.1f);
    const std::vector<long> beatsB = onsets(b, 0.1f);
    // Deck B's tempo on both decks.
    const double expected = 61.0 * GetParam().bpmB / 60.0;
    EXPECT_NEAR(double(beatsA.size()), expected, 2.0);
    EXPECT_NEAR(double(beatsB.size()), expected, 2.0);
    const double worst = furthestApartMs(beatsA, beatsB);
    EXPECT_LE(worst, 10.0) << "the furthest beat of deck A from deck B's, in ms";
    std::printf("speed method %d, 120 to %s BPM: %zu and %zu beats, furthest apart %.2f ms\n", int(GetParam().method),
                GetParam().shownB, beatsA.size(), beatsB.size(), worst);
}

class OfflineSyncFromAPitchedDeck : public TempoDecks, public ::testing::WithParamInterface<SpeedMethod> {};

// Deck A at 90 BPM, nudged to +1 %, follows deck B at 127.3: "A=B" sets its
// whole pitch from its track's own tempo, so a minute of both decks keeps the
// beats together, and a second press changes nothing.
TEST_P(OfflineSyncFromAPitchedDeck, BeatsStayTogetherForAMinuteAndAgainAfterASecondPress) {
    const QString stored[2] = {QStringLiteral("90"), QStringLiteral("127.3")};
    // No lead-in, so the first beats of the two tracks meet whatever the speed;
    // deck A plays its track 1.41 times as fast, so it runs to 175 s.
    ASSERT_NO_FATAL_FAILURE(makeTracks(127.3, 90, stored, 175, 0, BeatPattern::Kick));
    gSpeedMethod = GetParam();
    for (int d = 0; d < 2; ++d) decks->loadRecord(d, lines[d]);
    for (int i = 0; i < 10; ++i) decks->pitch().imgSpeedPlus_Click(0);
    ASSERT_EQ(decks->display(0).lblBPM()->text(), "BPM: 90.9");
    ImageButton* aEqualsB = test::consoleButton(*window, QStringLiteral("imgBPMEquals"), 0);
    aEqualsB->clicked();
    EXPECT_EQ(decks->display(0).lblBPM()->text(), "BPM: 127.3");
    ASSERT_NO_FATAL_FAILURE(playBoth());

    const bool pitch = GetParam() == SpeedPitch;
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(testing::Message() << "the minute after press " << press);
        if (press == 2) {
            aEqualsB->clicked();
            EXPECT_EQ(decks->display(0).lblBPM()->text(), "BPM: 127.3");
        }
        std::vector<float> a, b;
        ASSERT_NO_FATAL_FAILURE(render(60, a, b));
        const std::vector<long> beatsA = onsets(a, 0.1f);
        const std::vector<long> beatsB = onsets(b, 0.1f);
        EXPECT_NEAR(double(beatsA.size()), 127.3, 2.0) << "deck A plays deck B's tempo";
        EXPECT_NEAR(double(beatsB.size()), 127.3, 2.0);
        const std::vector<double> off = offsetsMs(beatsA, beatsB);
        ASSERT_GE(off.size(), 40u);
        const double worst = furthestApartMs(beatsA, beatsB);
        // The offsets' straight-line trend over the minute: a tempo off by 0.1 %
        // would move the last beats 60 ms from the first.
        const double n = double(off.size()), meanI = (n - 1) / 2;
        const double meanO = std::accumulate(off.begin(), off.end(), 0.0) / n;
        double sxy = 0, sxx = 0;
        for (size_t i = 0; i < off.size(); ++i) {
            sxy += (double(i) - meanI) * (off[i] - meanO);
            sxx += (double(i) - meanI) * (double(i) - meanI);
        }
        const double drift = sxy / sxx * (n - 1);
        std::printf("%s method, 90 BPM at +1 %% to 127.3, minute after press %d: %zu and %zu beats, furthest apart "
                    "%.2f ms, drift over the minute %.2f ms\n",
                    pitch ? "pitch" : "stretch", press, beatsA.size(), beatsB.size(), worst, drift);
        EXPECT_LE(std::abs(drift), 6.0) << "ms the beats drift apart over the minute";
        // Varispeed plays every beat in place, and the time-stretcher lays each
        // onset on its time: either way the decks' beats meet within 10 ms.
        EXPECT_LE(worst, 10.0) << "the furthest beat of deck A from deck B's, in ms";
    }
}

INSTANTIATE_TEST_SUITE_P(Decks, OfflineSyncFromAPitchedDeck, ::testing::Values(SpeedPitch, SpeedStretch),
                         [](const auto& info) { return std::string(info.param == SpeedPitch ? "Pitch" : "Stretch"); });

// Deck A takes deck B's track before A's tempo is known: only deck B's track,
// now on A, gets a measured tempo, and the first track's line stays as it was.
TEST_F(TempoDecks, ADetectedTempoBelongsToTheDecksLastLoad) {
    makeTracks(126);
    int reports = 0;
    QObject::connect(engine.get(), &AudioEngineInterface::BPMAvailable, [&](int p, float) { reports += p == 0; });
    decks->loadRecord(0, lines[0]);
    decks->loadRecord(0, lines[1]);
    ASSERT_EQ(decks->context().linkedEntry(0), 2);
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

