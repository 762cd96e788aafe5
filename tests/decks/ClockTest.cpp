// The deck clock, the end-of-track warning and the progress meter.
#include <QTest>

#include "DecksFixture.h"
#include "controls/DigitalNumeric.h"
#include "controls/ProgMeter.h"
#include "core/Trap.h"
#include "decks/DeckClock.h"
#include "decks/DeckDisplay.h"
#include "decks/PitchResetGlide.h"

using namespace velmora;
using namespace velmora::test;

namespace {

class Clock : public DecksFixture {
protected:
    // Loads a track of `lengthMs` onto the deck and handles its SoundLoaded.
    void loadTrack(int deck, qint32 lengthMs) {
        // The length is registered under the file's path before the load, so the SoundLoaded
        // handling below can read it for this track.
        engine.durations.insert(home.file("a.mp3"), lengthMs);
        decks->loadRecord(deck, lineA);
        // SoundLoaded is emitted by hand, and its handling sets the length row and the meter's
        // scale, as the first test checks.
        engine.emitSoundLoaded(deck);
    }
    void playAt(int deck, qint32 ms) {
        // Status is set with the position because tmrTimeRefresh_Timer draws only for a playing or
        // paused deck (see RefreshDrawsOnlyWhilePlayingOrPaused).
        engine.player(deck).status = PlayerStatus::Playing;
        engine.player(deck).position = ms;
        decks->tmrTimeRefresh_Timer(deck);
    }
    // The position row as shown: digits and their colour (1 blue, 2 red).
    QString shownPosition(int deck) {
        // The seven position digits read hh mm ss and tenths, so 195900 ms reads "0003159".
        QString text;
        int colour = 0;
        for (int i = 0; i < 7; ++i) {
            DigitalNumeric* d = decks->display(deck).positionDigit(i);
            text += QString::number(d->CurrDigit());
            // Each digit is compared with a fresh control drawn in colour 1 and in colour 2. The
            // last match over all seven digits wins, and a row that matches neither gives 0.
            for (int c : {1, 2}) {
                DigitalNumeric ref;
                ref.SetNumberValue(c, d->CurrDigit());
                if (ref.ShownPicture() == d->ShownPicture()) colour = c;
            }
        }
        return text + QStringLiteral("/%1").arg(colour);
    }
    QString shownLength(int deck) {
        QString text;
        // Six length digits, hh mm ss: 225000 ms reads "000345".
        for (int i = 0; i < 6; ++i) text += QString::number(decks->display(deck).lengthDigit(i)->CurrDigit());
        return text;
    }
};

TEST_F(Clock, WarningTurnsTheClockRedInsideThePeriod) {
    loadTrack(0, 225000);  // 3:45
    DeckDisplay& show = decks->display(0);
    EXPECT_EQ(shownLength(0), "000345");
    // The meter's scale is in milliseconds and equals the track length.
    EXPECT_EQ(show.progMeter()->ScaleWidth(), 225000.0);

    // Whole seconds decide. 225 − 195 = 30 s is not yet inside the period, and at 196000 ms, 225 −
    // 196 = 29 s is.
    playAt(0, 195900);  // 3:15.9, 30 s left: not yet
    EXPECT_EQ(shownPosition(0), "0003159/1");
    EXPECT_EQ(show.lblTime()->foreColor(), kLitColour);

    playAt(0, 196000);  // 3:16, 29 s left
    EXPECT_EQ(shownPosition(0), "0003160/2");
    EXPECT_EQ(show.lblTime()->foreColor(), kWarningColour);
    EXPECT_EQ(show.picSMTP()->separatorColour(), kWarningColour);
    EXPECT_EQ(show.picSMTP2()->separatorColour(), kLitColour);  // the length row never turns red
    // The meter redraws only 500 ms or more past its last drawing.
    EXPECT_EQ(show.progMeter()->LastDrawnLevel(), 195900);

    // The warning is worked out again on each refresh, so moving back out of the period restores
    // blue digits and the lit separator.
    playAt(0, 195000);  // rewound
    EXPECT_EQ(shownPosition(0), "0003150/1");
    EXPECT_EQ(show.picSMTP()->separatorColour(), kLitColour);
}

TEST_F(Clock, HourLongTrackWarnsFromItsLastThirtySeconds) {
    // 3930000 ms is 3930 s, which is 1 h 05 min 30 s.
    loadTrack(1, 3930000);  // 1:05:30
    EXPECT_EQ(shownLength(1), "010530");
    playAt(1, 3900000);  // 1:05:00
    EXPECT_EQ(shownPosition(1), "0105000/1");
    // 3901000 ms leaves 29 s, so the digits "0105010" turn red. At 3900000 ms, 30 s are left and
    // they stay blue.
    playAt(1, 3901000);
    EXPECT_EQ(shownPosition(1), "0105010/2");
}

TEST_F(Clock, ZeroPeriodNeverWarns) {
    // With no period even 0:59.9, 100 ms before the end, stays blue.
    gGlobalParams.TrkEndWrnPrd = 0;
    loadTrack(0, 60000);
    playAt(0, 59900);
    EXPECT_EQ(shownPosition(0), "0000599/1");
}

TEST_F(Clock, ShortTrackIsRedFromTheLoadWhileTheSeparatorsStayLit) {
    // A 20 s track lies wholly within the last thirty seconds, so the digits are red while they
    // still read zero.
    loadTrack(0, 20000);
    EXPECT_EQ(shownPosition(0), "0000000/2");
    EXPECT_EQ(decks->context().decks[0].paintState, TimePaint::Warning);
    // SoundLoaded repaints the separators and lblTime normal afterwards.
    EXPECT_EQ(decks->display(0).picSMTP()->separatorColour(), kLitColour);
    EXPECT_EQ(decks->display(0).lblTime()->foreColor(), kLitColour);
}

TEST_F(Clock, RefreshDrawsOnlyWhilePlayingOrPaused) {
    loadTrack(0, 100000);
    // A loaded deck that has not been started is stopped, so the refresh leaves the digits at
    // zero.
    engine.player(0).position = 50000;  // stopped
    decks->tmrTimeRefresh_Timer(0);
    EXPECT_EQ(shownPosition(0), "0000000/1");
    engine.player(0).status = PlayerStatus::Paused;
    decks->tmrTimeRefresh_Timer(0);
    EXPECT_EQ(shownPosition(0), "0000500/1");
}

TEST_F(Clock, LengthTextThatIsNoNumberEndsTheRoutineLogged) {
    // A field that is not a number and a text with only two fields both throw Failure.
    EXPECT_THROW(DeckClock::splitLengthText("03:4x:000"), Failure);
    EXPECT_THROW(DeckClock::splitLengthText("03:45"), Failure);
    const auto p = DeckClock::splitLengthText("1:05:30:250");
    // The first three fields are hours, minutes and seconds: 1·10000 + 5·100 + 30 = 10530.
    EXPECT_EQ(p.hours * 10000 + p.minutes * 100 + p.seconds, 10530);
}

// Shows the window so the meter has real geometry for mouse events, and loads a 200000 ms track on
// deck 0.
class Meter : public Clock {
protected:
    void SetUp() override {
        Clock::SetUp();
        window->show();
        loadTrack(0, 200000);
    }
    QPoint at(double ms) {
        ProgMeter* m = decks->display(0).progMeter();
        // Converts milliseconds to an x one pixel right of the meter's conversion, at half the
        // meter's height.
        return QPoint(int(m->unitsToPixels(ms)) + 1, m->height() / 2);
    }
    void pressAndRelease(double fromMs, double toMs) {
        ProgMeter* m = decks->display(0).progMeter();
        QTest::mousePress(m, Qt::LeftButton, {}, at(fromMs));
        QTest::mouseMove(m, at(toMs));
        QTest::mouseRelease(m, Qt::LeftButton, {}, at(toMs));
    }
};

TEST_F(Meter, ReleaseSeeksAPlayingOrPausedDeckOnly) {
    engine.clearCalls();
    // Deck 0 is still stopped after the load.
    pressAndRelease(100000, 100000);
    EXPECT_TRUE(engine.calls.filter("SetPosition").isEmpty());  // stopped: no seek

    for (PlayerStatus status : {PlayerStatus::Playing, PlayerStatus::Paused}) {
        engine.player(0).status = status;
        engine.clearCalls();
        pressAndRelease(100000, 100000);
        const QStringList seeks = engine.calls.filter("SetPosition(0,");
        ASSERT_EQ(seeks.size(), 1);
        // The call reads "SetPosition(0,N)". The text after the first comma is "N)", and
        // chopped(1) drops the bracket.
        const int to = seeks.first().section(',', 1).chopped(1).toInt();
        // The tolerance absorbs the rounding between meter pixels and milliseconds.
        EXPECT_NEAR(to, 100000, 1500);
        EXPECT_EQ(engine.player(0).position, to);
        EXPECT_EQ(decks->display(0).progMeter()->LastDrawnLevel(), to);
    }
}

TEST_F(Meter, ASeekOnAPausedDeckShowsTheNewPlaceOnTheClockAtOnce) {
    engine.player(0).status = PlayerStatus::Paused;
    engine.player(0).position = 5000;
    decks->tmrTimeRefresh_Timer(0);
    // 5000 ms reads 0:00:05.0.
    ASSERT_EQ(shownPosition(0), "0000050/1");
    decks->clock().ProgMeter_MouseUp(0, 100000.0f, 0, 100000.0f);
    EXPECT_EQ(engine.player(0).position, 100000);
    // 100000 ms is 1 min 40 s, drawn at once although the clock's timer stays off.
    EXPECT_EQ(shownPosition(0), "0001400/1");
    EXPECT_FALSE(decks->context().decks[0].tmrTimeRefresh.isActive()) << "the paused clock's timer stays off";
}

TEST_F(Meter, ArmedPitchResetTakesTheRangeAndDoesNotSeek) {
    DeckState& st = decks->context().decks[0];
    decks->pitchReset().imgDefBPM_Click(0);  // armed: the 5 s disarm timer runs
    ASSERT_TRUE(decks->context().decks[0].defBPMArmed);
    engine.player(0).status = PlayerStatus::Playing;
    engine.clearCalls();
    // Pressing while armed stops the disarm timer.
    decks->clock().ProgMeter_MouseDown(0, 60000.0f);
    EXPECT_FALSE(st.tmrResetDefBPM.isActive());  // held armed while the user drags
    // Pressed at 60000 and released at 90000, the armed deck stores that range and starts
    // tmrDefBPM instead of seeking.
    decks->clock().ProgMeter_MouseUp(0, 90000.0f, 0, 60000.0f);
    EXPECT_TRUE(st.tmrDefBPM.isActive());
    EXPECT_EQ(st.defBPMRange.start, 60000.0f);
    EXPECT_EQ(st.defBPMRange.end, 90000.0f);
    EXPECT_TRUE(engine.calls.filter("SetPosition").isEmpty());
    // Past the first million milliseconds the range is held exactly.
    decks->clock().ProgMeter_MouseUp(0, 3630000.0f, 0, 3600000.0f);
    EXPECT_EQ(st.defBPMRange.start, 3600000.0f);
    EXPECT_EQ(st.defBPMRange.end, 3630000.0f);
    // A second click disarms the reset and stops its timer.
    decks->pitchReset().imgDefBPM_Click(0);
    EXPECT_FALSE(decks->context().decks[0].defBPMArmed);
    EXPECT_FALSE(st.tmrDefBPM.isActive());
}

TEST_F(Meter, HoverShowsTheTimeOnlyWithALoadedTrack) {
    DeckLabel* label = decks->display(0).lblSetPos();
    // 83456 ms is 1 min 23.456 s.
    decks->clock().ProgMeter_MouseMove(0, 83456.0f);
    EXPECT_EQ(label->text(), "00:01:23.456");
    EXPECT_EQ(label->foreColor(), kLitColour);
    decks->clock().ProgMeter_MouseMove(1, 83456.0f);  // deck 2 holds no track
    // With no track, the label keeps its zero text.
    EXPECT_EQ(decks->display(1).lblSetPos()->text(), "00:00:00.000");
}

}  // namespace
