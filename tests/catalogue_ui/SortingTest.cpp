// Sorting the results by a header click: text and zero-padded numeric keys,
// alternating direction, key then record.
#include <gtest/gtest.h>

#include <QScrollBar>

#include "SearchTestKit.h"
#include "catalogue/ui/ResultSorting.h"

using namespace velmora;
using namespace velmora::test;

namespace {

constexpr int kGetAll = 3;

// Text order and numeric order differ on rating and BPM; "abba"/"ABBA" tie on the
// key; "Abba" is a prefix of "Abba Gold".
const QList<Track> kFixture = {
    {9, "abba", "Zed", "Pop", "10", "128.5"},
    {12, "ABBA", "alpha", "rock", "9", "130"},
    {3, "Abba Gold", "Mid", "Jazz", "", "95"},
    {7, "Cold", "beta", "Pop", "2", ""},
};

struct Sorted {
    ConsoleWithSearch c;
    Sorted() {
        writeTracks(kFixture);
        c.area->searchModeList()->setCurrentIndex(kGetAll);
        c.area->cboSearchFor_Click();
    }
    void clickHeader(int column) { click(c.cell(column, 0)); }
    QStringList ids() {
        QStringList out;
        for (qsizetype i = 1; i < c.area->searchResults().size(); ++i) out << trackIdOfLine(c.area->searchResults()[i]);
        return out;
    }
};

}  // namespace

TEST(ResultSorting, EachHeaderSortsByItsKeyDescendingFirstThenAlternating) {
    struct Case {
        int column;
        QStringList descending;  // the first sort after a search
    };
    const Case cases[] = {
        // Text: any case; the "abba" tie goes by record, TRKID12 before TRKID9 ascending;
        // the prefix "Abba" before "Abba Gold".
        {ResultGrid::ColSong, {"TRKID7", "TRKID3", "TRKID9", "TRKID12"}},
        {ResultGrid::ColArtist, {"TRKID9", "TRKID3", "TRKID7", "TRKID12"}},
        // Numeric keys: "" < 2 < 9 < 10.
        {ResultGrid::ColRating, {"TRKID9", "TRKID12", "TRKID7", "TRKID3"}},
        // "128.5" keys as 00000128.5, after 0000000130 in ascending order.
        {ResultGrid::ColBpm, {"TRKID9", "TRKID12", "TRKID3", "TRKID7"}},
        {ResultGrid::ColCategory, {"TRKID12", "TRKID9", "TRKID7", "TRKID3"}},
    };
    for (const Case& k : cases) {
        Sorted s;
        s.clickHeader(k.column);
        EXPECT_EQ(s.ids(), k.descending) << "column " << k.column;
        EXPECT_FALSE(s.c.area->sortAscending());
        s.clickHeader(k.column);
        QStringList ascending = k.descending;
        std::reverse(ascending.begin(), ascending.end());
        EXPECT_EQ(s.ids(), ascending) << "column " << k.column;
        s.clickHeader(k.column);
        EXPECT_EQ(s.ids(), k.descending) << "column " << k.column;
        // The rows show the sorted records.
        EXPECT_EQ(s.c.cell(ResultGrid::ColSong, 1)->tag(), s.c.area->searchResults()[1]);
    }
}

TEST(ResultSorting, TheDirectionAlternatesAcrossColumnsAndASearchRestartsIt) {
    Sorted s;
    s.clickHeader(ResultGrid::ColSong);  // descending
    s.clickHeader(ResultGrid::ColArtist);  // ascending
    EXPECT_EQ(s.ids(), (QStringList{"TRKID12", "TRKID7", "TRKID3", "TRKID9"}));
    s.c.area->cboSearchFor_Click();  // a new search: the next sort is descending again
    s.clickHeader(ResultGrid::ColArtist);
    EXPECT_EQ(s.ids(), (QStringList{"TRKID9", "TRKID3", "TRKID7", "TRKID12"}));
}

