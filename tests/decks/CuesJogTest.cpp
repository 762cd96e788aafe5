// Cue points (previous, next and the cue menu's save and retrieve panels) and
// jog (the back and forward buttons and the step panel).
#include <QScrollBar>
#include <QTest>

#include "common/MenuItem.h"
#include "common/MenuColours.h"
#include "common/ConsoleControls.h"
#include "DecksFixture.h"
#include "common/Mouse.h"
#include "controls/LabelButton.h"
#include "controls/VEQFader.h"
#include "core/Units.h"
#include "decks/DeckCues.h"
#include "decks/DeckJog.h"
#include "shell/PopUpMenuWindow.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Tracks carry a ten-slot cue field split by "~". The helpers read the cues back from playlist
// entry 3 and count the engine's seek calls.
class CuesJog : public DecksFixture {
protected:
    // Loads a track whose cue field is `cues` onto deck `deck` as playlist entry 3.
    void loadWithCues(int deck, const QString& cues) {
        const QString line = deckTrackLine("TRKID3", "Cue", "X", "Pop", "1", home.file("c.mp3"), "75", "0",
                                           "0~0~0~0~0~0~0~0~0~0", cues);
        // The entry is appended so that saving a cue has a playlist entry 3 to write back to,
        // which storedCues reads.
        playlist.AppendPlaylistEntry({"TRKID3", line, false});
        decks->loadRecord(deck, line);
        // Clearing the calls here leaves seeks() with only the calls made after the load.
        engine.clearCalls();
    }
    QString storedCues() const { return splitRecord(playlist.PlaylistEntryAt(3).Detail).value(FieldCuePoints); }
    QStringList seeks() const { return engine.calls.filter("SetPosition"); }
    PopUpMenuWindow* openCueMenu(int deck) {
        // Returns the context's pop-up, which stays null when the button opens nothing.
        decks->cues().imgCueElip_MouseUp(deck);
        return decks->context().popUp;
    }
    QString rows(PopUpMenuWindow* menu) {
        QStringList out;
        // The first four visible rows, such as "0 15000 0 0".
        for (int r = 0; r < 4; ++r) out << menuItem(*menu, "lblCueParam", r)->text();
        return out.join(QLatin1Char(' '));
    }
    // Emits the row's release signal directly, with no real mouse event.
    void release(LabelButton* row) { emit row->mouseReleased(1); }
    static VEQFader* jogSlider(PopUpMenuWindow* menu) { return menu->findChild<VEQFader*>(QStringLiteral("VEQFaderJog")); }
};

TEST_F(CuesJog, PreviousAndNextStepThroughTheSlotsAndJumpToSetOnes) {
    // Slot 1 holds 15000 and slot 9 holds −60. Every other slot holds 0, which counts as unset.
    loadWithCues(0, "0~15000~0~0~0~0~0~0~0~-60");
    DeckCues& cues = decks->cues();
    struct Step {
        bool next;
        int slot;
        const char* seek;  // "" for no jump
    };
    // From no slot (−1), next gives slot 0 (unset, no jump), then slot 1 (jump). Previous gives 0,
    // and previous again holds at 0. Next reaches 1 (jump), then 2 (unset).
    const Step steps[] = {{true, 0, ""},         {true, 1, "SetPosition(0,15000)"}, {false, 0, ""}, {false, 0, ""},
                          {true, 1, "SetPosition(0,15000)"}, {true, 2, ""}};
    for (const Step& s : steps) {
        engine.clearCalls();
        s.next ? cues.imgCueR_MouseUp(0) : cues.imgCueL_MouseUp(0);
        EXPECT_EQ(decks->context().decks[0].cueIndex, s.slot);
        EXPECT_EQ(seeks(), *s.seek ? QStringList({s.seek}) : QStringList());
    }
    // Nine presses from slot 2 pass slot 9 and stop there.
    for (int i = 0; i < 9; ++i) cues.imgCueR_MouseUp(0);
    EXPECT_EQ(decks->context().decks[0].cueIndex, 9) << "next holds at slot 9";
    EXPECT_EQ(seeks().last(), "SetPosition(0,-60)") << "a negative cue is set, so it is jumped to";
    // Cue jumps make no recorded call to the refresh timer.
    EXPECT_TRUE(engine.calls.filter("tmrTimeRefresh").isEmpty());
}

