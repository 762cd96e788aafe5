// Channel volume, the load glide, the cross-fader and the auto cross-fade.
#include <QSignalSpy>
#include <QTest>

#include "common/ConsoleControls.h"
#include "DecksFixture.h"
#include "decks/AutoCrossFade.h"
#include "decks/ChannelMixer.h"
#include "decks/DeckTransport.h"
#include "decks/OutputRouting.h"

using namespace velmora;
using namespace velmora::test;

namespace {

class Mixer : public DecksFixture {};

TEST(MixerRules, ChannelLevelAndMeterValueRoundHalfToEven) {
    const int cases[][3] = {{50, 75, 38}, {50, 25, 12}, {100, 100, 100}, {0, 80, 0}, {30, 50, 15}, {50, 5, 2}, {50, 7, 4}};
    for (const auto& c : cases) EXPECT_EQ(channelLevel(c[0], c[1]), c[2]) << c[0] << " x " << c[1];
    const int vu[][2] = {{75, 95}, {100, 127}, {0, 0}, {50, 64}, {2, 3}};
    for (const auto& c : vu) EXPECT_EQ(GetVolVU(qint16(c[0])), c[1]) << c[0];
}

// The lambda loops until v equals the target, so a step past it would never end. From 75 to 20 the
// step is 5 while more than 30 away, then 3, then 2, and 1 from 10 away, landing on 20. The rise
// from 10 to 100 mirrors this.
TEST(MixerRules, GlideStepsNeverOvershoot) {
    auto path = [](int from, int to) {
        QList<int> out;
        for (int v = from; v != to;) out << (v += glideStep(v, to));
        return out;
    };
    EXPECT_EQ(path(75, 20), QList<int>({70, 65, 60, 55, 50, 47, 44, 41, 38, 36, 34, 32, 30, 29, 28, 27, 26, 25, 24,
                                        23, 22, 21, 20}));
    EXPECT_EQ(path(10, 100), QList<int>({15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 73, 76, 79, 82, 84, 86, 88,
                                         90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100}));
}

// Both cross-fader knobs start at 50. Deck 0's fader at 25 gives 50*25/100 = 12.5, so 12. Deck 1's
// untouched 75 gives 37.5, so 38.
TEST_F(Mixer, SetChannelVolumeMultipliesTheFaders) {
    test::channelFader(*window, 0)->setCurrVolume(25);
    decks->SetChannelVolume(0);
    decks->SetChannelVolume(1);
    EXPECT_EQ(engine.calls, QStringList({"SetVolume(0,12)", "SetVolume(1,38)"}));
}

// The ticks are driven by hand, capped at 40, though the path from 10 to 100 takes 30 steps. The
// knob moves each tick, but the engine hears only once, at the end: 50*100/100 = 50.
TEST_F(Mixer, GlideMovesTheKnobAndSendsTheVolumeOnceAtTheEnd) {
    test::channelFader(*window, 1)->setCurrVolume(10);
    decks->mixer().startGlide(1, 100);
    QList<int> seen;
    for (int i = 0; i < 40 && decks->context().decks[1].tmrVolAdjust.isActive(); ++i) {
        decks->mixer().tmrVolAdjust_Timer(1);
        seen << test::channelFader(*window, 1)->CurrVolume();
    }
    EXPECT_FALSE(decks->context().decks[1].tmrVolAdjust.isActive());
    EXPECT_EQ(seen.first(), 15);
    EXPECT_EQ(seen.last(), 100);
    EXPECT_EQ(*std::max_element(seen.begin(), seen.end()), 100);
    EXPECT_EQ(engine.calls, QStringList({"SetVolume(1,50)"}));
}

// The fader already sits at 75, so the first tick stops the timer and sends 50*75/100 = 37.5, so
// 38.
TEST_F(Mixer, GlideAlreadyAtTheTargetEndsOnTheFirstTick) {
    decks->mixer().startGlide(0, 75);
    decks->mixer().tmrVolAdjust_Timer(0);
    EXPECT_FALSE(decks->context().decks[0].tmrVolAdjust.isActive());
    EXPECT_EQ(engine.calls, QStringList({"SetVolume(0,38)"}));
}

// With no target the tick fails. waitUntil turns the event loop, and the error is logged once
// because the timer stops itself.
TEST_F(Mixer, FailingGlideStopsAfterOneLoggedTick) {
    decks->context().decks[0].volumeTarget.reset();
    decks->context().decks[0].tmrVolAdjust.start();
    EXPECT_TRUE(test::waitUntil([&] { return !decks->context().decks[0].tmrVolAdjust.isActive(); }));
    EXPECT_EQ(errorLog().count("tmrVolAdjust_Timer"), 1);
}

// Deck 1 is moved to the monitor output, so only deck 0 gets a volume. Its knob ends under 50
// after the nudge, giving a level below the centred 38.
TEST_F(Mixer, CrossFaderActsOnlyOnDecksRoutedToPA) {
    gGlobalParams.PreventOutputChgOnPlaying = kVbFalse;
    decks->routing().imgPlayBackMon_Click(1);
    engine.clearCalls();
    test::crossFader(*window)->Nudge(0, true);
    test::crossFader(*window)->Nudge(1, true);
    const int level = channelLevel(test::crossFader(*window)->CurrVolume(0), 75);
    EXPECT_LT(level, 38);
    EXPECT_EQ(engine.calls.filter("SetVolume"), QStringList({QStringLiteral("SetVolume(0,%1)").arg(level)}));
}

// Field 9 of the record holds the volume. The release stores it in the entry and redraws both
// views every time, but saves only when auto-save is on. A save is "entry|id|line".
TEST_F(Mixer, ChannelFaderReleaseStoresTheVolumeAndSavesWhenAsked) {
    decks->loadRecord(0, lineA);
    for (bool autoSave : {false, true}) {
        gGlobalParams.AutoSaveVolChanges = autoSave ? kVbTrue : kVbFalse;
        hookCalls.clear();
        saves.clear();
        decks->mixer().VFader1_MouseUp(0, autoSave ? 66 : 55);
        const QString expected = splitRecord(playlist.PlaylistEntryAt(1).Detail).value(9);
        EXPECT_EQ(expected, autoSave ? "66" : "55");
        EXPECT_EQ(hookCalls, QStringList({"ApplyPL1Results", "ApplyPL2Results"}));
        EXPECT_EQ(saves, autoSave ? QStringList({"1|TRKID1|" + playlist.PlaylistEntryAt(1).Detail}) : QStringList());
    }
    // No track on the deck: nothing stored, nothing sent, the views still redrawn.
    saves.clear();
    hookCalls.clear();
    // Deck 1 holds no track, so entry 2 keeps its stored 75.
    decks->mixer().VFader1_MouseUp(1, 20);
    EXPECT_TRUE(saves.isEmpty());
    EXPECT_EQ(hookCalls.size(), 2);
    EXPECT_EQ(splitRecord(playlist.PlaylistEntryAt(2).Detail).value(9), "75");
}

// The knob is dragged 40 pixels down. The last volume sent must match the new fader value times
// the centred cross-fader's 50.
TEST_F(Mixer, DraggingTheChannelFaderSetsVolumeAndMeter) {
    window->show();
    VFader* f = test::channelFader(*window, 0);
    QSignalSpy moved(f, &VFader::VolumeChanged);
    const QRect knob = f->knobRect().toRect();
    QTest::mousePress(f, Qt::LeftButton, {}, knob.center());
    QTest::mouseMove(f, knob.center() + QPoint(0, 40));
    QTest::mouseRelease(f, Qt::LeftButton, {}, knob.center() + QPoint(0, 40));
    ASSERT_FALSE(moved.isEmpty());
    const int level = channelLevel(50, f->CurrVolume());
    EXPECT_EQ(engine.calls.filter("SetVolume(0,").last(), QStringLiteral("SetVolume(0,%1)").arg(level));
}

// Playing switches the output to PA, a fade starts its deck, output changes are allowed while
// playing, and the engine delivers its own events.
class AutoFade : public DecksFixture {
protected:
    void SetUp() override {
        DecksFixture::SetUp();
        gGlobalParams.SwitchOutputToPAOnPlay = kVbTrue;
        gGlobalParams.StartDeckOnFade = kVbTrue;
        gGlobalParams.PreventOutputChgOnPlaying = kVbFalse;
        engine.autoEvents = true;
    }
};

// Picture 5 marks the running fade's button; the other button shows 4 on its press, and the target
// stays 1. At the end deck 0 is silent and deck 1 gets 100*75/100 = 75.
TEST_F(AutoFade, FadeToDeckTwoSwitchesItToPAStartsItAndEndsAtTheEnds) {
    decks->loadRecord(1, lineB);
    decks->routing().imgPlayBackMon_Click(1);
    ASSERT_FALSE(decks->routing().onPA(1));
    engine.clearCalls();

    decks->autoFade().imgAutoFader_MouseUp(1);
    EXPECT_TRUE(decks->autoFade().busy());
    EXPECT_EQ(test::consoleButton(*window, "imgAutoFader", 1)->pictureIndex(), 5);
    EXPECT_TRUE(decks->routing().onPA(1));
    EXPECT_TRUE(engine.hasCall("SetOutputDevice(1,2)"));
    EXPECT_TRUE(engine.hasCall("PlaySound(1)"));

    // A second press while the fade runs only changes that button's picture.
    decks->autoFade().imgAutoFader_MouseUp(0);
    EXPECT_EQ(test::consoleButton(*window, "imgAutoFader", 0)->pictureIndex(), 4);
    EXPECT_EQ(decks->autoFade().target(), 1);

    ASSERT_TRUE(test::waitUntil([&] { return !decks->autoFade().busy(); }));
    EXPECT_EQ(test::crossFader(*window)->CurrVolume(0), 0);
    EXPECT_EQ(test::crossFader(*window)->CurrVolume(1), 100);
    EXPECT_EQ(engine.calls.filter("SetVolume(0,").last(), "SetVolume(0,0)");
    EXPECT_EQ(engine.calls.filter("SetVolume(1,").last(), "SetVolume(1,75)");

    // And back to deck 1.
    decks->autoFade().imgAutoFader_MouseUp(0);
    ASSERT_TRUE(test::waitUntil([&] { return !decks->autoFade().busy(); }));
    EXPECT_EQ(test::crossFader(*window)->CurrVolume(0), 100);
    EXPECT_EQ(test::crossFader(*window)->CurrVolume(1), 0);
}

TEST_F(AutoFade, KnobsStartingApartBothReachTheirEndsBeforeTheFadeEnds) {
    // Levels of knob 0 and knob 1 at the start, for a fade to each deck and each
    // order in which the knobs arrive.
    struct Case { int target, level0, level1; };
    const Case cases[] = {
        {1, 70, 40},  // knob 1 arrives first
        {1, 30, 50},  // knob 0 arrives first
        {0, 30, 50},  // knob 1 arrives first
        {0, 70, 40},  // knob 0 arrives first
    };
    DualHFader* xf = test::crossFader(*window);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "to deck " << c.target << " from " << c.level0 << "/" << c.level1);
        xf->setCurrVolume(0, qint16(c.level0));
        xf->setCurrVolume(1, qint16(c.level1));
        const int end0 = c.target == 1 ? 0 : 100;
        const int end1 = c.target == 1 ? 100 : 0;
        decks->autoFade().imgAutoFader_MouseUp(c.target);
        ASSERT_TRUE(decks->autoFade().busy());
        // Stepped by hand: the timer never runs here, as no event loop turns.
        bool oneArrived = false;
        for (int i = 0; i < 1000 && decks->autoFade().busy(); ++i) {
            // This records that one knob reached its end while the fade still ran, so the fade
            // must wait for the slower knob. The loop is capped at 1000 steps.
            oneArrived = oneArrived || xf->CurrVolume(0) == end0 || xf->CurrVolume(1) == end1;
            decks->autoFade().step();
        }
        EXPECT_TRUE(oneArrived);
        EXPECT_FALSE(decks->autoFade().busy());
        EXPECT_EQ(xf->CurrVolume(0), end0);
        EXPECT_EQ(xf->CurrVolume(1), end1);
    }
}

