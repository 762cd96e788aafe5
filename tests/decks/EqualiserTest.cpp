// The ten-band EQ of both decks: fader releases, the stored per-track EQ, the
// flat button, the fader tooltips and the EQ options menu.
#include <QTest>

#include "common/MenuItem.h"
#include "common/ConsoleControls.h"
#include "DecksFixture.h"
#include "controls/LabelButton.h"
#include "controls/VEQFader.h"
#include "decks/DeckEqualiser.h"
#include "shell/PopUpMenuWindow.h"
#include "controls/ImageButton.h"
#include "controls/PaintedPanel.h"
#include "skin/console/TwipCanvas.h"

using namespace velmora;
using namespace velmora::test;

namespace {

class Equaliser : public DecksFixture {
protected:
    // The tick beside EQ option `item`, in the order the menu made them.
    static ImageButton* eqTick(PopUpMenuWindow* menu, int item) {
        // value() gives null if the panel holds fewer ticks than item + 1.
        return menu->panel(MenuPanel::EQMenu)->findChildren<ImageButton*>().value(item);
    }
    VEQFader* fader(int deck, int band) { return test::eqFader(*window, deck, band); }
    // A fader moved by the user: the position, then its release.
    void release(int deck, int band, qint16 gain) {
        fader(deck, band)->setCurrGain(gain);
        // The gain is set before the signal is emitted, so whatever handles the release sees the
        // new position.
        emit fader(deck, band)->EQBandChanged();
    }
    void options(bool perTrack, bool autoSave, bool autoLoad) {
        // Writes the three options as kVbTrue or kVbFalse into the global parameters.
        gGlobalParams.PerTrackEQ = perTrack ? kVbTrue : kVbFalse;
        gGlobalParams.AutoSaveEQChanges = autoSave ? kVbTrue : kVbFalse;
        gGlobalParams.AutoLoadEQChanges = autoLoad ? kVbTrue : kVbFalse;
    }
    QString storedEq(int entry) const { return splitRecord(playlist.PlaylistEntryAt(entry).Detail).value(FieldEQSettings); }
    // Counts the ApplyPL1Results hook calls, which these tests treat as playlist redraws.
    int redraws() const { return hookCalls.filter("ApplyPL1Results").size(); }
};

TEST_F(Equaliser, ReleasedFaderSendsItsBandAndStoresTheTrackEqOnlyWithBothOptions) {
    struct Case {
        bool perTrack, autoSave;
        bool stores;
    };
    // Only with both options on is the EQ stored. With either off the EQ stays flat and nothing is
    // saved, yet the band is still sent and the playlist redrawn once.
    for (const Case c : {Case{true, true, true}, {false, true, false}, {true, false, false}}) {
        options(c.perTrack, c.autoSave, false);
        decks->loadRecord(0, lineA);
        engine.clearCalls();
        saves.clear();
        hookCalls.clear();
        release(0, 4, 50);
        const std::string label = c.perTrack ? (c.autoSave ? "both on" : "auto-save off") : "per-track off";
        // Fader 50 reaches the player as -8 and is stored as 8: the examples fit 15 stored units
        // to 100 fader units (50 × 15 / 100 = 7.5, shown as 8), with the sign flipped for the
        // player.
        EXPECT_EQ(engine.calls.filter("SetEQGain"), QStringList({"SetEQGain(0,4,-8)"})) << label;
        EXPECT_EQ(storedEq(1), c.stores ? "0~0~0~8~0~0~0~0~0~0" : "0~0~0~0~0~0~0~0~0~0") << label;
        ASSERT_EQ(saves.size(), c.stores ? 1 : 0) << label;
        if (c.stores) {
            EXPECT_EQ(saves[0], "1|TRKID1|" + playlist.PlaylistEntryAt(1).Detail);
        }
        EXPECT_EQ(redraws(), 1) << label;
        // Back to flat for the next case, as stored.
        setEntryDetail(playlist, 1, lineA);
        fader(0, 4)->setCurrGain(0);
        engine.player(0).status = PlayerStatus::Empty;
    }
}

TEST_F(Equaliser, WithoutATrackAFaderSendsAndStoresNothing) {
    options(true, true, true);
    // Deck index 1 has no track loaded in this test.
    release(1, 2, 100);
    EXPECT_TRUE(engine.calls.filter("SetEQGain").isEmpty());
    EXPECT_TRUE(saves.isEmpty());
    EXPECT_EQ(redraws(), 0);
}

TEST_F(Equaliser, StoredEqComesBackOnTheFadersAndThePlayer) {
    const QString line = deckTrackLine("TRKID3", "Eq", "X", "Pop", "1", home.file("e.mp3"), "75", "0",
                                       "0~3~-15~0~0~0~0~0~0~15");
    playlist.AppendPlaylistEntry({"TRKID3", line, false});
    options(true, false, true);
    decks->loadRecord(1, line);
    // Stored 3 gives fader 20, -15 gives -100 and 15 gives 100; the player gets each stored value
    // with its sign flipped.
    EXPECT_EQ(fader(1, 1)->CurrGain(), 0);
    EXPECT_EQ(fader(1, 2)->CurrGain(), 20);
    EXPECT_EQ(fader(1, 3)->CurrGain(), -100);
    EXPECT_EQ(fader(1, 10)->CurrGain(), 100);
    const QStringList gains = engine.calls.filter("SetEQGain(1,");
    EXPECT_TRUE(gains.contains("SetEQGain(1,2,-3)"));
    EXPECT_TRUE(gains.contains("SetEQGain(1,3,15)"));
    EXPECT_TRUE(gains.contains("SetEQGain(1,10,-15)"));
    // All ten bands are sent on load, flat ones included; nothing is saved because auto-save is
    // off.
    EXPECT_EQ(gains.size(), 10);
    EXPECT_TRUE(saves.isEmpty());
    // Deck 1's faders are untouched.
    for (int b = 1; b <= 10; ++b) EXPECT_EQ(fader(0, b)->CurrGain(), 0);
}

TEST_F(Equaliser, FaultyStoredValuesAreClampedOrZeroAndLoggedWhileTheOtherBandsApply) {
    // Only four bands are given: 99 is out of range, "loud" is not a number, and the six missing
    // bands read as 0.
    const QString line = deckTrackLine("TRKID3", "Eq", "X", "Pop", "1", home.file("e.mp3"), "75", "0", "99~-4~loud~2");
    playlist.AppendPlaylistEntry({"TRKID3", line, false});
    options(true, false, true);
    decks->loadRecord(0, line);
    // 99 is clamped to 15, giving fader 100 and player -15; -4 gives -27 and 4; "loud" gives 0; 2
    // gives 13 and -2.
    EXPECT_EQ(fader(0, 1)->CurrGain(), 100);
    EXPECT_EQ(fader(0, 2)->CurrGain(), -27);
    EXPECT_EQ(fader(0, 3)->CurrGain(), 0);
    EXPECT_EQ(fader(0, 4)->CurrGain(), 13);
    EXPECT_EQ(engine.calls.filter("SetEQGain(0,"),
              QStringList({"SetEQGain(0,1,-15)", "SetEQGain(0,2,4)", "SetEQGain(0,3,0)", "SetEQGain(0,4,-2)",
                           "SetEQGain(0,5,0)", "SetEQGain(0,6,0)", "SetEQGain(0,7,0)", "SetEQGain(0,8,0)",
                           "SetEQGain(0,9,0)", "SetEQGain(0,10,0)"}));
    const QString log = errorLog();
    EXPECT_TRUE(log.contains("ApplyEQ"));
    EXPECT_TRUE(log.contains("loud"));
    EXPECT_TRUE(log.contains("clamped"));
}

TEST_F(Equaliser, FlatZeroesTheDeckAndSavesOnceKeepingTheOptionSetInThisRun) {
    struct Case {
        bool track;
        bool autoSave;
        int sent, saves, redraws;
    };
    // Deck 2 holds no track until the first case that loads one.
    for (const Case c : {Case{false, true, 0, 0, 0}, {true, true, 10, 1, 1}, {true, false, 10, 0, 1}}) {
        options(true, c.autoSave, false);
        if (c.track) {
            // Marks the player empty before the load, as the first Equaliser test does between its
            // loads.
            engine.player(1).status = PlayerStatus::Empty;
            decks->loadRecord(1, lineB);
        }
        // Faders start at 10, 20 … 100, so the flat button has a value to clear on each band.
        for (int b = 1; b <= 10; ++b) fader(1, b)->setCurrGain(qint16(10 * b));
        engine.clearCalls();
        saves.clear();
        hookCalls.clear();
        decks->equaliser().imgEQFlat_Click(1);
        const std::string label = std::string(c.track ? "track" : "no track") + (c.autoSave ? ", auto-save on" : ", auto-save off");
        for (int b = 1; b <= 10; ++b) EXPECT_EQ(fader(1, b)->CurrGain(), 0) << label;
        const QStringList sent = engine.calls.filter("SetEQGain");
        EXPECT_EQ(sent.size(), c.sent) << label;
        // Every band sent carries gain 0.
        for (const QString& call : sent) EXPECT_TRUE(call.endsWith(",0)")) << label << call.toStdString();
        EXPECT_EQ(saves.size(), c.saves) << label;
        if (c.saves) {
            EXPECT_EQ(storedEq(2), "0~0~0~0~0~0~0~0~0~0");
        }
        EXPECT_EQ(redraws(), c.redraws) << label;
        // The option set in this run stays as it is (the settings store is not read).
        EXPECT_EQ(bool(gGlobalParams.AutoSaveEQChanges), c.autoSave) << label;
    }
    for (int b = 1; b <= 10; ++b) EXPECT_EQ(fader(0, b)->CurrGain(), 0) << "deck 1 is untouched";
}

TEST_F(Equaliser, StartUpLabelsEveryFaderWithItsBandFrequency) {
    // 999, 1000 and 1250 sit at the Hz/kHz switch: 999 stays "999Hz", 1000 shows "1kHz" and 1250
    // shows "1.2kHz".
    const qint16 hz[10] = {80, 150, 300, 600, 999, 1000, 1250, 4800, 12000, 15000};
    for (int b = 1; b <= 10; ++b) gEQBands[size_t(b)].Frequency = hz[b - 1];
    fader(0, 6)->setCurrGain(40);
    // The call also sets every fader to 0, as band 6, set to 40 just above, shows.
    decks->equaliser().SetEQSliders();
    const char* tips[10] = {"80Hz", "150Hz", "300Hz", "600Hz", "999Hz", "1kHz", "1.2kHz", "4.8kHz", "12kHz", "15kHz"};
    for (int d = 0; d < 2; ++d)
        for (int b = 1; b <= 10; ++b) {
            EXPECT_EQ(fader(d, b)->KnobToolTip(), QString::fromLatin1(tips[b - 1])) << d << "/" << b;
            EXPECT_EQ(fader(d, b)->CurrGain(), 0);
        }
}

TEST_F(Equaliser, OptionsMenuShowsTicksAndTogglesOneOptionPerClick) {
    struct Case {
        bool perTrack, autoSave, autoLoad;
        int item;
        bool perTrackAfter, autoSaveAfter, autoLoadAfter;
    };
    // Item 0 is per-track EQ, item 1 auto-save and item 2 auto-load, matching the tick order; a
    // click flips only its own option.
    const Case cases[] = {
        {true, true, false, 2, true, true, true},
        {true, true, true, 1, true, false, true},
        {true, true, true, 0, false, true, true},   // the two others keep their values
        {false, false, true, 0, true, false, true},
    };
    for (const Case& c : cases) {
        options(c.perTrack, c.autoSave, c.autoLoad);
        decks->equaliser().imgEQElip_MouseUp(0);
        QPointer<PopUpMenuWindow> menu = decks->context().popUp;
        ASSERT_TRUE(menu);
        EXPECT_TRUE(menu->isVisible());
        EXPECT_FALSE(menu->panel(MenuPanel::EQMenu)->isHidden());
        EXPECT_EQ(menu->size(), menu->panel(MenuPanel::EQMenu)->size());
        EXPECT_EQ(eqTick(menu, 0)->isVisibleTo(menu), c.perTrack);
        EXPECT_EQ(eqTick(menu, 1)->isVisibleTo(menu), c.autoSave);
        EXPECT_EQ(eqTick(menu, 2)->isVisibleTo(menu), c.autoLoad);
        // Items 1 and 2 are enabled only while per-track EQ is on.
        EXPECT_EQ(menuItem(*menu, "lblEQItem", 1)->isEnabled(), c.perTrack);
        EXPECT_EQ(menuItem(*menu, "lblEQItem", 2)->isEnabled(), c.perTrack);
        // A click on the item, as the pointer gives it.
        QTest::mouseClick(menuItem(*menu, "lblEQItem", c.item), Qt::LeftButton);
        EXPECT_EQ(bool(gGlobalParams.PerTrackEQ), c.perTrackAfter) << c.item;
        EXPECT_EQ(bool(gGlobalParams.AutoSaveEQChanges), c.autoSaveAfter) << c.item;
        EXPECT_EQ(bool(gGlobalParams.AutoLoadEQChanges), c.autoLoadAfter) << c.item;
        // The menu closes itself after the click, so the test polls until the QPointer becomes
        // null.
        EXPECT_TRUE(waitUntil([&] { return menu.isNull(); })) << "the menu closes after a click";
    }
    // A disabled item takes no click.
    options(false, false, false);
    // With per-track EQ off, item 1 is disabled: the click changes nothing and the menu stays
    // open, so the test closes it itself.
    decks->equaliser().imgEQElip_MouseUp(1);
    QPointer<PopUpMenuWindow> menu = decks->context().popUp;
    ASSERT_TRUE(menu);
    QTest::mouseClick(menuItem(*menu, "lblEQItem", 1), Qt::LeftButton);
    EXPECT_FALSE(bool(gGlobalParams.AutoSaveEQChanges));
    EXPECT_TRUE(menu);
    menu->close();
}

}  // namespace