TEST_F(CuesJog, ShortOrGarbledCueFieldReadsAsPaddedWithZero) {
    for (const char* field : {"500~700", "", "500~oops~700"}) {
        engine.player(1).status = PlayerStatus::Empty;
        // Cutting the playlist back to two entries lets loadWithCues append entry 3 afresh in each
        // round.
        playlist.ReplacePlaylistEntries({playlist.PlaylistEntryAt(1), playlist.PlaylistEntryAt(2)});  // entry 3 comes with the load
        loadWithCues(1, QString::fromLatin1(field));
        // Ten presses from −1 reach slot 9, passing every slot.
        for (int i = 0; i < 10; ++i) decks->cues().imgCueR_MouseUp(1);
        EXPECT_EQ(decks->context().decks[1].cueIndex, 9) << field;
        const bool empty = QString::fromLatin1(field).isEmpty();
        // "500~700" fills slots 0 and 1 and pads the rest with 0. The garbled field also yields
        // jumps to 500 and 700 only.
        EXPECT_EQ(seeks(), empty ? QStringList() : QStringList({"SetPosition(1,500)", "SetPosition(1,700)"})) << field;
        PopUpMenuWindow* menu = openCueMenu(1);
        ASSERT_TRUE(menu) << field;
        EXPECT_TRUE(menu->isVisible()) << "the menu opens: " << field;
        menu->close();
    }
    // The garbled field is logged under the track's id.
    EXPECT_TRUE(errorLog().contains("Cue points of track TRKID3"));
}

TEST_F(CuesJog, DeckWithoutATrackIgnoresItsCueButtons) {
    decks->cues().imgCueR_MouseUp(0);
    decks->cues().imgCueL_MouseUp(0);
    decks->cues().imgCueElip_MouseUp(0);
    EXPECT_TRUE(seeks().isEmpty());
    // Without a track the cue index stays at −1 and no pop-up opens.
    EXPECT_EQ(decks->context().decks[0].cueIndex, -1);
    EXPECT_TRUE(decks->context().popUp.isNull());
}

TEST_F(CuesJog, MenuOpensAboveLeftOfItsButtonAndSavesIntoTheScrolledSlot) {
    loadWithCues(1, "0~15000~0~0~0~0~0~0~0~0");
    ImageButton* button = test::consoleButton(*window, "imgCueElip", 1);
    QPointer<PopUpMenuWindow> menu = openCueMenu(1);
    ASSERT_TRUE(menu);
    const QPoint at = button->mapToGlobal(QPoint(0, 0));
    // The menu sits 1750 twips left of and 500 twips above the button's top-left. The round trip
    // through twips matches the conversion's rounding.
    EXPECT_EQ(menu->pos(), QPoint(twipsToPixels(pixelsToTwips(at.x()) - 1750), twipsToPixels(pixelsToTwips(at.y()) - 500)));
    // At first the window is sized to the cue menu panel alone.
    EXPECT_EQ(menu->size(), menu->panel(MenuPanel::CueMenu)->size());
    EXPECT_EQ(rows(menu), "0 15000 0 0");

    // The pointer over "Save Cue Point >": the list opens beside the menu in red.
    emit menuItem(*menu, "lblCuePoints", 0)->mouseMoved(0);
    EXPECT_TRUE(decks->cues().menu()->saveMode());
    EXPECT_FALSE(menu->panel(MenuPanel::Cues)->isHidden());
    EXPECT_EQ(menu->width(), menu->panel(MenuPanel::CueMenu)->width() + menu->panel(MenuPanel::Cues)->width());
    // At scroll 6 the four rows show slots 6 to 9. The maximum 6 is 10 slots minus 4 rows.
    menuScrollBar(*menu, "scrCuesIndex")->setValue(6);
    EXPECT_EQ(rows(menu), "0 0 0 0");
    EXPECT_EQ(menuScrollBar(*menu, "scrCuesIndex")->maximum(), 6);

    engine.player(1).position = 60000;
    release(menuItem(*menu, "lblCueParam", 1));
    // Row 1 at scroll 6 is slot 7. The saved cue is 100 ms before the position: 60000 − 100 =
    // 59900.
    EXPECT_EQ(storedCues(), "0~15000~0~0~0~0~0~59900~0~0");
    ASSERT_EQ(saves.size(), 1);
    // Each save is recorded as entry number, track id and the entry's new detail, split by "|".
    EXPECT_EQ(saves[0], "3|TRKID3|" + playlist.PlaylistEntryAt(3).Detail);
    EXPECT_TRUE(waitUntil([&] { return menu.isNull(); })) << "a click closes the menu";
    // The buttons use the new cue at once.
    decks->context().decks[1].cueIndex = 6;
    // From slot 6, next goes to slot 7 and jumps to the saved cue.
    decks->cues().imgCueR_MouseUp(1);
    EXPECT_EQ(seeks(), QStringList({"SetPosition(1,59900)"}));
}

