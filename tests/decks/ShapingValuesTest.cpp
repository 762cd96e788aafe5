// The decks' shaping numbers: EQ fader, stored and engine gains, band tooltips,
// the cue field, the jog step and the meters' level from an engine report.
#include <gtest/gtest.h>

#include <QLocale>

#include "controls/MeterLevel.h"
#include "decks/CueList.h"
#include "decks/EqValues.h"
#include "decks/JogStep.h"

using namespace velmora;

// dbFromFader scales 100 fader steps to 15 dB: 50 gives 7.5, which rounds to 8, and 20 gives
// exactly 3.
TEST(EqValues, FaderAndStoredGainConvertBothWays) {
    struct Case {
        qint16 fader;
        qint16 db;
    };
    // Fader to dB, halves to even (10 -> 1.5 -> 2, 30 -> 4.5 -> 4).
    for (const Case c : {Case{0, 0}, {10, 2}, {30, 4}, {50, 8}, {100, 15}, {-100, -15}, {-50, -8}, {20, 3}})
        EXPECT_EQ(eq::dbFromFader(c.fader), c.db) << c.fader;
    // dB to fader (single precision): 8 -> 53, 15 -> 100, -1 -> -7, 3 -> 20.
    for (const Case c : {Case{0, 0}, {53, 8}, {100, 15}, {-7, -1}, {20, 3}, {-100, -15}})
        EXPECT_EQ(eq::faderFromDb(c.db), c.fader) << c.db;
    // Out-of-range gains are held at the fader's ends.
    EXPECT_EQ(eq::faderFromDb(40), 100);
    // 40 and -16 lie past ±15 dB, so the fader is pinned at +100 and -100.
    EXPECT_EQ(eq::faderFromDb(-16), -100);
    // Every stored gain comes back as itself through its fader position.
    for (int db = -15; db <= 15; ++db) EXPECT_EQ(eq::dbFromFader(eq::faderFromDb(db)), db) << db;
    // The engine takes the cut: a boost is sent negated.
    EXPECT_EQ(eq::engineGain(8), -8);
    // engineGain only flips the sign, in both directions: 8 goes out as -8 and -15 as 15.
    EXPECT_EQ(eq::engineGain(-15), 15);
}

