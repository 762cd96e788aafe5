/*
 * Checks the pictures that installDeckHoverPictures puts on the console's deck buttons when the
 * pointer hovers, presses and releases. HoverFixture installs them with two hooks: one reads a
 * per-player status array, the other records each transport-reset request. It then runs the
 * window's ResetHighlights once. Each test drives pointer events through the test helpers and
 * reads the picture set and index a button shows. The last test builds on DecksFixture instead, so
 * the decks' own transport reset runs in place of the recording hook.
 */
#include <gtest/gtest.h>

#include "audio/PlayerState.h"
#include "common/ConsoleControls.h"
#include "common/Mouse.h"
#include "common/TestEnv.h"
#include "controls/ImageButton.h"
#include "decks/DeckControls.h"
#include "shell/ConsoleWindow.h"
#include "decks/DeckHoverPictures.h"
#include "DecksFixture.h"

using namespace velmora;
namespace t = velmora::test;

namespace {
class HoverFixture : public ::testing::Test {
protected:
    void SetUp() override {
        HoverHooks hooks;
        // The hook answers from status, so a test sets a player's status before a move to choose
        // what the hover code sees; all four players start Empty.
        hooks.playerStatus = [this](int p) { return status[p]; };
        // Each request is recorded as the spared button and its deck, in call order, so a test can
        // compare the whole sequence at once.
        hooks.restControlButts = [this](DeckButton spared, int d) { transportResets.push_back({spared, d}); };
        installDeckHoverPictures(buildDeckControls(window, *window.eqPanel()), hooks);
        window.ResetHighlights();  // the console load's call: the first pass
    }
    // The first test treats a null result as a button this console lacks and skips its rule.
    ImageButton* button(const char* name, int d) { return test::consoleButton(window, QString::fromLatin1(name), d); }
    ConsoleWindow window;
    std::vector<std::pair<DeckButton, int>> transportResets;
    PlayerStatus status[4] = {PlayerStatus::Empty, PlayerStatus::Empty, PlayerStatus::Empty, PlayerStatus::Empty};
};
}  // namespace

TEST_F(HoverFixture, EveryFamilyShowsItsPressedHoverAndReleasedPictures) {
    // Walks every rule from deckHoverRules over both decks. A negative move, down or up field
    // means the rule sets no picture for that event, so the matching check is skipped.
    for (const HoverRule& rule : deckHoverRules()) {
        for (int d = 0; d < 2; ++d) {
            ImageButton* b = button(rule.button, d);
            if (!b) continue;
            // Per-deck rules shift each index by the deck number. For example, a rule with move 3
            // gives index 3 on deck 0 and 4 on deck 1. Shared rules give both decks the same
            // index.
            const int offset = rule.perDeck ? d : 0;
            const std::string what = std::string(rule.button) + " " + std::to_string(d);
            if (rule.move >= 0) {
                t::hover(b);
                EXPECT_EQ(b->pictureSet(), QString::fromLatin1(rule.set)) << what;
                EXPECT_EQ(b->pictureIndex(), rule.move + offset) << what;
            }
            if (rule.down >= 0) {
                // The press uses the right button, so the left-button case of the next test does
                // not hide the hover here.
                t::press(b, Qt::RightButton);
                EXPECT_EQ(b->pictureIndex(), rule.down + offset) << what;
            }
            if (rule.up >= 0) {
                // A rule with only an up picture needs a press first. That press is a left press,
                // and the release then uses the left button too.
                if (rule.down < 0) t::press(b);
                t::release(b, rule.down >= 0 ? Qt::RightButton : Qt::LeftButton);
                EXPECT_EQ(b->pictureIndex(), rule.up + offset) << what;
            } else if (rule.down >= 0) {
                // A rule with a down picture but no up picture still releases, so the next deck
                // starts with no button held.
                t::release(b, Qt::RightButton);
            }
        }
    }
}

TEST_F(HoverFixture, TheLeftButtonAloneHidesTheHoverOfTransportAndFadeButtons) {
    // Only deck 1 is checked; each of these buttons is dereferenced without a null check.
    for (const char* name : {"imgStopButt", "imgREWButt", "imgFFButt", "imgAutoFader", "imgPlayButt", "imgPauseButt"}) {
        ImageButton* b = button(name, 1);
        const int before = b->pictureIndex();
        // A move with only the left button held leaves the index it had before.
        t::moveTo(b, t::kInside, Qt::LeftButton);
        EXPECT_EQ(b->pictureIndex(), before) << name;
        t::moveTo(b, t::kInside, Qt::RightButton);
        EXPECT_NE(b->pictureIndex(), before) << name << " shows its hover with the right button held";
    }
}