TEST_F(CuesJog, RetrieveJumpsOnlyToPositionsAboveZero) {
    loadWithCues(0, "0~15000~0~0~0~0~0~0~0~0");
    // A cue saved 40 ms into the track lies before it.
    QPointer<PopUpMenuWindow> menu = openCueMenu(0);
    emit menuItem(*menu, "lblCuePoints", 0)->mouseMoved(0);
    engine.player(0).position = 40;
    release(menuItem(*menu, "lblCueParam", 2));
    // 40 − 100 = −60, stored in slot 2, row 2 at scroll 0.
    EXPECT_EQ(storedCues(), "0~15000~-60~0~0~0~0~0~0~0");
    EXPECT_TRUE(waitUntil([&] { return menu.isNull(); }));

    struct Case {
        int row;
        QStringList calls;
    };
    // Row 0 holds 0 and row 2 holds −60, so neither jumps, though next and previous do jump to a
    // negative cue. Only row 1's 15000 seeks.
    const Case cases[] = {{0, {}}, {2, {}}, {1, {"SetPosition(0,15000)"}}};
    for (const Case& c : cases) {
        menu = openCueMenu(0);
        emit menuItem(*menu, "lblCuePoints", 1)->mouseMoved(0);
        EXPECT_FALSE(decks->cues().menu()->saveMode());
        engine.player(0).status = PlayerStatus::Playing;
        engine.clearCalls();
        release(menuItem(*menu, "lblCueParam", c.row));
        EXPECT_EQ(seeks(), c.calls) << c.row;
        // A jump refreshes the clock at once (it asks the engine for the position).
        EXPECT_EQ(engine.calls.filter("GetPositionSeconds").size(), c.calls.size()) << c.row;
        EXPECT_TRUE(waitUntil([&] { return menu.isNull(); })) << c.row;
    }
    // Retrieving writes nothing, so only the earlier save is recorded.
    EXPECT_EQ(saves.size(), 1);
}

TEST_F(CuesJog, RowsColourBySaveModeAndTheMenuBackgroundNarrowsTheWindow) {
    loadWithCues(0, "0~15000~0~0~0~0~0~0~0~0");
    QPointer<PopUpMenuWindow> menu = openCueMenu(0);
    ASSERT_TRUE(menu);
    const auto row = [&](int r) { return menuItem(*menu, QStringLiteral("lblCueParam"), r); };
    // Over "Save Cue Point >", the rows' first move colours: the hovered row
    // takes the highlight, the others red.
    hover(menuItem(*menu, QStringLiteral("lblCuePoints"), 0));
    hover(row(1));
    EXPECT_EQ(row(1)->foreColor(), menu->colors().highlight);
    EXPECT_EQ(row(0)->foreColor(), 0x0000FF);
    // Over "Retrieve Cue Point >", the rows' colouring comes again on its fourth call.
    hover(menuItem(*menu, QStringLiteral("lblCuePoints"), 1));
    for (int i = 0; i < 3; ++i) hover(row(2));
    EXPECT_EQ(row(2)->foreColor(), menu->colors().highlight);
    EXPECT_EQ(row(1)->foreColor(), 0xFFFFFF);
    // The menu's background sets the window to the menu's own width.
    hover(menu->panel(MenuPanel::CueMenu));
    // 1815 twips at 15 twips a pixel is 121 pixels. The Cues panel stays shown, though it now lies
    // outside the window.
    EXPECT_EQ(menu->width(), 1815 / 15);
    EXPECT_FALSE(menu->panel(MenuPanel::Cues)->isHidden());
    menu->close();
}