// Each field yields exactly ten gains. Every clamped, unreadable, blank or missing slot adds one
// problem: two clamps give 2, a word and a blank give 2, three fields out of ten give 7 and an
// empty field gives 10.
TEST(EqValues, StoredFieldReadsTenGainsWhateverItHolds) {
    struct Case {
        const char* field;
        eq::Gains db;
        int problems;
    };
    const Case cases[] = {
        {"0~3~-15~0~0~0~0~0~0~15", {0, 3, -15, 0, 0, 0, 0, 0, 0, 15}, 0},
        {"0~0~0~0~0~0~0~0~0~0", {}, 0},
        {"40~-99~2~0~0~0~0~0~0~0", {15, -15, 2, 0, 0, 0, 0, 0, 0, 0}, 2},  // clamped, the rest applies
        {"abc~4~~0~0~0~0~0~0~1", {0, 4, 0, 0, 0, 0, 0, 0, 0, 1}, 2},       // words and blanks read as 0
        {"1~2~3", {1, 2, 3, 0, 0, 0, 0, 0, 0, 0}, 7},                      // short: padded with 0
        {"", {}, 10},
        {"2.5~-2.5~1e1~nan~0~0~0~0~0~0", {2, -2, 10, 0, 0, 0, 0, 0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        // readEqField never fails as a whole. It returns the gains together with a list of what it
        // had to repair.
        const eq::StoredGains g = eq::readEqField(QString::fromUtf8(c.field));
        EXPECT_EQ(g.db, c.db) << c.field;
        // On a failure the problems are joined into the message, so the log shows which slots were
        // repaired.
        EXPECT_EQ(g.problems.size(), c.problems) << c.field << ": " << g.problems.join(QStringLiteral("; ")).toStdString();
    }
    // eqField writes the ten gains back as integers joined by '~', the form readEqField reads.
    EXPECT_EQ(eq::eqField({0, 3, -15, 0, 0, 0, 0, 0, 8, 15}), QStringLiteral("0~3~-15~0~0~0~0~0~8~15"));
}

// The C locale is set first so that the decimal sign is '.'. Under 1000 Hz the tip is in Hz; from
// 1000 Hz on it is in kHz with one decimal, dropped when it is zero (12000 gives 12kHz).
TEST(EqValues, BandToolTipsNameTheFrequencyInHzOrKHz) {
    QLocale::setDefault(QLocale::c());
    struct Case {
        int hz;
        const char* tip;
    };
    for (const Case c : {Case{80, "80Hz"}, {999, "999Hz"}, {1000, "1kHz"}, {1250, "1.2kHz"}, {1350, "1.4kHz"},
                         {2400, "2.4kHz"}, {12000, "12kHz"}, {15000, "15kHz"}})
        EXPECT_EQ(eq::bandToolTip(c.hz), QString::fromUtf8(c.tip)) << c.hz;
    // The user's decimal sign.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // A German locale writes the decimal as a comma, so 1250 Hz shows 1,2kHz.
    EXPECT_EQ(eq::bandToolTip(1250), QStringLiteral("1,2kHz"));
    // The default locale is restored so the tests that follow read '.' again.
    QLocale::setDefault(QLocale::c());
}

// Ten slots are always produced. A field that is short, empty or holds a word or a blank reports a
// problem, while extra fields are dropped without one, and negative times are accepted.
TEST(CueList, FieldReadsTenSlotsWhateverItHolds) {
    struct Case {
        const char* field;
        cues::Slots ms;
        bool problem;
    };
    const Case cases[] = {
        {"0~15000~0~0~0~0~0~0~0~0", {0, 15000, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {"-60~1~2~3~4~5~6~7~8~9", {-60, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false},
        {"500~700", {500, 700, 0, 0, 0, 0, 0, 0, 0, 0}, true},
        {"", {}, true},
        {"x~1200~~3~0~0~0~0~0~0", {0, 1200, 0, 3, 0, 0, 0, 0, 0, 0}, true},
        {"1~2~3~4~5~6~7~8~9~10~11", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, false},
    };
    for (const Case& c : cases) {
        const cues::Field f = cues::readCueField(QString::fromUtf8(c.field));
        EXPECT_EQ(f.ms, c.ms) << c.field;
        EXPECT_EQ(!f.problems.isEmpty(), c.problem) << c.field;
    }
    // cueField joins the ten millisecond slots with '~', and negative values are kept as written.
    EXPECT_EQ(cues::cueField({59900, 0, 0, 0, 0, 0, 0, -60, 0, 0}), QStringLiteral("59900~0~0~0~0~0~0~-60~0~0"));
}

TEST(CueList, SlotSteppingAndSavedPosition) {
    struct Case {
        int from, previous, next;
    };
    // Slot steps are held within 0..9: from -1 both directions give 0, from 0 previous stays 0,
    // and from 9 next stays 9.
    for (const Case c : {Case{-1, 0, 0}, {0, 0, 1}, {1, 0, 2}, {8, 7, 9}, {9, 8, 9}}) {
        EXPECT_EQ(cues::previousSlot(c.from), c.previous) << c.from;
        EXPECT_EQ(cues::nextSlot(c.from), c.next) << c.from;
    }
    // The saved cue lies 100 ms before the position, and it may go negative: 40 ms gives -60.
    EXPECT_EQ(cues::savedCue(60000), 59900);
    EXPECT_EQ(cues::savedCue(40), -60);
}

TEST(JogStep, SliderMappingAndTargets) {
    struct Map {
        int step, slider;
    };
    // The step and slider mapping is linear between the pairs (0, -100), (250, 0) and (500, 100):
    // 100 gives -60, and 333 gives 33.2, shown as 33.
    for (const Map m : {Map{0, -100}, {100, -60}, {250, 0}, {500, 100}, {333, 33}})
        EXPECT_EQ(jog::sliderForStep(m.step), m.slider) << m.step;
    // Going back, slider 33 gives 332, not 333, so a round trip through the slider can lose a
    // step.
    for (const Map m : {Map{0, -100}, {250, 0}, {500, 100}, {100, -60}, {332, 33}})
        EXPECT_EQ(jog::stepForSlider(m.slider), m.step) << m.slider;
    struct Target {
        qint32 pos;
        int step;
        qint32 back, forward;
    };
    // In these cases back is pos - step + 10, which can go below zero (50 gives -40). Forward
    // starts from a negative position as if it were 0: -30 with step 100 gives 120, not 90.
    for (const Target t : {Target{10000, 100, 9910, 10120}, {10000, 0, 10010, 10020}, {50, 100, -40, 170}, {-30, 100, -120, 120}}) {
        EXPECT_EQ(jog::backTarget(t.pos, t.step), t.back) << t.pos;
        EXPECT_EQ(jog::forwardTarget(t.pos, t.step), t.forward) << t.pos;
    }
}

TEST(MeterLevel, ReportsAsLevels) {
    struct Case {
        int report;
        qint16 level;
    };
    // 32767 reads as 100, and levels round to the nearest unit: 164 is about 0.5005 and gives 1,
    // while 163 is about 0.497 and gives 0. Reports above 32767 are held at 100 and negative ones
    // at 0.
    for (const Case c : {Case{32767, 100}, {0, 0}, {16384, 50}, {16383, 50}, {164, 1}, {163, 0}, {40000, 100}, {-5, 0}})
        EXPECT_EQ(meterLevel(c.report), c.level) << c.report;
    // The gain is added to a level that has signal (60 + 75 = 135), and the result is not capped
    // at 100.
    EXPECT_EQ(meterLevelWithGain(60, 75), 135);
    // A silent meter stays at 0 when gain is added.
    EXPECT_EQ(meterLevelWithGain(0, 75), 0);
}