TEST(ResultSorting, ClicksOnRowsDoNotSortAndAnEmptyListOnlyFlipsTheDirection) {
    ConsoleWithSearch c;
    writeTracks(kFixture);
    click(c.cell(ResultGrid::ColSong, 0));  // before any search
    EXPECT_TRUE(c.area->sortAscending());
    EXPECT_EQ(c.area->searchResults().size(), 1);
    EXPECT_TRUE(c.songCaption(1).isEmpty());

    c.area->searchModeList()->setCurrentIndex(kGetAll);
    c.area->cboSearchFor_Click();
    const QStringList found = c.area->searchResults();
    click(c.cell(ResultGrid::ColSong, 2));
    click(c.cell(ResultGrid::ColRating, 1));
    EXPECT_EQ(c.area->searchResults(), found);
    EXPECT_TRUE(c.area->sortAscending());
}

TEST(ResultSorting, ASortKeepsTheScrollPositionAndThePin) {
    ConsoleWithSearch c;
    QList<Track> tracks;
    for (int i = 1; i <= 20; ++i) tracks << Track{i, QStringLiteral("T%1").arg(i, 2, 10, QLatin1Char('0'))};
    writeTracks(tracks);
    c.area->searchModeList()->setCurrentIndex(kGetAll);
    c.area->cboSearchFor_Click();
    c.area->scrollBar()->setValue(5);
    hover(c.cell(ResultGrid::ColSong, 2));
    press(c.cell(ResultGrid::ColSong, 2));
    release(c.cell(ResultGrid::ColSong, 2));
    click(c.cell(ResultGrid::ColSong, 0));  // descending: T20 first
    EXPECT_EQ(c.area->scrollBar()->value(), 5);
    EXPECT_EQ(c.songCaptions(), (QStringList{"T15", "T14", "T13", "T12", "T11", "T10", "T09", "T08"}));
    EXPECT_TRUE(c.area->resultRowPinned());
    EXPECT_EQ(c.area->highlightedRow(), 2);
    EXPECT_EQ(c.area->tracksFoundLabel()->text(), QStringLiteral("Found: 20"));
}

TEST(ResultSorting, ARecordTooShortForTheFieldLeavesTheListAsItWas) {
    ConsoleWithSearch c;
    QStringList lines = writeTracks(kFixture);
    lines.insert(1, QString());  // an empty line has no fields to sort by
    writeCatalogue(lines);
    c.area->searchModeList()->setCurrentIndex(kGetAll);
    c.area->cboSearchFor_Click();
    const QStringList found = c.area->searchResults();
    click(c.cell(ResultGrid::ColBpm, 0));
    EXPECT_EQ(c.area->searchResults(), found);
    EXPECT_FALSE(c.area->sortAscending());  // the direction flipped before the failure
    EXPECT_EQ(logRecordsFor(QStringLiteral("SortResults")), 1);
}

TEST(ResultSorting, KeysAreComparedBeforeRecordsNotAsOneJoinedText) {
    // Joined as key + separator + record, "Abba Gold..." would come before "Abba¦²²¦...".
    const QStringList records = {trackLine({1, "Abba Gold"}), trackLine({2, "Abba"}), trackLine({3, "abba"})};
    const QStringList up = sortedResults(records, FieldSongName, false, true);
    EXPECT_EQ(up, (QStringList{records[1], records[2], records[0]}));
    EXPECT_EQ(sortedResults(records, FieldSongName, false, false), (QStringList{records[0], records[2], records[1]}));
    EXPECT_EQ(resultSortKey(records[0], FieldBPM, true), QStringLiteral("0000000120"));
    EXPECT_EQ(resultSortKey(trackLine({4, "x", "a", "c", "", "123456789012"}), FieldBPM, true), QStringLiteral("3456789012"));
    EXPECT_EQ(resultSortKey(trackLine({4, "x", "a", "c", "5", ""}), FieldBPM, true), QStringLiteral("0000000000"));
}