// However quickly the pointer goes from item to item, the highlighted item is
// the mode a click on a row uses.
TEST_F(CuesJog, TheHighlightedItemIsAlwaysTheModeInForce) {
    // Sets distinct fore and highlight colours so the checks below can tell them apart.
    test::GlobalMenuColours colours(0xFFFFFF, 0x00C800);
    loadWithCues(0, "0~15000~0~0~0~0~0~0~0~0");
    QPointer<PopUpMenuWindow> menu = openCueMenu(0);
    ASSERT_TRUE(menu);
    ASSERT_NE(menu->colors().highlight, menu->colors().fore);
    const auto item = [&](int i) { return menuItem(*menu, QStringLiteral("lblCuePoints"), i); };
    // The sequence repeats items as well as alternating them, so hovering the item already in
    // force must also keep the mode and colours.
    for (int i : {1, 0, 1, 1, 0, 0, 1, 0}) {
        hover(item(i));
        EXPECT_EQ(decks->cues().menu()->saveMode(), i == 0);
        for (int j : {0, 1})
            EXPECT_EQ(item(j)->foreColor(), i == j ? menu->colors().highlight : menu->colors().fore) << i << " " << j;
    }
    menu->close();
}

TEST_F(CuesJog, JogStepsBackAndForwardFromThePosition) {
    struct Case {
        qint16 step;
        qint32 from;
        qint32 back, forward;
    };
    // In these cases back gives from − step + 10 and forward from + step + 20. Forward from −30
    // gives 120, the value it gives from 0.
    for (const Case c : {Case{100, 10000, 9910, 10120}, {0, 10000, 10010, 10020}, {100, 50, -40, 170}, {100, -30, -120, 120}}) {
        gGlobalParams.JogInterval = c.step;
        // A playing deck (the stand-in holds a jump within the track, so each press starts afresh).
        engine.player(1).status = PlayerStatus::Playing;
        engine.player(1).duration = 180000;
        engine.clearCalls();
        // The position is set again before each press because the first press's seek moves the
        // engine's position.
        engine.player(1).position = c.from;
        QTest::mouseClick(test::consoleButton(*window, "imgJogL", 1), Qt::LeftButton);
        engine.player(1).position = c.from;
        QTest::mouseClick(test::consoleButton(*window, "imgJogR", 1), Qt::LeftButton);
        EXPECT_EQ(seeks(), QStringList({QStringLiteral("SetPosition(1,%1)").arg(c.back), QStringLiteral("SetPosition(1,%1)").arg(c.forward)}))
            << c.step << " from " << c.from;
        // Each press refreshes the clock at once (it asks the engine for the position).
        EXPECT_EQ(engine.calls.filter("GetPositionSeconds").size(), 2);
    }
}

TEST_F(CuesJog, StepPanelShowsTheStepAndTheSliderSetsIt) {
    struct Case {
        qint16 stored;
        qint16 slider;      // where the panel shows it
        qint16 movedTo;     // the user's slider position
        qint16 newStep;
    };
    // The slider reads (step − 250) / 2.5, so 100 shows −60 and 333 shows 33. Moving it gives 250
    // + 2.5 × slider, truncated: 100 → 500, −100 → 0, 0 → 250, 33 → 332.
    for (const Case c : {Case{100, -60, 100, 500}, {100, -60, -100, 0}, {100, -60, 0, 250}, {333, 33, 33, 332}}) {
        gGlobalParams.JogInterval = c.stored;
        decks->jog().imgJogElip_MouseUp(0);
        QPointer<PopUpMenuWindow> menu = decks->context().popUp;
        ASSERT_TRUE(menu);
        EXPECT_FALSE(menu->panel(MenuPanel::JogInt)->isHidden());
        ASSERT_TRUE(jogSlider(menu));
        EXPECT_EQ(jogSlider(menu)->geometry(), twipsRect(90, 60, 135, 1185));
        EXPECT_EQ(menuItem(*menu, "lblJogMS", 0)->geometry(), twipsRect(0, 1328, 375, 195));
        EXPECT_EQ(jogSlider(menu)->CurrGain(), c.slider);
        EXPECT_EQ(menuItem(*menu, "lblJogMS", 0)->text(), QString::number(c.stored));
        EXPECT_EQ(gGlobalParams.JogInterval, c.stored) << "opening the panel keeps the step";
        jogSlider(menu)->setCurrGain(c.movedTo);
        // Setting the gain alone changes nothing. The step is taken when EQBandChanged is emitted.
        emit jogSlider(menu)->EQBandChanged();
        EXPECT_EQ(gGlobalParams.JogInterval, c.newStep);
        EXPECT_EQ(menuItem(*menu, "lblJogMS", 0)->text(), QString::number(c.newStep));
        menu->close();
        // Waiting for the menu's deletion makes the next round open a new one.
        EXPECT_TRUE(waitUntil([&] { return menu.isNull(); }));
    }
}

}  // namespace