// A deck already playing gets neither Play nor Resume. With start-on-fade off, fading to deck 1
// leaves the paused deck 0 paused.
TEST_F(AutoFade, PlayingDeckGetsNoPlayAndPausedStaysPausedWithoutStartOnFade) {
    decks->loadRecord(0, lineA);
    engine.player(0).status = PlayerStatus::Playing;
    engine.clearCalls();
    decks->autoFade().imgAutoFader_MouseUp(0);
    ASSERT_TRUE(test::waitUntil([&] { return !decks->autoFade().busy(); }));
    EXPECT_TRUE(commands().filter("Play").isEmpty());
    EXPECT_TRUE(commands().filter("Resume").isEmpty());

    gGlobalParams.StartDeckOnFade = kVbFalse;
    engine.player(0).status = PlayerStatus::Paused;
    decks->autoFade().imgAutoFader_MouseUp(1);
    ASSERT_TRUE(test::waitUntil([&] { return !decks->autoFade().busy(); }));
    EXPECT_TRUE(commands().filter("Resume").isEmpty());
    EXPECT_EQ(engine.player(0).status, PlayerStatus::Paused);
}

TEST_F(AutoFade, ClosedWindowEndsTheFadeTheGlideAndTheClock) {
    decks->loadRecord(0, lineA);
    engine.deliverQueuedEvents();  // SoundLoaded
    decks->transport().imgPlayButt_Click(0);
    decks->autoFade().imgAutoFader_MouseUp(1);
    ASSERT_TRUE(decks->autoFade().busy());
    // Either the glide or the clock timer must be running, so the reset has something to stop.
    ASSERT_TRUE(decks->context().decks[0].tmrVolAdjust.isActive() || decks->context().decks[0].tmrTimeRefresh.isActive());
    // Destroying the window must stop the fade and every deck timer.
    window.reset();
    const auto nothingRuns = [&] {
        EXPECT_FALSE(decks->autoFade().busy());
        for (const DeckState& st : decks->context().decks) {
            EXPECT_FALSE(st.tmrTimeRefresh.isActive());
            EXPECT_FALSE(st.tmrVolAdjust.isActive());
            EXPECT_FALSE(st.tmrPaused.isActive());
            EXPECT_FALSE(st.tmrFFRew.isActive());
        }
    };
    nothingRuns();
    // Events of the engine, which outlives the window, reach no freed widget,
    // and what they would queue or start later does not either.
    engine.emitSoundPaused(0);
    engine.emitSoundStopped(0);
    engine.emitSoundLoaded(1);
    engine.deliverQueuedEvents();
    QCoreApplication::sendPostedEvents();
    nothingRuns();
}

// Deck 7 is out of range and only logs. A later valid press still starts a fade.
TEST_F(AutoFade, BadDeckIsLoggedAndLeavesNoFadeRunning) {
    decks->autoFade().imgAutoFader_MouseUp(7);
    EXPECT_FALSE(decks->autoFade().busy());
    EXPECT_TRUE(errorLog().contains("imgAutoFader_MouseUp"));
    decks->autoFade().imgAutoFader_MouseUp(1);
    EXPECT_TRUE(decks->autoFade().busy());
    ASSERT_TRUE(test::waitUntil([&] { return !decks->autoFade().busy(); }));
}

}  // namespace
