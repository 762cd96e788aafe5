// The pads and the jingle player: what a press sends, when a jingle ends, the
// routing, the volume wedges and the level strip, on the recording engine.
#include <QTest>
#include <functional>

#include "JinglesFixture.h"
#include "common/ScaledPictures.h"
#include "core/Units.h"

using namespace velmora;
using namespace velmora::test;

namespace {

class JinglePadTest : public JinglesFixture {
protected:
    void SetUp() override {
        JinglesFixture::SetUp();
        fileA = home.file(QStringLiteral("a.mp3"));
        fileB = home.file(QStringLiteral("b.mp3"));
        jingles->context().jingleSlots[0] = JingleSlot{fileA, 1000, 3000, 80};
        jingles->context().jingleSlots[1] = JingleSlot{fileB, 500, 1500, 40};
        jingles->ApplyJingles();
        showPanel();
    }
    QString fileA, fileB;
};

TEST_F(JinglePadTest, PressPlaysTheStretchAtTheSlotVolumeAndTheEndTimerEndsIt) {
    // Clears the recorded engine calls so that commands() holds only what the press sends.
    engine.clearCalls();
    pressPad(0);
    // All three calls go to player 2, the jingle player: load the slot's file, play its stored
    // stretch, then set the slot's volume.
    EXPECT_EQ(commands(), QStringList({"LoadSound(2," + fileA + ")", "PlaySoundRange(2,1000,3000)", "SetVolume(2,80)"}));
    EXPECT_TRUE(playing(0));
    // Picture index 2 marks a playing pad; the later tests show 0 as the resting picture and 1 as
    // the hover picture.
    EXPECT_EQ(pad(0)->pictureIndex(), 2);
    ASSERT_NE(jingles->context().activeJingle, nullptr);
    EXPECT_EQ(jingles->context().activeJingle->Index, 0);
    const QTimer& end = jingles->pad().stopTimer();
    EXPECT_TRUE(end.isActive());
    // The end timer runs for stop minus start, 3000 - 1000 = 2000 ms, on a precise timer so the
    // jingle ends on time.
    EXPECT_EQ(end.interval(), 2000);
    EXPECT_EQ(end.timerType(), Qt::PreciseTimer);

    // Waits on the real end timer, with a timeout far past its 2000 ms, for the end to reset the
    // picture, drop the active jingle and stop player 2.
    QTRY_VERIFY_WITH_TIMEOUT(!playing(0), 30000);
    EXPECT_EQ(pad(0)->pictureIndex(), 0);
    EXPECT_EQ(jingles->context().activeJingle, nullptr);
    EXPECT_TRUE(engine.hasCall("StopSound(2)"));
}

TEST_F(JinglePadTest, SecondPressStopsAndAnotherPadReplaces) {
    pressPad(0);
    // The fixture's clock is moved on and the progress tick is called by hand, so the bar is drawn
    // without waiting on its timer.
    clockMs += 1000;
    jingles->context().activeJingle->JingleProgress_Timer();
    ScaledPicture* boxA = panel().progressBox(0);
    // x = 300 lies within the 1000 ms played so far of pad A's stretch.
    EXPECT_NE(shownAt(*boxA, 300, 20), QColor(Qt::black)) << "the bar of pad A is drawn";

    engine.clearCalls();
    pressPad(1);
    // A press on another pad first stops the running jingle, then loads and plays the new pad's
    // stretch at that pad's volume.
    EXPECT_EQ(commands(), QStringList({"StopSound(2)", "LoadSound(2," + fileB + ")", "PlaySoundRange(2,500,1500)", "SetVolume(2,40)"}));
    EXPECT_FALSE(playing(0));
    EXPECT_EQ(pad(0)->pictureIndex(), 0);
    EXPECT_EQ(shownAt(*boxA, 300, 20), QColor(Qt::black)) << "pad A's progress box is cleared";
    EXPECT_TRUE(playing(1));
    EXPECT_EQ(jingles->context().activeJingle->Index, 1);
    // Pad 1's stretch is 1500 - 500 = 1000 ms.
    EXPECT_EQ(jingles->pad().stopTimer().interval(), 1000);

    engine.clearCalls();
    emit pad(1)->mouseDown(2, 0, QPoint(5, 5));  // any button; no move follows
    EXPECT_EQ(commands(), QStringList({"StopSound(2)", "StopSound(2)"})) << "the other pads' reset, then the stop";
    EXPECT_FALSE(playing(1));
    EXPECT_EQ(pad(1)->pictureIndex(), 2) << "keeps the playing picture until the mouse moves";
    // After a stop by press, no end timer is left running and no jingle is active, so nothing ends
    // the pad a second time.
    EXPECT_FALSE(jingles->pad().stopTimer().isActive());
    EXPECT_EQ(jingles->context().activeJingle, nullptr);
    hover(pad(1), QPoint(6, 6));
    EXPECT_EQ(pad(1)->pictureIndex(), 1) << "then the hover picture";
    // The pad that was just stopped starts again from a right-button press.
    pressPad(1, Qt::RightButton);
    EXPECT_TRUE(playing(1)) << "the right button plays as the left does";
}

TEST_F(JinglePadTest, EmptyPadStartsNothingButEndsAnotherPadsJingle) {
    engine.clearCalls();
    // Pad 5 holds no file, so with nothing playing its press sends no engine call at all.
    pressPad(5);
    EXPECT_TRUE(commands().isEmpty());
    EXPECT_FALSE(playing(5));

    JingleEdit* editor = jingles->editor();
    // A track is put into the editor before pad 0 plays, so that the empty press below has a track
    // to hand back to the jingle player.
    editor->NewJingleEdit(jingleTrackLine(QStringLiteral("Song"), QStringLiteral("Artist"), home.file(QStringLiteral("e.mp3"))));
    pressPad(0);
    engine.clearCalls();
    pressPad(5);
    EXPECT_EQ(commands(), QStringList({"StopSound(2)", "LoadSound(2," + home.file(QStringLiteral("e.mp3")) + ")"}))
        << "the jingle stops and the editor's track goes back into the jingle player";
    EXPECT_EQ(jingles->context().activeJingle, nullptr);
    EXPECT_FALSE(playing(0));
}

// Each case writes pad 2's stretch straight into the context, so values that reading a set file
// would correct reach the pad unchanged.
TEST_F(JinglePadTest, EveryLengthIsTimed) {
    struct Case {
        qint32 start, stop;
        int interval;
    };
    // No length, a reversed stretch set in memory, and one longer than 65 535 ms.
    for (const Case c : {Case{4000, 4000, 0}, Case{5000, 4000, 0}, Case{0, 70000, 70000}}) {
        jingles->context().jingleSlots[2] = JingleSlot{fileA, c.start, c.stop, 50};
        // The case's stretch is read at press time, so writing the slot just before the press is
        // enough.
        pressPad(2);
        ASSERT_TRUE(playing(2)) << c.stop;
        EXPECT_EQ(jingles->pad().stopTimer().interval(), c.interval) << c.stop;
        // Even a zero interval is started, so a jingle without length still ends through the end
        // timer.
        EXPECT_TRUE(jingles->pad().stopTimer().isActive()) << c.stop;
        // The progress bar runs only when the stretch has a length above zero.
        EXPECT_EQ(jingles->context().activeJingle->progressTimer().isActive(), c.interval > 0) << "no length, no bar";
        // A jingle of no length is left to end by its timer; a longer one is stopped by a second
        // press, so every round starts with nothing playing.
        if (c.interval == 0) QTRY_VERIFY_WITH_TIMEOUT(!playing(2), 30000);  // it ends at once
        else pressPad(2);
    }
}

// A stop a little past the decoded end (a set from another decoder, a re-encoded
// file) plays to the end of the track; the slot stays as stored, for the next save.
TEST_F(JinglePadTest, StretchBeyondTheTrackPlaysToItsEndAndAFileThatWillNotLoadPlaysNothing) {
    // With the file reported at 2500 ms, the played range is cut to 1000..2500 and the end timer
    // to 2500 - 1000 = 1500 ms.
    engine.durations[fileA] = 2500;  // the slot stops at 3000
    const JingleSlot stored = jingles->context().jingleSlots[0];
    // Two rounds show that the cut is made at every press while the warning reaches the log only
    // once across both rounds.
    for (int round = 0; round < 2; ++round) {
        engine.clearCalls();
        pressPad(0);
        EXPECT_TRUE(playing(0));
        EXPECT_EQ(commands(), QStringList({"LoadSound(2," + fileA + ")", "PlaySoundRange(2,1000,2500)", "SetVolume(2,80)"}));
        EXPECT_EQ(jingles->pad().stopTimer().interval(), 1500) << "ends with the track";
        pressPad(0);
        EXPECT_FALSE(playing(0));
    }
    // The stored slot keeps its stop of 3000 and the rest of its fields; only the range sent to
    // the engine is cut.
    EXPECT_EQ(jingles->context().jingleSlots[0].Path, stored.Path);
    EXPECT_EQ(jingles->context().jingleSlots[0].Start, stored.Start);
    EXPECT_EQ(jingles->context().jingleSlots[0].Stop, stored.Stop);
    EXPECT_EQ(jingles->context().jingleSlots[0].Vol, stored.Vol);
    EXPECT_EQ(panel().detail(0)->text(), fileA);
    EXPECT_EQ(errorLog().count(QStringLiteral("beyond the end")), 1) << "logged once";

    // fileB is made to fail on load: the press leaves pad 1 at rest with no active jingle, logs
    // the failure and keeps the path in its slot.
    engine.failingPaths.insert(fileB);
    pressPad(1);
    EXPECT_FALSE(playing(1));
    EXPECT_EQ(pad(1)->pictureIndex(), 0);
    EXPECT_EQ(jingles->context().activeJingle, nullptr);
    EXPECT_TRUE(errorLog().contains(QStringLiteral("Cannot load")));
    EXPECT_EQ(jingles->context().jingleSlots[1].Path, fileB);
}

// Each pad's stop is measured against its own file: after a short file on one
// pad, a pad whose stop lies past that file's end but inside its own longer
// file plays and shows its whole stretch, and nothing is logged.
TEST_F(JinglePadTest, TheStopIsCheckedAgainstTheNewFilesLength) {
    // Pad 0 plays 0..1000 inside its 1200 ms file; pad 1's stop of 1500 lies past fileA's end but
    // inside fileB's 5000 ms, so nothing is cut.
    engine.durations[fileA] = 1200;
    engine.durations[fileB] = 5000;  // pad 1 stops at 1500
    jingles->context().jingleSlots[0] = JingleSlot{fileA, 0, 1000, 80};
    pressPad(0);
    ASSERT_TRUE(playing(0));
    engine.clearCalls();
    pressPad(1);
    ASSERT_TRUE(playing(1));
    EXPECT_EQ(commands(), QStringList({"StopSound(2)", "LoadSound(2," + fileB + ")", "PlaySoundRange(2,500,1500)", "SetVolume(2,40)"}));
    EXPECT_EQ(errorLog().count(QStringLiteral("beyond the end")), 0);
    // The bar's scale is 1500 - 500 = 1000 units, the whole stretch of pad 1.
    EXPECT_EQ(panel().progressBox(1)->scaleWidth(), 1000.0) << "the bar's length is stop - start";
    EXPECT_EQ(jingles->pad().stopTimer().interval(), 1000);
}

TEST_F(JinglePadTest, MonitorRoutePlaysAtMonitorVolumeAndPARestoresTheSlotVolume) {
    pressPad(0);
    engine.clearCalls();
    // Switching to the monitor sets player 2 to the monitor volume, 60 in this fixture, before
    // moving it to output device 1.
    press(panel().outputMon(), Qt::LeftButton);
    EXPECT_EQ(commands(), QStringList({"SetVolume(2,60)", "SetOutputDevice(2,1)"}));
    EXPECT_EQ(panel().outputMon()->pictureIndex(), 2);
    EXPECT_EQ(panel().outputPA()->pictureIndex(), 0);
    engine.clearCalls();
    press(panel().outputMon(), Qt::LeftButton);
    EXPECT_TRUE(commands().isEmpty()) << "already on the monitor";

    // The right button works on the route buttons as the left does; going back to the PA ends with
    // the slot's volume 80 and output device 2.
    press(panel().outputPA(), Qt::RightButton);
    EXPECT_EQ(commands(), QStringList({"SetVolume(2,60)", "SetVolume(2,80)", "SetOutputDevice(2,2)"}));
    EXPECT_EQ(panel().outputPA()->pictureIndex(), 2);
    EXPECT_EQ(panel().outputMon()->pictureIndex(), 0);
    engine.clearCalls();
    press(panel().outputPA(), Qt::LeftButton);
    EXPECT_TRUE(commands().isEmpty()) << "the jingle player starts on the PA";

    monitorVolume = 35;  // the knob moved since: the next switch asks it again
    press(panel().outputMon(), Qt::LeftButton);
    EXPECT_EQ(commands(), QStringList({"SetVolume(2,35)", "SetOutputDevice(2,1)"}));
}

// Drives the wedge handlers directly with unit positions; each step's expected volume carries on
// from the step before.
TEST_F(JinglePadTest, WedgeDragSetsZeroToHundredAndIgnoresMovesOutside) {
    JinglePad& p = jingles->pad();
    struct Step {
        bool press;
        int buttons;
        double x;
        int vol;  // the slot's volume after the step
    };
    // Positions round half to even: 42.4 gives 42, 57.5 gives 58 and 66.5 gives 66; 100.6 and 130
    // clamp to 100, 0.4 and -0.6 give 0. Moves or presses with buttons 2 or 0 leave the volume
    // where the step before left it.
    const Step steps[] = {{true, 1, 42.4, 42},  {false, 1, 57.5, 58},  {false, 1, 100.4, 100}, {false, 1, 100.6, 100},
                          {false, 1, 130, 100}, {false, 1, 0.4, 0},    {false, 1, -0.6, 0},    {false, 2, 50, 0},
                          {true, 2, 50, 0},     {false, 0, 50, 0},     {true, 1, 66.5, 66}};
    for (const Step& s : steps) {
        if (s.press) p.picJingleVol_MouseDown(3, s.buttons, s.x);
        else p.picJingleVol_MouseMove(3, s.buttons, s.x);
        EXPECT_EQ(jingles->context().jingleSlots[3].Vol, s.vol) << s.x << " buttons " << s.buttons;
    }
    // Through the real widget: the press lands on the unit under the pointer.
    ScaledPicture* wedge = panel().volumeWedge(4);
    // The expected volume is vbRound of the wedge's own unit at the pressed pixel, so the test
    // holds whatever the wedge's scale is.
    press(wedge, QPointF(wedge->width() / 2, 5));
    EXPECT_EQ(jingles->context().jingleSlots[4].Vol, vbRound(wedge->unitX(wedge->width() / 2)));
}

TEST_F(JinglePadTest, WedgeOfThePlayingPadSetsThePlayerVolumeAtOnce) {
    pressPad(0);
    engine.clearCalls();
    // With pad 0 playing, pad 1's wedge changes only pad 1's slot and sends nothing to the player.
    jingles->pad().picJingleVol_MouseDown(1, 1, 30);
    EXPECT_TRUE(commands().isEmpty()) << "another pad's wedge";
    jingles->pad().picJingleVol_MouseDown(0, 1, 30);
    EXPECT_EQ(commands(), QStringList({"SetVolume(2,30)"}));
    EXPECT_EQ(jingles->context().jingleSlots[0].Vol, 30);
}

TEST_F(JinglePadTest, WedgeIsDrawnWithTheColoursOfItsVolume) {
    // The colour function is checked at a low volume, a middle one and the top.
    EXPECT_EQ(jingleWedgeColour(75), QColor(188, 50, 0));
    EXPECT_EQ(jingleWedgeColour(1), QColor(2, 124, 0));
    EXPECT_EQ(jingleWedgeColour(100), QColor(250, 25, 0));
    // A temporary JingleProcess on the shared context is enough to set pad 6's volume and redraw
    // its wedge.
    JingleProcess(jingles->context()).SetJingleVol(6, 75);
    ScaledPicture* wedge = panel().volumeWedge(6);
    EXPECT_EQ(shownAt(*wedge, 75, 90), QColor(188, 50, 0));
    EXPECT_EQ(shownAt(*wedge, 90, 90), QColor(Qt::black)) << "nothing past the volume";
    EXPECT_EQ(shownAt(*wedge, 50, 100), QColor(50, 50, 50)) << "the base line";
    JingleProcess(jingles->context()).SetJingleVol(6, 0);
    // At volume 0 nothing is filled where volume 75 was drawn.
    EXPECT_EQ(shownAt(*wedge, 75, 90), QColor(Qt::black));
}

TEST_F(JinglePadTest, ProgressBarGrowsWithTheClockAndIsThePadsOwn) {
    // A 0..10000 ms stretch gives the bar a scale of 10000 units, so units read as played
    // milliseconds.
    jingles->context().jingleSlots[7] = JingleSlot{fileA, 0, 10000, 50};
    pressPad(7);
    JingleProcess* active = jingles->context().activeJingle.get();
    ASSERT_TRUE(active->progressTimer().isActive());
    // After 1000 ms, x = 450 lies inside the bar and x = 1500 beyond its end.
    clockMs += 1000;
    active->JingleProgress_Timer();
    ScaledPicture* box = panel().progressBox(7);
    EXPECT_EQ(shownAt(*box, 450, 20), QColor(26, 174, 0));
    EXPECT_EQ(shownAt(*box, 1500, 20), QColor(Qt::black)) << "the bar trails the played time";
    // A bar at its full length is pure red.
    EXPECT_EQ(jingleBarColour(10000, 10000), QColor(255, 0, 0));

    // An object without a jingle never stops the playing pad's bar.
    {
        // This object holds no jingle; its tick and its end of life at the closing brace leave the
        // active jingle's progress timer running.
        JingleProcess wedgeOnly(jingles->context());
        wedgeOnly.JingleProgress_Timer();
        EXPECT_FALSE(wedgeOnly.progressTimer().isActive());
    }
    EXPECT_TRUE(active->progressTimer().isActive());
    // 9000 ms more brings the bar to 10000 of 10000, so its end at 9800 is drawn red.
    clockMs += 9000;
    active->JingleProgress_Timer();
    EXPECT_EQ(shownAt(*box, 9800, 20), QColor(255, 0, 0));
}

TEST_F(JinglePadTest, LevelStripShowsThePlayingPadsLevel) {
    // A report on player 2 before any pad plays draws nothing on any of the ten strips.
    engine.emitVUMeterValueChange(2, 16384, 16384);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(shownAt(*panel().levelStrip(i), 127, 25), QColor(Qt::black)) << "no jingle, nothing drawn";
    pressPad(1);
    engine.emitVUMeterValueChange(2, 16384, 16384);  // 50 % + 50 %: a box from 77 to 177
    ScaledPicture* strip = panel().levelStrip(1);
    EXPECT_EQ(shownAt(*strip, 127, 25), QColor(200, 0, 0));
    EXPECT_EQ(shownAt(*strip, 80, 25), QColor(200, 0, 0));
    EXPECT_EQ(shownAt(*strip, 60, 25), QColor(Qt::black));
    engine.emitVUMeterValueChange(0, 32767, 32767);  // a deck's report draws nothing here
    engine.emitVUMeterValueChange(2, 99999, 0);      // clamped: 100 %
    EXPECT_EQ(shownAt(*strip, 80, 25), QColor(200, 0, 0));
    EXPECT_EQ(shownAt(*strip, 70, 25), QColor(Qt::black));
    // ClearJingleLevels darkens the playing pad's strip directly.
    jingles->ClearJingleLevels();
    EXPECT_EQ(shownAt(*strip, 127, 25), QColor(Qt::black));
}

// However a jingle ends, its level strip goes dark: no more level reports reach it.
TEST_F(JinglePadTest, LevelStripGoesDarkWhenTheJingleEnds) {
    struct Case {
        const char* how;
        std::function<void()> end;
    };
    // Every case ends pad 1's jingle a different way; the strip must go dark after each.
    JinglePad& p = jingles->pad();
    const Case cases[] = {
        {"played to its end", [&] { engine.emitSoundDone(2); }},
        {"the end timer", [&] { p.tmrStopJingle_Timer(); }},
        {"a second press", [&] { pressPad(1); }},
        {"another pad", [&] { pressPad(0); }},
        {"an empty pad", [&] { pressPad(5); }},
        {"the editor's preview", [&] { jingles->editor()->PlayJingle(); }},
    };
    // The editor holds a track so that the empty-pad case and the preview case have something to
    // play or give back.
    jingles->editor()->NewJingleEdit(jingleTrackLine(QStringLiteral("Song"), QStringLiteral("Artist"), home.file(QStringLiteral("e.mp3"))));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        p.tmrStopJingle_Timer();  // nothing plays
        pressPad(1);
        ASSERT_TRUE(playing(1));
        // A 50 % report on player 2 lights strip 1, so every case starts from a lit strip.
        engine.emitVUMeterValueChange(2, 16384, 16384);
        ScaledPicture* strip = panel().levelStrip(1);
        ASSERT_EQ(shownAt(*strip, 127, 25), QColor(200, 0, 0));
        c.end();
        EXPECT_EQ(shownAt(*strip, 127, 25), QColor(Qt::black));
    }
}

TEST_F(JinglePadTest, HoverAndResetPicturesLeaveThePlayingPad) {
    pressPad(0);
    hover(pad(3), QPoint(4, 4));
    EXPECT_EQ(pad(3)->pictureIndex(), 1);
    // The reset takes pad 3's hover picture away but leaves the playing pad 0 untouched.
    jingles->ResetJingleButtons(-1, true);
    EXPECT_EQ(pad(3)->pictureIndex(), 0);
    EXPECT_EQ(pad(0)->pictureIndex(), 2) << "a playing pad keeps its picture";
    EXPECT_TRUE(playing(0));
    // The set-menu button's hover picture goes with the console's hover reset.
    hover(panel().selectSet());
    EXPECT_EQ(panel().selectSet()->pictureIndex(), 1);
    // ResetHighlights on the console window also resets the set-menu button's hover picture.
    window->ResetHighlights();
    EXPECT_EQ(panel().selectSet()->pictureIndex(), 0);
}

}  // namespace
