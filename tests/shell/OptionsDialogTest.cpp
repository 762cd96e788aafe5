/*
 * Tests the options dialog in two layers. Pure functions (readOptionNumbers, listOutputDevices,
 * rowOfDevice, deviceForPlayer) are checked without widgets. The dialog itself is checked shown
 * over a RecordingAudioEngine, whose call log shows which device names were asked for and which
 * players were bound. The dialog reads and writes process-wide settings (gHardware,
 * gHardwareNames, gGlobalParams, gGlobalColors, gSpeedMethod), so the fixture resets and seeds
 * them before each test and resets them again after it. OK stores and binds and leaves the dialog
 * open. Button 1 closes it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include "common/Mouse.h"
#include "common/RecordingAudioEngine.h"
#include "common/TestEnv.h"
#include "controls/CheckLabel.h"
#include "controls/LabelButton.h"
#include "core/SettingsRecords.h"
#include "core/files/DataFolder.h"
#include "shell/OptionsDialog.h"
#include "controls/PaintedPanel.h"
#include "skin/console/TwipCanvas.h"

using namespace velmora;
namespace t = velmora::test;

// ---- the numbers, the device lists and the binding, without widgets ----

struct NumbersCase {
    // The name becomes the instance's test name. The two texts are what the user typed. The two
    // values are checked only when reads is true.
    const char* name;
    const char* warning;
    const char* beats;
    bool reads;
    int warningValue, beatsValue;
};

class OptionNumbersTest : public ::testing::TestWithParam<NumbersCase> {};

// Numbers and message are exclusive: a result carries numbers exactly when its message is empty,
// so a refusal always explains itself.
TEST_P(OptionNumbersTest, ReadsBothOrRefusesWithAMessage) {
    const NumbersCase& c = GetParam();
    const OptionNumbersResult r = readOptionNumbers(QString::fromLatin1(c.warning), QString::fromLatin1(c.beats));
    ASSERT_EQ(r.numbers.has_value(), c.reads);
    EXPECT_EQ(r.message.isEmpty(), c.reads);
    if (c.reads) {
        EXPECT_EQ(r.numbers->trkEndWrnPrd, c.warningValue);
        EXPECT_EQ(r.numbers->bpmBeats, c.beatsValue);
    }
}

// The ranges the cases pin: a warning period from 0 to 32767 and a beat count from 2 to 255.
// Halves round to even, so "2.5" gives 2 and "4.5" gives 4. Empty text or a word is refused like
// an out-of-range number.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionNumbersTest,
    ::testing::Values(NumbersCase{"PlainNumbers", "20", "8", true, 20, 8},
                      NumbersCase{"HalvesRoundToEven", "2.5", "4.5", true, 2, 4},
                      NumbersCase{"SmallestBeatCount", "0", "2", true, 0, 2},
                      NumbersCase{"LargestBeatCount", "32767", "255", true, 32767, 255},
                      NumbersCase{"BeatCountOfOneWouldDivideByZero", "20", "1", false, 0, 0},
                      NumbersCase{"BeatCountOfZero", "20", "0", false, 0, 0},
                      NumbersCase{"BeatCountTooLarge", "20", "300", false, 0, 0},
                      NumbersCase{"BeatCountAWord", "20", "abc", false, 0, 0},
                      NumbersCase{"NegativeWarningPeriod", "-1", "8", false, 0, 0},
                      NumbersCase{"WarningPeriodTooLarge", "40000", "8", false, 0, 0},
                      NumbersCase{"EmptyWarningPeriod", "", "8", false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Index 3 is asked even though it equals the count. The whitespace-only name at index 1 counts as
// empty and is dropped. Entries therefore keep the device index, not the row: entries[1] is device
// 2. rowOfDevice answers the row, and -1 for an unknown name.
TEST(OptionsModel, DeviceListsAskEveryIndexUpToTheCountAndSkipEmptyNames) {
    QList<int> asked;
    const QMap<int, QString> names{{0, QStringLiteral("Default output")}, {1, QStringLiteral("  ")},
                                   {2, QStringLiteral("PA_Out")}, {3, QStringLiteral("Monitor_Out")}};
    const QVector<DeviceEntry> entries = listOutputDevices(3, [&](int i) {
        asked << i;
        return names.value(i);
    });
    EXPECT_EQ(asked, (QList<int>{0, 1, 2, 3}));
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[1].index, 2);
    EXPECT_EQ(entries[2].name, QStringLiteral("Monitor_Out"));
    EXPECT_EQ(rowOfDevice(entries, QStringLiteral("Monitor_Out")), 2);
    EXPECT_EQ(rowOfDevice(entries, QStringLiteral("Gone")), -1);
}

// Players 0, 1 and 2 take the deck 1, deck 2 and jingle PA devices on the PA route. The Monitor
// route always gives OutputMonitor. Player 3 gets the monitor device (4) even when asked for PA.
TEST(OptionsModel, EachPlayerIsBoundToTheDeviceOfItsRoute) {
    Hardware hw;
    hw.OutputDeck1PA = 1;
    hw.OutputDeck2PA = 2;
    hw.OutputJinglePA = 3;
    hw.OutputMonitor = 4;
    struct Case {
        int player;
        PlayerRoute route;
        int device;
    };
    const Case cases[] = {{0, PlayerRoute::PA, 1},      {0, PlayerRoute::Monitor, 4}, {1, PlayerRoute::PA, 2},
                          {1, PlayerRoute::Monitor, 4}, {2, PlayerRoute::PA, 3},      {2, PlayerRoute::Monitor, 4},
                          {3, PlayerRoute::PA, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(deviceForPlayer(c.player, c.route, hw), c.device) << "player " << c.player;
}

// ---- the dialog ----

namespace {
class OptionsDialogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears stored settings so no test sees what an earlier one saved.
        resetSettingsRecords();
        // Four names, so device 1 is PA_Out and device 2 is Monitor_Out. Both decks and the
        // jingles start on PA_Out and the monitor on Monitor_Out.
        engine.deviceNames = {QStringLiteral("Default output"), QStringLiteral("PA_Out"), QStringLiteral("Monitor_Out"),
                              QStringLiteral("Headphones")};
        engine.connectOutput();
        gHardware.OutputDeck1PA = 1;
        gHardware.OutputDeck2PA = 1;
        gHardware.OutputJinglePA = 1;
        gHardware.OutputMonitor = 2;
        gGlobalParams.TrkEndWrnPrd = 20;
        gGlobalParams.BPMBeats = 8;
        // These two colours are the ones the hover tests expect on unhighlighted and highlighted
        // buttons.
        gGlobalColors.MenuForeCol = 0xFFFFFF;
        gGlobalColors.MenuHighlightCol = 0x00C800;
        gSpeedMethod = SpeedStretch;
    }
    // The QPointer is null if the dialog deleted itself on closing, and deleting null does
    // nothing, so both ways out are covered.
    void TearDown() override {
        delete dialog.data();
        resetSettingsRecords();
    }
    // Builds a new dialog over the shared engine for each call. Hooks default to empty unless a
    // test supplies routeOf.
    OptionsDialog& open(OptionsHooks hooks = {}) {
        dialog = new OptionsDialog(engine, std::move(hooks));
        dialog->show();
        return *dialog;
    }
    t::TempHome home;
    RecordingAudioEngine engine;
    QPointer<OptionsDialog> dialog;
};
}  // namespace

// Buttons 2 and 3 switch between pages 0 and 1. The chosen button reads 200 at first and 255 once
// chosen by a click, and it gets the arrow cursor. The other goes back to MenuForeCol and the
// bitmap cursor.
TEST_F(OptionsDialogFixture, PageButtonsShowTheirPageAndMarkTheChosenButton) {
    OptionsDialog& d = open();
    EXPECT_TRUE(d.page(0)->isVisible());
    EXPECT_EQ(d.button(2)->foreColor(), 200);
    t::click(d.button(3));
    EXPECT_TRUE(d.page(1)->isVisible());
    EXPECT_FALSE(d.page(0)->isVisible());
    EXPECT_FALSE(d.page(2)->isVisible());
    EXPECT_EQ(d.button(3)->foreColor(), 255);
    EXPECT_EQ(d.button(3)->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(d.button(2)->foreColor(), 0xFFFFFF);
    EXPECT_EQ(d.button(2)->cursor().shape(), Qt::BitmapCursor);
    // The hover colouring passes over the chosen button: it stays red.
    t::hover(d.button(0));
    EXPECT_EQ(d.button(0)->foreColor(), 0x00C800);
    EXPECT_EQ(d.button(3)->foreColor(), 255);
}

// After button 1 the QPointer turning null shows the dialog deleted itself. The global is
// unchanged, and reopening shows the option unticked again because the dialog reads the stored
// value.
TEST_F(OptionsDialogFixture, DoneStoresNothingAndOKThenDoneKeepsTheChange) {
    gGlobalParams.AutoSaveVolChanges = kVbFalse;
    {
        OptionsDialog& d = open();
        t::click(d.option(1));
        EXPECT_TRUE(d.option(1)->Selected());
        t::click(d.button(1));
        EXPECT_TRUE(t::waitUntil([&] { return dialog.isNull(); }));
        EXPECT_EQ(gGlobalParams.AutoSaveVolChanges, kVbFalse);
    }
    OptionsDialog& d = open();
    EXPECT_FALSE(d.option(1)->Selected());
    t::click(d.option(1));
    t::click(d.button(0));
    EXPECT_TRUE(dialog) << "OK leaves the dialog open";
    t::click(d.button(1));
    EXPECT_EQ(gGlobalParams.AutoSaveVolChanges, kVbTrue);
}

// Exactly one speed box is ticked after every click, the method in force, also
// when the ticked box is clicked again.
TEST_F(OptionsDialogFixture, ExactlyTheSpeedMethodInForceIsTickedAfterEveryClick) {
    // Starting on pitch means box 1 is ticked on opening. The click table then clicks each ticked
    // box a second time, which must not untick it.
    gSpeedMethod = SpeedPitch;
    OptionsDialog& d = open();
    EXPECT_FALSE(d.speedBox(0)->Selected());
    EXPECT_TRUE(d.speedBox(1)->Selected());
    const struct {
        int box;
        int method;
    } clicks[] = {{0, SpeedStretch}, {0, SpeedStretch}, {1, SpeedPitch}, {1, SpeedPitch}, {0, SpeedStretch}};
    for (const auto& c : clicks) {
        t::click(d.speedBox(c.box));
        EXPECT_EQ(gSpeedMethod, c.method) << "stored at the click, before OK";
        EXPECT_EQ(d.speedBox(0)->Selected(), c.method == SpeedStretch);
        EXPECT_EQ(d.speedBox(1)->Selected(), c.method == SpeedPitch);
    }
}

// Only text that is not a number reverts on focus-out, to the stored 8. "300" is a number, so it
// survives here and is refused later by OK.
TEST_F(OptionsDialogFixture, AWordInTheBeatCountGoesBackToTheStoredCountWhenTheFocusLeaves) {
    OptionsDialog& d = open();
    t::click(d.button(3));
    QLineEdit* beats = d.numberBox(1);
    beats->setText(QStringLiteral("abc"));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(beats, &out);
    EXPECT_EQ(beats->text(), QStringLiteral("8"));
    beats->setText(QStringLiteral("300"));
    QApplication::sendEvent(beats, &out);
    EXPECT_EQ(beats->text(), QStringLiteral("300")) << "a number stays; its range is checked at OK";
}

// One bad field must block every change made in the same dialog. The ticked option, the new
// warning period and the device picked in list 0 all stay unstored, and SetOutputDevice is never
// called.
TEST_F(OptionsDialogFixture, ARefusedNumberStoresNothingAndSaysWhy) {
    OptionsDialog& d = open();
    t::click(d.option(1));           // a changed option
    d.numberBox(0)->setText(QStringLiteral("30"));  // a good warning period
    d.deviceList(0)->setCurrentIndex(2);            // and a new device
    for (const char* bad : {"300", "1", "0"}) {
        d.numberBox(1)->setText(QString::fromLatin1(bad));
        // Clearing before each OK lets every pass judge only that click's engine calls.
        engine.clearCalls();
        t::click(d.button(0));
        EXPECT_EQ(gGlobalParams.BPMBeats, 8) << bad;
        EXPECT_EQ(gGlobalParams.TrkEndWrnPrd, 20) << bad;
        EXPECT_EQ(gGlobalParams.AutoSaveVolChanges, kVbFalse) << bad;
        EXPECT_EQ(gHardware.OutputDeck1PA, 1) << bad;
        EXPECT_FALSE(engine.calls.join(' ').contains(QStringLiteral("SetOutputDevice"))) << bad;
        EXPECT_TRUE(d.message().contains(QStringLiteral("Beat Count"))) << bad;
    }
    // A refusal is also written to the error log under the SetGPs name.
    EXPECT_TRUE(t::readBytes(errorLogFile()).contains("SetGPs"));
    // A refused warning period blocks the now valid beat count of 4 too. The message names the
    // failing field.
    d.numberBox(0)->setText(QStringLiteral("-5"));
    d.numberBox(1)->setText(QStringLiteral("4"));
    t::click(d.button(0));
    EXPECT_TRUE(d.message().contains(QStringLiteral("Warning Period")));
    EXPECT_EQ(gGlobalParams.BPMBeats, 8);
    d.numberBox(0)->setText(QStringLiteral("30"));
    t::click(d.button(0));
    // Once both numbers read, the message clears and every held change, the option included, is
    // stored together.
    EXPECT_TRUE(d.message().isEmpty());
    EXPECT_EQ(gGlobalParams.BPMBeats, 4);
    EXPECT_EQ(gGlobalParams.TrkEndWrnPrd, 30);
    EXPECT_EQ(gGlobalParams.AutoSaveVolChanges, kVbTrue);
}

// Each of the four lists asks for index 3 once: 0 up to the count of 3, inclusive. No list goes
// past it to index 4. List 0 holds all four names.
TEST_F(OptionsDialogFixture, WithThreeDevicesEachIndexUpToThreeIsAskedForEveryList) {
    open();
    int askedThree = 0, askedFour = 0;
    for (const QString& call : std::as_const(engine.calls)) {
        askedThree += call == QStringLiteral("GetOutputDeviceName(3)");
        askedFour += call == QStringLiteral("GetOutputDeviceName(4)");
    }
    EXPECT_EQ(askedThree, 4);
    EXPECT_EQ(askedFour, 0);
    EXPECT_EQ(dialog->deviceList(0)->count(), 4);
}

// Changing only the jingle list to Headphones (index 3) stores both index and name. OK then
// rebinds every player in order 0 to 3, with player 3 on the monitor device 2.
TEST_F(OptionsDialogFixture, OKStoresIndexAndNameAndBindsJinglesAndMonitor) {
    OptionsDialog& d = open();
    EXPECT_EQ(d.deviceList(0)->currentText(), QStringLiteral("PA_Out"));
    EXPECT_EQ(d.deviceList(3)->currentText(), QStringLiteral("Monitor_Out"));
    d.deviceList(2)->setCurrentIndex(d.deviceList(2)->findText(QStringLiteral("Headphones")));
    engine.clearCalls();
    t::click(d.button(0));
    EXPECT_EQ(gHardware.OutputJinglePA, 3);
    EXPECT_EQ(gHardwareNames[2], QStringLiteral("Headphones"));
    EXPECT_EQ(gHardwareNames[3], QStringLiteral("Monitor_Out"));
    EXPECT_EQ(engine.calls.filter(QStringLiteral("SetOutputDevice")),
              (QStringList{QStringLiteral("SetOutputDevice(0,1)"), QStringLiteral("SetOutputDevice(1,1)"),
                           QStringLiteral("SetOutputDevice(2,3)"), QStringLiteral("SetOutputDevice(3,2)")}));
}

// routeOf puts players 1 and 2 on the Monitor route. Moving the monitor list to Headphones binds
// them, and player 3, to device 3, while player 0 stays on PA_Out.
TEST_F(OptionsDialogFixture, APlayerOnTheMonitorStaysOnTheMonitor) {
    OptionsHooks hooks;
    hooks.routeOf = [](int player) { return player == 1 || player == 2 ? PlayerRoute::Monitor : PlayerRoute::PA; };
    OptionsDialog& d = open(hooks);
    d.deviceList(3)->setCurrentIndex(d.deviceList(3)->findText(QStringLiteral("Headphones")));
    engine.clearCalls();
    t::click(d.button(0));
    EXPECT_EQ(engine.calls.filter(QStringLiteral("SetOutputDevice")),
              (QStringList{QStringLiteral("SetOutputDevice(0,1)"), QStringLiteral("SetOutputDevice(1,3)"),
                           QStringLiteral("SetOutputDevice(2,3)"), QStringLiteral("SetOutputDevice(3,3)")}));
}

// Index 9 has no name, so only list 1 has no selection (-1) and the miss is logged under
// GetDevices. OK keeps the stored 9 and sends no SetOutputDevice for player 1.
TEST_F(OptionsDialogFixture, AMissingDeviceLeavesOnlyItsListUnselectedAndUnbound) {
    gHardware.OutputDeck2PA = 9;  // no such device: the server answers an empty name
    OptionsDialog& d = open();
    // Row 1, because index 0, "Default output", is also listed.
    EXPECT_EQ(d.deviceList(0)->currentIndex(), 1);
    EXPECT_EQ(d.deviceList(1)->currentIndex(), -1);
    EXPECT_EQ(d.deviceList(2)->currentText(), QStringLiteral("PA_Out"));
    EXPECT_EQ(d.deviceList(3)->currentText(), QStringLiteral("Monitor_Out"));
    EXPECT_TRUE(t::readBytes(errorLogFile()).contains("GetDevices"));
    engine.clearCalls();
    t::click(d.button(0));
    EXPECT_EQ(gHardware.OutputDeck2PA, 9);
    EXPECT_EQ(engine.calls.filter(QStringLiteral("SetOutputDevice")),
              (QStringList{QStringLiteral("SetOutputDevice(0,1)"), QStringLiteral("SetOutputDevice(2,1)"),
                           QStringLiteral("SetOutputDevice(3,2)")}));
}

// The first move colours at once. After a recolouring, the next two moves do nothing and the third
// colours again. The chosen page button is skipped throughout.
TEST_F(OptionsDialogFixture, HoveringOKColoursItOnTheFirstMoveOnly) {
    OptionsDialog& d = open();
    t::hover(d.button(0));
    EXPECT_EQ(d.button(0)->foreColor(), 0x00C800);
    EXPECT_EQ(d.button(1)->foreColor(), 0xFFFFFF);
    EXPECT_EQ(d.button(2)->foreColor(), 200) << "the selected page button keeps its colour";
    t::hover(d.button(1));
    t::hover(d.button(1));
    EXPECT_EQ(d.button(1)->foreColor(), 0xFFFFFF) << "two moves after a recolouring change nothing";
    t::hover(d.button(1));
    EXPECT_EQ(d.button(1)->foreColor(), 0x00C800);
    EXPECT_EQ(d.button(0)->foreColor(), 0xFFFFFF);
}
