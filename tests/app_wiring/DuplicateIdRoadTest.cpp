// Two catalogue lines that carry one id, through the assembled console: the
// row the user picks is the line added, loaded on the deck and edited, and the
// other line keeps its own title in the file and in the results.
#include <QTest>

#include "ConsoleFixture.h"
#include "catalogue/ui/ResultGrid.h"
#include "catalogue/ui/SearchArea.h"
#include "decks/DeckContext.h"
#include "decks/DeckDisplay.h"
#include "decks/Decks.h"
#include "playlists/PlaylistModel.h"
#include "playlists/PlaylistViews.h"
#include "playlists/Playlists.h"

namespace velmora::test {
namespace {

// Both catalogue lines carry the id TRKID2, so every step from search to edit has to tell them
// apart by the whole line rather than by the id; the second line is followed throughout and the
// first must never be changed.
TEST_F(ConsoleTest, ThePickedLineOfAnIdOnTwoLinesIsAddedLoadedAndEdited) {
    const QString alpha = addTrack(QStringLiteral("TRKID2"), QStringLiteral("Alpha Sine"), QStringLiteral("Ann"), 440);
    // A file of its own, then the same id as the first track.
    const QString beta = TrackRecord()
                             .id(QStringLiteral("TRKID2"))
                             .song(QStringLiteral("Beta Sine"))
                             .artist(QStringLiteral("Bob"))
                             .filePath(splitRecord(addTrack(QStringLiteral("TRKID9"), QStringLiteral("Beta Sine"),
                                                            QStringLiteral("Bob"), 660))
                                           .value(FieldFilePath))
                             .line();
    // addTrack appended TRKID9's line to catalogueLines; putting beta in its place keeps the
    // fixture's list in step with the file written next, and TRKID9 serves only to create a second
    // audio file with its own path.
    catalogueLines.last() = beta;
    // The file is rewritten with alpha first and beta second, so the search lists alpha as row 1
    // and beta as row 2.
    writeBytes(catalogueFile(), (alpha + "\r\n" + beta + "\r\n").toUtf8());
    start();
    SearchArea* search = surface->searchArea();
    QTest::keyClicks(search->criteriaBox(), QStringLiteral("Sine"));
    QTest::keyClick(search->criteriaBox(), Qt::Key_Return);
    // Both conditions are awaited together: the count label can show an earlier value while a
    // search still runs, and both duplicates must be counted.
    ASSERT_TRUE(runUntil([&] { return !search->isSearching() && search->tracksFoundLabel()->text() == "Found: 2"; }));

    PlaylistViews* views = addResultRow(2, QStringLiteral("Beta Sine"));
    ASSERT_TRUE(views);
    // The cell's tag carries the complete catalogue line, and that line, not the shared id, is
    // what the row passes on.
    EXPECT_EQ(search->grid().cell(ResultGrid::ColSong, 2)->tag(), beta) << "the row keeps the line picked";
    EXPECT_EQ(search->grid().cell(ResultGrid::ColSong, 1)->tag(), alpha);
    ASSERT_EQ(playlist().PlaylistEntryCount(), 1);
    // Playlist entries are counted from 1, so entry 1 is the only one added.
    EXPECT_EQ(playlist().PlaylistEntryAt(1).Detail, beta);
    EXPECT_TRUE(errorLog().contains(QStringLiteral("Track id \"TRKID2\" stands on 2 lines"))) << errorLog().toStdString();

    QTest::mouseClick(views->songCell(0, 0), Qt::LeftButton);
    DeckDisplay& deck1 = surface->decks()->display(0);
    ASSERT_TRUE(runUntil([&] { return deck1.lblCurrSongName()->text() == "Beta Sine"; }));
    EXPECT_EQ(surface->decks()->context().deck(0).loadedRecord, beta) << "the deck loads the picked line's file";

    // The answer is queued before the double-click, because the double-click is what opens the
    // prompt.
    answerNextInputBox(QStringLiteral("Beta Sine (Live)"));
    QTest::mouseDClick(deck1.lblCurrSongName(), Qt::LeftButton);
    const QString betaLive = TrackRecord()
                                 .id(QStringLiteral("TRKID2"))
                                 .song(QStringLiteral("Beta Sine (Live)"))
                                 .artist(QStringLiteral("Bob"))
                                 .filePath(splitRecord(beta).value(FieldFilePath))
                                 .line();
    const QByteArray edited = (alpha + "\r\n" + betaLive + "\r\n").toUtf8();
    // The whole file is compared, so alpha's line and the order of the two lines must both survive
    // the edit.
    EXPECT_TRUE(runUntil([&] { return readBytes(catalogueFile()) == edited; })) << readBytes(catalogueFile()).constData();
    EXPECT_TRUE(runUntil([&] { return search->grid().cell(ResultGrid::ColSong, 2)->text() == "Beta Sine (Live)"; }));
    EXPECT_EQ(search->grid().cell(ResultGrid::ColSong, 1)->tag(), alpha) << "the other line's row keeps its own";
    EXPECT_EQ(search->searchResults().at(1), alpha);
}

}  // namespace
}  // namespace velmora::test