TEST_F(HoverFixture, PlayAndPauseOfAPlayingOrPausedDeckKeepTheirPicturesAndEachMoveAsksTheTransportReset) {
    status[0] = PlayerStatus::Playing;
    status[1] = PlayerStatus::Paused;
    // These pictures are set directly; the hover moves that follow must leave them as they are.
    button("imgPlayButt", 0)->showPicture(QStringLiteral("imgButtImg"), 2);
    button("imgPlayButt", 1)->showPicture(QStringLiteral("imgButtImg"), 2);
    button("imgPauseButt", 1)->showPicture(QStringLiteral("imgButtImg"), 8);
    t::hover(button("imgPlayButt", 0));
    t::hover(button("imgPlayButt", 1));
    t::hover(button("imgPauseButt", 1));
    t::hover(button("imgREWButt", 0));
    EXPECT_EQ(button("imgPlayButt", 0)->pictureIndex(), 2);
    EXPECT_EQ(button("imgPlayButt", 1)->pictureIndex(), 2);
    EXPECT_EQ(button("imgPauseButt", 1)->pictureIndex(), 8);
    using C = DeckControlSet;
    // Each move over play, pause and rewind asks for one reset, in move order, naming the button
    // under the pointer and its deck.
    const std::vector<std::pair<DeckButton, int>> spared{{&C::play, 0}, {&C::play, 1}, {&C::pause, 1}, {&C::rewind, 0}};
    EXPECT_TRUE(transportResets == spared);
    // Once deck 1 is stopped, its pause button shows a hover picture on the next move.
    status[1] = PlayerStatus::Stopped;
    t::hover(button("imgPauseButt", 1));
    EXPECT_EQ(button("imgPauseButt", 1)->pictureIndex(), 7);
}

TEST_F(HoverFixture, AfterReleasingStopItShowsItsHoverPicture) {
    ImageButton* stop = button("imgStopButt", 0);
    // A click is a press then a release; afterwards stop shows index 4, the same index a plain
    // hover over stop gives in the last test.
    t::click(stop);
    EXPECT_EQ(stop->pictureIndex(), 4);
}

namespace {
using RealTransportReset = velmora::test::DecksFixture;
}  // namespace

// The decks' own transport reset, as a move over a transport button runs it:
// it puts back the normal picture of every transport button but the one under
// the pointer, and that one only on its own deck. The left button alone held
// shows no hover, so what the button keeps is what the reset spared.
TEST_F(RealTransportReset, SparesTheButtonUnderThePointerOnItsOwnDeckOnly) {
    ImageButton* stop1 = test::consoleButton(*window, QStringLiteral("imgStopButt"), 0);
    ImageButton* stop2 = test::consoleButton(*window, QStringLiteral("imgStopButt"), 1);
    ImageButton* rewind1 = test::consoleButton(*window, QStringLiteral("imgREWButt"), 0);
    t::hover(stop2);
    t::hover(rewind1);
    // The second deck's stop and the first deck's rewind now show their hover pictures, so the
    // reset has something to put back.
    ASSERT_EQ(stop2->pictureIndex(), 4);
    ASSERT_EQ(rewind1->pictureIndex(), 10);
    // A left press keeps the left button held, so the moves below show no hover.
    t::press(stop1);
    ASSERT_EQ(stop1->pictureIndex(), 5);
    // Four moves: the reset, run on every fourth call, runs once among them.
    for (int move = 0; move < 4; ++move) t::moveTo(stop1, t::kInside, Qt::LeftButton);
    EXPECT_EQ(stop1->pictureIndex(), 5) << "the button under the pointer keeps its picture";
    EXPECT_EQ(stop2->pictureIndex(), 3) << "the same button of the other deck is put back";
    EXPECT_EQ(rewind1->pictureIndex(), 9) << "another button of the same deck is put back";
    // Lets go of the held button so the test ends with no press in progress.
    t::release(stop1);
}
