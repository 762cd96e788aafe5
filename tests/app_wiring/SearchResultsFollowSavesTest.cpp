// The search results after a title edit through the assembled console: the
// saved line reaches the rows, and adding the row again carries it.
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "ConsoleFixture.h"
#include "catalogue/ui/ResultGrid.h"
#include "catalogue/ui/SearchArea.h"
#include "decks/DeckDisplay.h"
#include "decks/Decks.h"
#include "playlists/PlaylistModel.h"
#include "playlists/PlaylistViews.h"
#include "playlists/Playlists.h"

namespace velmora::test {
namespace {

TEST_F(ConsoleTest, AnEditedTitleReachesTheResultRowsAndTheNextAdd) {
    addTrack(QStringLiteral("TRKID1"), QStringLiteral("Alpha Sine"), QStringLiteral("Ann Artist"), 440);
    start();
    ASSERT_TRUE(loadFirstHit(QStringLiteral("Sine"), QStringLiteral("Alpha Sine")));
    SearchArea* search = surface->searchArea();
    DeckDisplay& deck1 = surface->decks()->display(0);

    answerNextInputBox(QStringLiteral("Alpha Sine (Live)"));
    QTest::mouseDClick(deck1.lblCurrSongName(), Qt::LeftButton);
    ResultCell* row1 = search->grid().cell(ResultGrid::ColSong, 1);
    ASSERT_TRUE(runUntil([&] { return row1->text() == "Alpha Sine (Live)"; })) << "the saved line reaches the row";
    const QString saved = search->searchResults().at(1);
    EXPECT_EQ(splitRecord(saved).value(FieldSongName), "Alpha Sine (Live)");
    EXPECT_EQ(row1->tag(), saved);

    // Adding the row again puts the saved line in the playlist, not the one found.
    addResultRow(1, QStringLiteral("Alpha Sine (Live)"));
    EXPECT_EQ(playlist().PlaylistEntryAt(1).Detail, saved);
}

}  // namespace
}  // namespace velmora::test
