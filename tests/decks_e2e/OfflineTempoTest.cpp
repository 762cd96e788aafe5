// Two click tracks of known tempo on the real engine's offline backend: their
// BPMs are detected and stored, "A=B" matches deck A to deck B, and a minute
// of both decks keeps their beats together, with either speed method.
#include <gtest/gtest.h>

#include <QTest>
#include <cmath>

#include "Mp3Fixture.h"
#include "audio/AudioEngine.h"
#include "audio/analysis/BeatSynth.h"
#include "audio/engine/NullBackends.h"
#include "common/CatalogueLine.h"
#include "common/TestEnv.h"
#include "controls/DualHFader.h"
#include "controls/VFader.h"
#include "core/ModuleState.h"
#include "core/SettingsRecords.h"
#include "core/files/LineFormat.h"
#include "decks/BpmSync.h"
#include "decks/DeckDisplay.h"
#include "decks/DeckTransport.h"
#include "decks/Decks.h"
#include "shell/ConsoleWindow.h"
#include "skin/console/ImageButton.h"

using namespace velmora;
using namespace velmora::test;

namespace {

constexpr int kRate = 44100;
constexpr int kMonitorDevice = 1;
constexpr int kPaDevice = 2;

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
class TempoDecks : public ::testing::Test {
protected:
    void SetUp() override {
        ResetModuleState();
        resetSettingsRecords();
        gGlobalParams.TrkEndWrnPrd = 30;
        gGlobalParams.MonVol = 100;
        for (int b = 1; b <= kEQBandCount; ++b) gEQBands[size_t(b)] = {qint16(std::min(80 << (b - 1), 15000)), 6};
        gHardware = {kPaDevice, kMonitorDevice, kPaDevice, kMonitorDevice};
        engine = std::make_unique<AudioEngine>(std::make_unique<OfflineBackend>());
        ASSERT_EQ(engine->InitPlayers(4, 0, kPaDevice, kMonitorDevice, kPaDevice, kMonitorDevice), 4);
        window = std::make_unique<ConsoleWindow>();
        DeckHooks hooks;
        hooks.SaveCatalog = [this](qint32 index, const QString&, const QString&) { ++saves[index]; };
        decks = installDecks(*window, *engine, hooks);
        for (int d = 0; d < 2; ++d) {
            window->crossFader()->setCurrVolume(d, 100);
            window->vFader1(d)->setCurrVolume(100);
        }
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
            gPLEntries.push_back({id, lines[d], false});
        }
    }
    void TearDown() override {
        decks.reset();
        window.reset();
        engine.reset();
        ResetModuleState();
        resetSettingsRecords();
    }
    QString storedBpm(int deck) const { return splitRecord(gPLEntries[size_t(deck) + 1].Detail).value(FieldBPM); }

    TempHome home;
    std::unique_ptr<AudioEngine> engine;
    std::unique_ptr<ConsoleWindow> window;
    std::unique_ptr<Decks> decks;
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
