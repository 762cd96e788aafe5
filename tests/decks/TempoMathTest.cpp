// The tempo arithmetic on its own: BPM label text, the sync percentage, a tap
// run and the pitch-reset glide's steps.
#include <gtest/gtest.h>

#include <QLocale>
#include <limits>

#include "core/SettingsRecords.h"
#include "core/Trap.h"
#include "decks/PitchGlide.h"
#include "decks/TapTempoRun.h"
#include "decks/TempoMath.h"

using namespace velmora;

namespace {

struct SyncCase {
    const char* name;
    int follower;
    const char* base;    // the follower's BPM at pitch 0
    const char* leader;  // the other deck's shown BPM
    float percent;
    const char* shown;
};

class SyncMatches : public ::testing::TestWithParam<SyncCase> {};

TEST_P(SyncMatches, FromTheFollowersOwnBpmToTheLeadersShownBpm) {
    const SyncCase& c = GetParam();
    const auto r = syncFollower(c.follower, readBpm(QString::fromLatin1(c.base)), readBpm(QString::fromLatin1(c.leader)));
    ASSERT_TRUE(r.has_value());
    EXPECT_FLOAT_EQ(r->percent, c.percent);
    EXPECT_EQ(r->shown, QString::fromLatin1(c.shown));
}

INSTANTIATE_TEST_SUITE_P(
    Tempo, SyncMatches,
    ::testing::Values(SyncCase{"AFollows126From120", 0, "120", "126", 5.0f, "126"},
                      SyncCase{"AFollows127point3From120", 0, "120", "127.3", 6.0833335f, "127.3"},
                      SyncCase{"AFollows127point3From90", 0, "90", "127.3", 41.444443f, "127.3"},
                      SyncCase{"BFollows128point3From120RoundedToATenth", 1, "120", "128.3", 6.9166665f, "128.3"},
                      SyncCase{"ASlowsTo100From125", 0, "125", "100", -20.0f, "100"},
                      SyncCase{"EqualTemposGiveZero", 1, "98.6", "98.6", 0.0f, "98.6"},
                      // Past the engine's +100 % the label shows the speed that plays.
                      SyncCase{"BeyondTheFastestSpeedShowsWhatPlays", 0, "60", "150", 150.0f, "120"},
                      SyncCase{"BeyondTheSlowestSpeedShowsWhatPlays", 1, "200", "10", -95.0f, "20"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Sync, TheFollowersOwnBpmIsItsStoredOneOrElseTheShownOneAtPitchZero) {
    EXPECT_EQ(baseBpm(90.0, 90.9, 1.0f), 90.0);
    EXPECT_NEAR(*baseBpm(std::nullopt, 90.9, 1.0f), 90.0, 1e-6);
    EXPECT_NEAR(*baseBpm(0.0, 132.0, 10.0f), 120.0, 1e-4);
    EXPECT_FALSE(baseBpm(std::nullopt, std::nullopt, 0.0f));
    EXPECT_NEAR(*baseBpm(std::nullopt, 12.0, -100.0f), 120.0, 1e-3) << "taken back from the -90 % that plays";
    EXPECT_NEAR(*baseBpm(std::nullopt, 240.0, 180.0f), 120.0, 1e-3) << "taken back from the +100 % that plays";
}

TEST(Sync, RefusesWhatWouldStopTheDeckOrDivideByZero) {
    const QString cases[] = {QString(), QStringLiteral("0"), QStringLiteral("abc"), QStringLiteral("-120"),
                             QStringLiteral("inf")};
    for (const QString& bad : cases) {
        for (int follower : {0, 1}) {
            EXPECT_FALSE(syncFollower(follower, readBpm(bad), readBpm(QStringLiteral("126")))) << bad.toStdString();
            EXPECT_FALSE(syncFollower(follower, readBpm(QStringLiteral("126")), readBpm(bad))) << bad.toStdString();
        }
    }
}

TEST(BpmText, StoredBpmScaledByTheSpeedThatPlaysToOneDecimal) {
    struct Case {
        float base, pitch;
        const char* text;
    } cases[] = {{120, 0.3f, "120.4"}, {128, 5, "134.4"}, {80, 5, "84"}, {120, 0, "120"},
                 {126, -90, "12.6"},   {0, 7, "0"},       {120, 4.9999952f, "126"},
                 // the engine plays -90 to +100 %: the label shows that speed
                 {120, 100, "240"},    {120, 150, "240"}, {120, -95, "12"}};
    for (const Case& c : cases)
        EXPECT_EQ(bpmText(scaledBpm(c.base, c.pitch)), QString::fromLatin1(c.text)) << c.base << " at " << c.pitch;
}

TEST(BpmText, NumbersAreWrittenInTheCLocaleAndReadInEither) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(bpmText(127.25), "127.2");  // half to even
    EXPECT_EQ(singleText(1234.5f), "1234.5");
    EXPECT_EQ(readBpm(QStringLiteral("126.5")), 126.5);
    EXPECT_EQ(readBpm(QStringLiteral("126,5")), 126.5);  // the user's own way of writing it
    QLocale::setDefault(before);
}

TEST(TapRun, EightTapsHalfASecondApartAre120AndLaterTapsChangeNothing) {
    TapTempoRun run;
    // Near the top of a 32-bit tick count: the 64-bit clock does not wrap there.
    const qint64 t0 = qint64(std::numeric_limits<qint32>::max()) - 1000;
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(run.tap(t0 + 500 * i), i + 1);
        EXPECT_FALSE(run.bpm(8).has_value());
    }
    run.tap(t0 + 3500);
    EXPECT_EQ(run.bpm(8), 120.0);
    run.tap(t0 + 3600);  // a ninth tap, early: the first eight still decide
    EXPECT_EQ(run.bpm(8), 120.0);
    EXPECT_EQ(run.count(), 9);
    run.reset();
    EXPECT_EQ(run.count(), 0);
}

TEST(TapRun, UnevenTapsRoundToATenthAndNoTempoRaises) {
    TapTempoRun run;
    for (qint64 t : {0, 470, 950, 1421}) run.tap(t);
    EXPECT_EQ(run.bpm(4), 126.7);  // 473.67 ms a beat
    EXPECT_THROW(run.bpm(1), Failure);
    EXPECT_THROW(run.bpm(0), Failure);
    TapTempoRun same;
    same.tap(5);
    same.tap(5);  // a double click read in the same millisecond
    EXPECT_THROW(same.bpm(2), Failure);
}

// Steps a glide with playback advancing one tick per tick; answers the
// position at which it finished and the values it stepped through.
struct GlideRun {
    qint32 finishedAt = -1;
    std::vector<float> values;
};
GlideRun runGlide(PitchGlide& g, qint32 from, qint32 limit = 400000) {
    GlideRun r;
    for (qint32 pos = from; pos < limit; pos += PitchGlide::kTickMs) {
        const PitchGlide::Tick t = g.tick(pos);
        if (t.action == PitchGlide::Action::Finish) {
            r.finishedAt = pos;
            return r;
        }
        if (t.action == PitchGlide::Action::Step) r.values.push_back(t.value);
    }
    return r;
}

TEST(GlideSteps, ReachesZeroAtTheMarkedEndWhateverTheTrackOrSign) {
    for (float pitch : {5.0f, -5.0f, 0.3f, 12.5f}) {
        PitchGlide g;
        g.begin(pitch, 60000, 70000);
        const GlideRun r = runGlide(g, 59500);
        // 100 steps, the first at the start point, the last one tick before the end.
        EXPECT_EQ(r.finishedAt, 69900) << pitch;
        ASSERT_EQ(r.values.size(), 99u) << pitch;
        EXPECT_FLOAT_EQ(r.values.front(), pitch * 0.99f);
        for (size_t i = 1; i < r.values.size(); ++i) EXPECT_LT(std::abs(r.values[i]), std::abs(r.values[i - 1]));
        EXPECT_NEAR(r.values.back(), pitch * 0.01f, 1e-5);
    }
}

TEST(GlideSteps, ShortBackwardOrNeedlessGlidesFinishAtOnce) {
    struct Case {
        float pitch;
        qint32 start, end, position;
    } cases[] = {{5, 60000, 60050, 61000},  // shorter than a tick
                 {5, 70000, 60000, 50000},  // marked backwards
                 {0, 60000, 70000, 50000},  // nothing to glide
                 {5, 60000, 70000, 0}};     // the deck stopped or rewound
    for (const Case& c : cases) {
        PitchGlide g;
        g.begin(c.pitch, c.start, c.end);
        EXPECT_EQ(g.tick(c.position).action, PitchGlide::Action::Finish) << c.start << "~" << c.end;
    }
}

TEST(GlideSteps, WaitsForItsStartAndLaterTicksNeedNoPosition) {
    PitchGlide g;
    g.begin(4.0f, 10000, 12000);
    EXPECT_EQ(g.tick(9000).action, PitchGlide::Action::Wait);
    EXPECT_FALSE(g.started());
    EXPECT_EQ(g.tick(10000).action, PitchGlide::Action::Step);
    // Once begun, a jump back before the start does not halt it.
    const PitchGlide::Tick t = g.tick(5000);
    EXPECT_EQ(t.action, PitchGlide::Action::Step);
    EXPECT_FLOAT_EQ(t.value, 3.6f);
    g.clear();
    EXPECT_FALSE(g.begun());
}

}  // namespace
