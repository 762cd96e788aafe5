// Master and monitor volume and the PA / monitor switches.
#include <QTest>

#include "common/ConsoleControls.h"
#include "DecksFixture.h"
#include "decks/OutputRouting.h"

using namespace velmora;
using namespace velmora::test;

namespace {

class Routing : public DecksFixture {
protected:
    // Finds the console button named `name` on deck `deck` (0 for A, 1 for B) inside the fixture's
    // window.
    ImageButton* button(const char* name, int deck) { return test::consoleButton(*window, QString::fromLatin1(name), deck); }
};

// The cases pin the knob-to-volume curve: -90 and anything below it give 0, 52 and anything above
// it give 100, and 50 and 51 both land on 99.
TEST(KnobVolume, MapsTheKnobValueToAVolume) {
    const std::pair<float, int> cases[] = {{-90, 0}, {-19, 50}, {0, 63}, {48, 97}, {49, 98},
                                           {50, 99}, {51, 99},  {52, 100}, {90, 100}, {-120, 0}};
    for (const auto& [value, volume] : cases) EXPECT_EQ(knobVolume(value), volume) << value;
}

TEST_F(Routing, BothDecksStartRoutedToPA) {
    EXPECT_TRUE(decks->routing().onPA(0));
    EXPECT_TRUE(decks->routing().onPA(1));
}

// The knob is driven to 52, which knobVolume maps to 100, yet the knob itself is held at 49.
TEST_F(Routing, MasterKnobSetsTheDecksOutputVolumeAndStopsAt49) {
    decks->routing().MstrVol_PitchChanged(52.0f);
    EXPECT_EQ(test::masterVolume(*window)->CurrPitch(), 49.0f);
    // Both decks get the same volume, deck A's call first, each time the master knob moves.
    EXPECT_EQ(engine.calls, QStringList({"SetOutputVolume(0,100)", "SetOutputVolume(1,100)"}));
    engine.clearCalls();
    decks->routing().MstrVol_PitchChanged(-90.0f);
    EXPECT_EQ(engine.calls, QStringList({"SetOutputVolume(0,0)", "SetOutputVolume(1,0)"}));
}

// With the playing guard off, deck B is switched to the monitor first. Then the monitor knob
// moves, and only after that is deck A switched.
TEST_F(Routing, MonitorKnobOnlyStoresTheVolumeForTheNextSwitch) {
    gGlobalParams.PreventOutputChgOnPlaying = kVbFalse;
    decks->routing().imgPlayBackMon_Click(1);
    engine.clearCalls();
    // knobVolume(-19) is 50, so 50 is the stored monitor volume.
    decks->routing().MonVol_PitchChanged(-19.0f);
    EXPECT_EQ(gGlobalParams.MonVol, 50);
    EXPECT_TRUE(engine.calls.isEmpty());
    decks->routing().imgPlayBackMon_Click(0);
    // The stored monitor volume is sent before the output changes. Device 1 is the monitor here,
    // and 2 is PA in the later tests.
    EXPECT_EQ(engine.calls, QStringList({"SetVolume(0,50)", "SetOutputDevice(0,1)"}));
}

// With the playing guard on, a deck whose cross-fader level is 50 is refused, even when it is
// stopped. At level 49 the switch goes through.
TEST_F(Routing, MonitorSwitchIsRefusedWhileTheDeckIsFadedIn) {
    gGlobalParams.PreventOutputChgOnPlaying = kVbTrue;
    decks->loadRecord(0, lineA);
    engine.clearCalls();
    decks->routing().imgPlayBackMon_Click(0);  // cross-fader level 50, stopped deck: refused too
    // A refused switch shows the warning picture 2 on the second LED, sends no command and leaves
    // the deck on PA.
    EXPECT_EQ(button("imgOutputLED2", 0)->pictureIndex(), 2);
    EXPECT_TRUE(commands().isEmpty());
    EXPECT_TRUE(decks->routing().onPA(0)) << "still on PA, not on the monitor";
    // The warning picture drops back to 0 by itself. waitUntil polls for it, and ASSERT ends the
    // test if it never does.
    ASSERT_TRUE(test::waitUntil([&] { return button("imgOutputLED2", 0)->pictureIndex() == 0; }));

    // A cross-fader level of 49 lies under the refusal threshold, so the same click now moves deck
    // A off PA.
    test::crossFader(*window)->setCurrVolume(0, 49);
    decks->routing().imgPlayBackMon_Click(0);
    EXPECT_FALSE(decks->routing().onPA(0));
}

TEST_F(Routing, SwitchesMoveAStoppedTrackWithoutReloadingIt) {
    gGlobalParams.PreventOutputChgOnPlaying = kVbFalse;
    gGlobalParams.MonVol = 60;
    decks->loadRecord(1, lineB);
    // Setting the status to playing and then to stopped leaves the deck cued at 30000 ms, so the
    // test can check that a switch does not reload the track.
    engine.player(1).status = PlayerStatus::Playing;
    engine.player(1).position = 30000;
    engine.player(1).status = PlayerStatus::Stopped;  // cued and stopped at 30 s
    engine.clearCalls();

    decks->routing().imgPlayBackMon_Click(1);
    // Moving to the monitor sends the stored monitor volume (60) first, then device 1.
    EXPECT_EQ(commands(), QStringList({"SetVolume(1,60)", "SetOutputDevice(1,1)"}));
    // After the move the monitor button is lit (2), the PA button is dark (0), and only the second
    // LED shows 1.
    EXPECT_EQ(button("imgPlayBackMon", 1)->pictureIndex(), 2);
    EXPECT_EQ(button("imgPlayBackPA", 1)->pictureIndex(), 0);
    EXPECT_EQ(button("imgOutputLED1", 1)->pictureIndex(), 0);
    EXPECT_EQ(button("imgOutputLED2", 1)->pictureIndex(), 1);
    // The position and volume show that the player was moved, not reloaded.
    EXPECT_EQ(engine.player(1).position, 30000);
    EXPECT_EQ(engine.player(1).volume, 60);

    // A second click on the selected button does nothing.
    engine.clearCalls();
    decks->routing().imgPlayBackMon_Click(1);
    EXPECT_TRUE(engine.calls.isEmpty());

    decks->routing().imgPlayBackPA_MouseUp(1);
    // The way back to PA sends volume 38 and then device 2. The first LED lights again, and the
    // cue point is kept.
    EXPECT_EQ(commands(), QStringList({"SetVolume(1,38)", "SetOutputDevice(1,2)"}));
    EXPECT_TRUE(decks->routing().onPA(1));
    EXPECT_EQ(button("imgOutputLED1", 1)->pictureIndex(), 1);
    EXPECT_EQ(engine.player(1).position, 30000);

    engine.clearCalls();
    // A PA release on a deck already on PA sends nothing, just as the repeated monitor click did.
    decks->routing().imgPlayBackPA_MouseUp(1);
    EXPECT_TRUE(engine.calls.isEmpty());
}

TEST_F(Routing, ButtonsOnTheConsoleDriveTheSwitches) {
    gGlobalParams.PreventOutputChgOnPlaying = kVbFalse;
    // The window must be shown so that QTest's mouse events reach the console buttons.
    window->show();
    QTest::mouseClick(button("imgPlayBackMon", 0), Qt::LeftButton);
    EXPECT_FALSE(decks->routing().onPA(0));
    // The PA switch reacts to a release of any mouse button, not only the left one.
    QTest::mouseClick(button("imgPlayBackPA", 0), Qt::RightButton);  // any button
    EXPECT_TRUE(decks->routing().onPA(0));
    // Only device changes are compared, since volume calls also go into the engine log.
    EXPECT_EQ(engine.calls.filter("SetOutputDevice"), QStringList({"SetOutputDevice(0,1)", "SetOutputDevice(0,2)"}));
}

}  // namespace
