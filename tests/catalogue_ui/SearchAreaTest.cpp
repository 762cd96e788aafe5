// The console's search area: searching, the eight rows, the count and scroll
// range, hover and pin, Add, drag, and searches that overlap or outlive the console.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include "common/ConsoleControls.h"
#include "SearchTestKit.h"
#include "catalogue/ui/TrackRecordMime.h"
#include "controls/ImageButton.h"
#include "core/Clock.h"
#include "core/ModuleState.h"
#include "core/files/DataFolder.h"
#include "catalogue/CatalogClass.h"

using namespace velmora;
using namespace velmora::test;

namespace {

constexpr int kSong = 0;  // mode list items
constexpr int kArtist = 1;
constexpr int kCategory = 2;
constexpr int kGetAll = 3;

// n tracks "Song 01".. with artist "Fire" for every one; `extra` lines after them.
QStringList numberedTracks(int n, const QList<Track>& extra = {}) {
    QList<Track> tracks;
    for (int i = 1; i <= n; ++i)
        tracks << Track{i, QStringLiteral("Song %1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Fire")};
    tracks << extra;
    return writeTracks(tracks);
}

}  // namespace

TEST(SearchArea, ASearchFillsTheRowsTheCountAndTheScrollRange) {
    ConsoleWithSearch c;
    const QStringList lines = numberedTracks(12);
    c.search(kArtist, QStringLiteral("fire"));
    EXPECT_EQ(c.area->searchResults().size(), 13);
    EXPECT_EQ(c.area->tracksFoundLabel()->text(), QStringLiteral("Found: 12"));
    EXPECT_EQ(c.area->scrollBar()->maximum(), 4);
    EXPECT_EQ(c.area->scrollBar()->value(), 0);
    for (int r = 1; r <= 8; ++r) {
        for (int col = 0; col < ResultGrid::ColumnCount; ++col) {
            EXPECT_EQ(c.cell(col, r)->tag(), lines[r - 1]) << "row " << r << " column " << col;
            EXPECT_EQ(c.cell(col, r)->toolTip(), QStringLiteral("/music/%1.mp3").arg(r));
        }
        EXPECT_EQ(c.songCaption(r), QStringLiteral("Song %1").arg(r, 2, 10, QLatin1Char('0')));
    }
    EXPECT_EQ(c.cell(ResultGrid::ColArtist, 1)->text(), QStringLiteral("Fire"));
    EXPECT_EQ(c.cell(ResultGrid::ColRating, 1)->text(), QStringLiteral("5"));
    EXPECT_EQ(c.cell(ResultGrid::ColBpm, 1)->text(), QStringLiteral("120"));
    EXPECT_EQ(c.cell(ResultGrid::ColCategory, 1)->text(), QStringLiteral("House"));
    EXPECT_TRUE(c.area->sortAscending());  // the next sort is descending

    // A smaller search empties the rows it does not fill and brings the scroll bar back.
    c.area->scrollBar()->setValue(3);
    c.search(kSong, QStringLiteral("Song 0"));  // Song 01..09 -> 9 hits
    c.search(kSong, QStringLiteral("Song 1"));  // Song 10..12 -> 3 hits
    EXPECT_EQ(c.area->tracksFoundLabel()->text(), QStringLiteral("Found: 3"));
    EXPECT_EQ(c.area->scrollBar()->maximum(), 0);
    EXPECT_EQ(c.area->scrollBar()->value(), 0);
    EXPECT_EQ(c.songCaptions(), (QStringList{"Song 10", "Song 11", "Song 12", "", "", "", "", ""}));
    for (int col = 0; col < ResultGrid::ColumnCount; ++col) EXPECT_TRUE(c.cell(col, 4)->tag().isEmpty());
}

TEST(SearchArea, TheGridAndItsPartsSitWhereTheConsoleHasThem) {
    ConsoleWithSearch c;
    QWidget* box = c.console->searchResultsPanel();
    ASSERT_TRUE(box);
    EXPECT_EQ(c.cell(ResultGrid::ColSong, 0)->parentWidget(), box);
    EXPECT_EQ(c.cell(ResultGrid::ColSong, 0)->text(), QStringLiteral("Song Name"));
    EXPECT_EQ(c.cell(ResultGrid::ColBpm, 0)->text(), QStringLiteral("BPM"));
    // Rows lie at 250, 450, ... 1650 twips, each column under its header.
    for (int r = 1; r <= 8; ++r) {
        EXPECT_EQ(c.cell(ResultGrid::ColCategory, r)->topTwips(), 250 + 200 * (r - 1));
        EXPECT_EQ(c.cell(ResultGrid::ColCategory, r)->leftTwips(), 5580);
    }
    EXPECT_EQ(c.area->grid().count(ResultGrid::ColSong), 9);
    // New rows are plain green 192; the hover code uses green 200.
    EXPECT_EQ(c.cell(ResultGrid::ColArtist, 3)->textColor(), colorFromBgr(0x00C000));
    EXPECT_FALSE(c.cell(ResultGrid::ColArtist, 3)->isBold());
    EXPECT_EQ(c.area->criteriaBox()->parentWidget(), c.console->searchBar());
    EXPECT_EQ(c.area->searchModeList()->count(), 4);
    EXPECT_EQ(c.area->searchModeList()->currentText(), QStringLiteral("Find Song Name"));
    EXPECT_EQ(c.area->searchModeList()->itemData(3).toInt(), SearchArea::SearchAll);
    EXPECT_EQ(c.area->scrollBar()->maximum(), 32767);  // untouched until the first hit
    EXPECT_TRUE(c.area->tracksFoundLabel()->text().isEmpty());
}

TEST(SearchArea, ScrollingShowsTheHitsFromThePositionAndClearsHighlightAndPin) {
    ConsoleWithSearch c;
    numberedTracks(12);
    c.search(kArtist, QStringLiteral("fire"));
    hover(c.cell(ResultGrid::ColSong, 2));
    press(c.cell(ResultGrid::ColSong, 2));
    release(c.cell(ResultGrid::ColSong, 2));
    ASSERT_TRUE(c.area->resultRowPinned());
    c.area->scrollBar()->setValue(4);
    EXPECT_EQ(c.songCaptions(), (QStringList{"Song 05", "Song 06", "Song 07", "Song 08", "Song 09", "Song 10",
                                             "Song 11", "Song 12"}));
    EXPECT_FALSE(c.area->resultRowPinned());
    EXPECT_EQ(c.area->highlightedRow(), 0);
    c.area->scrollBar()->setValue(1);
    EXPECT_EQ(c.songCaption(1), QStringLiteral("Song 02"));
    EXPECT_EQ(c.cell(ResultGrid::ColSong, 8)->tag(), c.area->searchResults()[9]);
}

TEST(SearchArea, ATrackMatchingSeveralTermsIsListedOncePerTerm) {
    ConsoleWithSearch c;
    writeTracks({{1, "Fire Dance"}, {2, "Slow Dance"}, {3, "Fire Walk"}, {4, "Rain"}});
    c.search(kSong, QStringLiteral("fire;dance"));
    EXPECT_EQ(c.resultSongs(), (QStringList{"Fire Dance", "Fire Walk", "Fire Dance", "Slow Dance"}));
    EXPECT_EQ(c.area->tracksFoundLabel()->text(), QStringLiteral("Found: 4"));
    EXPECT_EQ(c.songCaptions().mid(0, 4), (QStringList{"Fire Dance", "Fire Walk", "Fire Dance", "Slow Dance"}));
}

TEST(SearchArea, ASearchWithoutHitsEmptiesTheGridAndAddsNothing) {
    ConsoleWithSearch c;
    numberedTracks(10);
    c.search(kArtist, QStringLiteral("fire"));
    c.area->scrollBar()->setValue(2);
    hover(c.cell(ResultGrid::ColSong, 1));
    c.search(kSong, QStringLiteral("no such song"));
    EXPECT_EQ(c.area->searchResults(), QStringList{QString()});
    EXPECT_EQ(c.area->tracksFoundLabel()->text(), QStringLiteral("Found: 0"));
    EXPECT_EQ(c.area->scrollBar()->maximum(), 0);
    for (int r = 1; r <= 8; ++r)
        for (int col = 0; col < ResultGrid::ColumnCount; ++col) {
            EXPECT_TRUE(c.cell(col, r)->text().isEmpty());
            EXPECT_TRUE(c.cell(col, r)->tag().isEmpty());
            EXPECT_TRUE(c.cell(col, r)->toolTip().isEmpty());
        }
    // Row 1 is still highlighted but shows nothing: neither Add nor a drag acts on it.
    ASSERT_EQ(c.area->highlightedRow(), 1);
    c.area->cmdAdd_Click();
    doubleClick(c.cell(ResultGrid::ColSong, 1));
    EXPECT_TRUE(c.added.isEmpty());
    int drags = 0;
    c.area->hooks().startDrag = [&](ResultCell*, QMimeData* data) {
        ++drags;
        delete data;
    };
    press(c.cell(ResultGrid::ColArtist, 1));
    moveTo(c.cell(ResultGrid::ColArtist, 1), QPoint(40, 8), Qt::LeftButton);
    EXPECT_EQ(drags, 0);
}

TEST(SearchArea, HoverPinAndAddActOnTheRightRow) {
    ConsoleWithSearch c;
    const QStringList lines = numberedTracks(6);
    c.search(kArtist, QStringLiteral("fire"));

    hover(c.cell(ResultGrid::ColRating, 3));
    EXPECT_EQ(c.area->highlightedRow(), 3);
    for (int col = 0; col < ResultGrid::ColumnCount; ++col) {
        EXPECT_TRUE(c.cell(col, 3)->isBold());
        EXPECT_EQ(c.cell(col, 3)->textColor(), colorFromBgr(0xFFFF00));
        EXPECT_EQ(c.cell(col, 2)->textColor(), colorFromBgr(0x00C800));
    }
    // The header is never highlighted and a press on it leaves the pin alone.
    hover(c.cell(ResultGrid::ColSong, 0));
    EXPECT_EQ(c.area->highlightedRow(), 3);
    press(c.cell(ResultGrid::ColSong, 0));
    EXPECT_FALSE(c.area->resultRowPinned());
    release(c.cell(ResultGrid::ColSong, 0), QPoint(-20, -20));  // released off the header: no click, no sort

    // A press on a song cell pins; moves elsewhere leave the pinned row; Add adds it and unpins.
    press(c.cell(ResultGrid::ColSong, 3));
    release(c.cell(ResultGrid::ColSong, 3));
    EXPECT_TRUE(c.area->resultRowPinned());
    hover(c.cell(ResultGrid::ColArtist, 5));
    c.area->MouseOverResultsLabel(-1);  // the console's hover reset
    EXPECT_EQ(c.area->highlightedRow(), 3);
    test::consoleButton(*c.console, QStringLiteral("cmdAdd"))->clicked();
    EXPECT_EQ(c.added, QStringList{lines[2]});
    EXPECT_FALSE(c.area->resultRowPinned());
    hover(c.cell(ResultGrid::ColArtist, 5));
    EXPECT_EQ(c.area->highlightedRow(), 5);

    // A press on another row's song cell only unpins; the highlight then follows the pointer.
    press(c.cell(ResultGrid::ColSong, 5));
    release(c.cell(ResultGrid::ColSong, 5));
    press(c.cell(ResultGrid::ColSong, 1));
    release(c.cell(ResultGrid::ColSong, 1));
    EXPECT_FALSE(c.area->resultRowPinned());
    EXPECT_EQ(c.area->highlightedRow(), 5);

    // Without a highlighted row Add does nothing.
    c.area->MouseOverResultsLabel(-1);
    c.area->cmdAdd_Click();
    EXPECT_EQ(c.added.size(), 1);
}

TEST(SearchArea, ADoubleClickOnASongCellTogglesThePinOnceAndAddsTheHighlightedRow) {
    ConsoleWithSearch c;
    const QStringList lines = numberedTracks(3);
    c.search(kArtist, QStringLiteral("fire"));
    hover(c.cell(ResultGrid::ColSong, 2));
    doubleClick(c.cell(ResultGrid::ColSong, 2));
    EXPECT_EQ(c.added, QStringList{lines[1]});
    EXPECT_FALSE(c.area->resultRowPinned());

    // On a row without a result the add does nothing, so the one toggle of the press shows.
    hover(c.cell(ResultGrid::ColSong, 6));
    doubleClick(c.cell(ResultGrid::ColSong, 6));
    EXPECT_TRUE(c.area->resultRowPinned());
    EXPECT_EQ(c.added.size(), 1);

    // Only the song column adds on a double click.
    press(c.cell(ResultGrid::ColSong, 6));  // unpin
    hover(c.cell(ResultGrid::ColArtist, 1));
    doubleClick(c.cell(ResultGrid::ColArtist, 1));
    EXPECT_EQ(c.added.size(), 1);

    // A double click on the "Song Name" header sorts once (descending, on its
    // click) and then adds the highlighted row, which now shows the sorted record.
    doubleClick(c.cell(ResultGrid::ColSong, 0));
    EXPECT_FALSE(c.area->sortAscending());
    EXPECT_EQ(c.songCaptions().mid(0, 3), (QStringList{"Song 03", "Song 02", "Song 01"}));
    EXPECT_EQ(c.added, (QStringList{lines[1], lines[2]}));
}

TEST(SearchArea, ADragWithTheLeftButtonCarriesTheRowsRecordUnderThePrivateType) {
    ConsoleWithSearch c;
    const QStringList lines = numberedTracks(4);
    c.search(kArtist, QStringLiteral("fire"));
    QStringList carried;
    QList<ResultCell*> sources;
    c.area->hooks().startDrag = [&](ResultCell* source, QMimeData* data) {
        sources << source;
        QString record;
        EXPECT_TRUE(trackRecordFromMime(data, &record));
        EXPECT_FALSE(data->hasText());  // nothing for other programs' drop targets
        carried << record;
        delete data;
    };
    struct Case {
        int column, row;
        Qt::MouseButtons buttons;
        bool drags;
    };
    const Case cases[] = {
        {ResultGrid::ColBpm, 2, Qt::LeftButton, true},
        {ResultGrid::ColSong, 4, Qt::LeftButton, true},
        {ResultGrid::ColSong, 1, Qt::RightButton, false},
        {ResultGrid::ColSong, 1, Qt::LeftButton | Qt::RightButton, false},
        {ResultGrid::ColSong, 0, Qt::LeftButton, false},  // the header
        {ResultGrid::ColSong, 7, Qt::LeftButton, false},  // a row without a result
    };
    for (const Case& k : cases) {
        const qsizetype before = carried.size();
        ResultCell* cell = c.cell(k.column, k.row);
        press(cell, k.buttons & Qt::LeftButton ? Qt::LeftButton : Qt::RightButton);
        moveTo(cell, QPoint(30, 8), k.buttons);
        moveTo(cell, QPoint(40, 9), k.buttons);  // one drag per press
        EXPECT_EQ(carried.size() - before, k.drags ? 1 : 0) << "column " << k.column << " row " << k.row;
    }
    EXPECT_EQ(carried, (QStringList{lines[1], lines[3]}));
    EXPECT_EQ(sources.value(0), c.cell(ResultGrid::ColBpm, 2));

    QMimeData foreign;
    foreign.setText(lines[0]);
    EXPECT_FALSE(trackRecordFromMime(&foreign, nullptr));
}

TEST(SearchArea, GetAllClearsTheCriteriaAndListsEveryLine) {
    ConsoleWithSearch c;
    const QStringList lines = writeTracks({{1, "A"}, {2, "B"}, {3, "C"}});
    c.area->criteriaBox()->setText(QStringLiteral("zzz"));
    c.area->searchModeList()->setCurrentIndex(kGetAll);
    c.area->cboSearchFor_Click();
    EXPECT_TRUE(c.area->criteriaBox()->text().isEmpty());
    EXPECT_EQ(c.area->searchResults().mid(1), lines);
    // Enter in the criteria box searches again, whatever it holds.
    c.area->criteriaBox()->setText(QStringLiteral("zzz"));
    QKeyEvent enter(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(c.area->criteriaBox(), &enter);
    EXPECT_EQ(c.area->searchResults().mid(1), lines);
    EXPECT_EQ(c.area->tracksFoundLabel()->text(), QStringLiteral("Found: 3"));
}

TEST(SearchArea, CategoryModeOffersTheCategoriesAndSearchesTheChosenOne) {
    ConsoleWithSearch c;
    writeTracks({{1, "A", "X", "house"}, {2, "B", "X", "Techno"}, {3, "C", "X", ""}, {4, "D", "X", "House"}});
    c.area->searchModeList()->setCurrentIndex(kCategory);
    c.area->cboSearchFor_Click();
    QComboBox* cats = c.area->categoryList();
    ASSERT_FALSE(cats->isHidden());
    QStringList items;
    for (int i = 0; i < cats->count(); ++i) items << cats->itemText(i);
    EXPECT_EQ(items, (QStringList{"", "HOUSE", "TECHNO"}));
    EXPECT_TRUE(cats->currentText().isEmpty());

    // Choosing an item searches at once; Enter in the list does nothing.
    cats->setCurrentIndex(1);
    emit cats->activated(1);
    EXPECT_EQ(c.resultSongs(), (QStringList{"A", "D"}));
    // With the catalogue away, a search would empty the list.
    const QString away = catalogueFile() + QStringLiteral(".away");
    ASSERT_TRUE(QFile::rename(catalogueFile(), away));
    QKeyEvent enter(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(cats->lineEdit(), &enter);
    EXPECT_EQ(c.area->searchResults().size(), 3);
    ASSERT_TRUE(QFile::rename(away, catalogueFile()));
    // The Search key searches a typed category.
    cats->setEditText(QStringLiteral("techno"));
    test::consoleButton(*c.console, QStringLiteral("cmdSearch"))->clicked();
    EXPECT_EQ(c.resultSongs(), QStringList{"B"});

    // Another mode hides the list again.
    c.area->searchModeList()->setCurrentIndex(kSong);
    c.area->cboSearchFor_Click();
    EXPECT_TRUE(cats->isHidden());
}

TEST(SearchArea, TypedModeTextThatNamesNoItemSearchesSongNames) {
    ConsoleWithSearch c;
    writeTracks({{1, "Blue Moon", "Fire"}, {2, "Fire Song", "Blue"}});
    c.area->searchModeList()->setCurrentIndex(kArtist);
    c.area->searchModeList()->setEditText(QStringLiteral("whatever"));
    c.area->criteriaBox()->setText(QStringLiteral("fire"));
    c.area->cmdSearch_Click(0);
    EXPECT_EQ(c.resultSongs(), QStringList{"Fire Song"});
}

TEST(SearchArea, ANewSearchEndsTheOneStillRunning) {
    ConsoleWithSearch c;
    numberedTracks(20, {{21, "Rain One", "Rain"}, {22, "Rain Two", "Rain"}});
    // The first search yields after its first hit; the second starts there.
    QTimer::singleShot(0, c.area, [&] { c.search(kArtist, QStringLiteral("rain")); });
    c.search(kArtist, QStringLiteral("fire"));
    EXPECT_EQ(c.resultSongs(), (QStringList{"Rain One", "Rain Two"}));
    EXPECT_EQ(c.area->tracksFoundLabel()->text(), QStringLiteral("Found: 2"));
    EXPECT_EQ(c.songCaptions().mid(0, 3), (QStringList{"Rain One", "Rain Two", ""}));
    EXPECT_FALSE(c.area->isSearching());
}

TEST(SearchArea, ANewSearchAfterTheFirstTimeSliceEndsTheRunningOneWhichShowedItsHitsSoFar) {
    ConsoleWithSearch c;
    numberedTracks(300, {{301, "Rain One", "Rain"}});
    // Stopped until the first yield; from there each reading moves it half a slice.
    const QDateTime start(QDate(2024, 1, 2), QTime(10, 0));
    qint64 now = 0, step = 0;
    setClockForTesting([&] { return start.addMSecs(now += step); });
    QString countAtFirstYield, countAtSecondYield;
    int maximumAtSecondYield = -1;
    qsizetype resultsAtSecondYield = 0;
    QStringList rowsAtSecondYield;
    // Each single shot runs at the search's next yield.
    QTimer::singleShot(0, c.area, [&] {
        countAtFirstYield = c.area->tracksFoundLabel()->text();
        step = CatalogClass::kSearchSliceMs / 2;
        QTimer::singleShot(0, c.area, [&] {
            countAtSecondYield = c.area->tracksFoundLabel()->text();
            maximumAtSecondYield = c.area->scrollBar()->maximum();
            resultsAtSecondYield = c.area->searchResults().size() - 1;
            rowsAtSecondYield = c.songCaptions();
            step = 0;
            c.search(kArtist, QStringLiteral("rain"));
        });
    });
    c.search(kArtist, QStringLiteral("fire"));
    setClockForTesting({});

    EXPECT_EQ(countAtFirstYield, QStringLiteral("Found: 1"));
    // The second yield came after more hits than one and before the last, and
    // the count, the scroll range and the first rows showed them all.
    EXPECT_GT(resultsAtSecondYield, ResultGrid::kRows);
    EXPECT_LT(resultsAtSecondYield, 300);
    EXPECT_EQ(countAtSecondYield, QStringLiteral("Found: %1").arg(resultsAtSecondYield));
    EXPECT_EQ(maximumAtSecondYield, resultsAtSecondYield - ResultGrid::kRows);
    EXPECT_EQ(rowsAtSecondYield, (QStringList{"Song 01", "Song 02", "Song 03", "Song 04", "Song 05", "Song 06",
                                              "Song 07", "Song 08"}));
    // Only the newer search's hits are listed and shown.
    EXPECT_EQ(c.resultSongs(), QStringList{"Rain One"});
    EXPECT_EQ(c.area->tracksFoundLabel()->text(), QStringLiteral("Found: 1"));
    EXPECT_EQ(c.area->scrollBar()->maximum(), 0);
    EXPECT_EQ(c.songCaptions().mid(0, 2), (QStringList{"Rain One", ""}));
    EXPECT_FALSE(c.area->isSearching());
}

TEST(SearchArea, ACatalogueThatCannotBeReadIsToldOnScreenOncePerCause) {
    ConsoleWithSearch c;
    c.console->show();
    ASSERT_TRUE(QDir().mkpath(catalogueFile()));  // a folder where the catalogue should be
    auto boxes = [&] {
        QStringList texts;
        for (const QMessageBox* box : c.console->findChildren<QMessageBox*>())
            if (box->isVisible()) texts << box->text();
        return texts;
    };
    c.search(kSong, QStringLiteral("fire"));
    EXPECT_EQ(c.area->tracksFoundLabel()->text(), QStringLiteral("Found: 0"));
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].startsWith(QStringLiteral("The search could not read the catalogue: "))) << boxes()[0].toStdString();
    EXPECT_TRUE(boxes()[0].contains(QStringLiteral("Not a regular file"))) << boxes()[0].toStdString();
    // The same cause again is not told again; the search area is not blocked by the box.
    c.area->searchModeList()->setCurrentIndex(kGetAll);
    c.area->cboSearchFor_Click();
    EXPECT_EQ(boxes().size(), 1);

    // Once a search has read the catalogue, the cause is told again when it comes back.
    ASSERT_TRUE(QDir(catalogueFile()).removeRecursively());
    numberedTracks(2);
    c.search(kArtist, QStringLiteral("fire"));
    EXPECT_EQ(c.area->tracksFoundLabel()->text(), QStringLiteral("Found: 2"));
    ASSERT_TRUE(QFile::remove(catalogueFile()) && QDir().mkpath(catalogueFile()));
    c.search(kArtist, QStringLiteral("fire"));
    EXPECT_EQ(boxes().size(), 2);
}

TEST(SearchArea, ResultsTakeASavedLineAndAddOrDragTakesTheCataloguesLineNow) {
    ConsoleWithSearch c;
    QStringList lines = numberedTracks(12);
    c.search(kArtist, QStringLiteral("fire"));
    auto edited = [&](int id, const QString& song) {
        return trackLine({id, song, QStringLiteral("Fire"), QStringLiteral("House"), QStringLiteral("5"),
                          QStringLiteral("128")});
    };

    // A saved line of a shown row and of one out of view: both results change, the shown row with them.
    const QString saved2 = edited(2, QStringLiteral("Song 02 (Live)"));
    const QString saved11 = edited(11, QStringLiteral("Song 11 (Edit)"));
    c.area->CatalogLineSaved(saved2);
    c.area->CatalogLineSaved(saved11);
    EXPECT_EQ(c.area->searchResults().at(2), saved2);
    EXPECT_EQ(c.area->searchResults().at(11), saved11);
    EXPECT_EQ(c.area->searchResults().at(1), lines[0]);
    EXPECT_EQ(c.songCaption(2), QStringLiteral("Song 02 (Live)"));
    EXPECT_EQ(c.cell(ResultGrid::ColBpm, 2)->text(), QStringLiteral("128"));
    EXPECT_EQ(c.cell(ResultGrid::ColArtist, 2)->tag(), saved2);
    EXPECT_EQ(c.songCaption(1), QStringLiteral("Song 01"));
    c.area->scrollBar()->setValue(4);
    EXPECT_EQ(c.songCaption(7), QStringLiteral("Song 11 (Edit)"));
    // An id that only starts like a listed one changes nothing.
    c.area->CatalogLineSaved(edited(1, QStringLiteral("Song 1")).replace(QStringLiteral("TRKID1"), QStringLiteral("TRKID12X")));
    EXPECT_EQ(c.area->searchResults().at(12), lines[11]);

    // The catalogue changed with no notice to the results: Add and a drag carry its line now.
    lines[4] = edited(5, QStringLiteral("Song 05 (Fixed)"));
    lines[5] = edited(6, QStringLiteral("Song 06 (Fixed)"));
    writeCatalogue(lines);
    c.area->scrollBar()->setValue(0);
    hover(c.cell(ResultGrid::ColSong, 5));
    c.area->cmdAdd_Click();
    EXPECT_EQ(c.added, QStringList{lines[4]});
    EXPECT_EQ(c.songCaption(5), QStringLiteral("Song 05 (Fixed)"));
    EXPECT_EQ(c.area->searchResults().at(5), lines[4]);
    QString dragged;
    c.area->hooks().startDrag = [&](ResultCell*, QMimeData* data) {
        trackRecordFromMime(data, &dragged);
        delete data;
    };
    press(c.cell(ResultGrid::ColArtist, 6));
    moveTo(c.cell(ResultGrid::ColArtist, 6), QPoint(40, 8), Qt::LeftButton);
    EXPECT_EQ(dragged, lines[5]);
    // A track the catalogue no longer holds goes on as the row has it.
    writeCatalogue(lines.mid(0, 6));
    hover(c.cell(ResultGrid::ColSong, 8));
    c.area->cmdAdd_Click();
    EXPECT_EQ(c.added.value(1), lines[7]);
}

TEST(SearchArea, TheProgramsEndEndsARunningSearch) {
    ConsoleWithSearch c;
    numberedTracks(50);
    c.console->show();
    // The shut-down marks the program as ending before it hides the console.
    QTimer::singleShot(0, c.area, [&] { SetProgramEnding(true); });
    c.search(kArtist, QStringLiteral("fire"));
    SetProgramEnding(false);
    EXPECT_EQ(c.area->searchResults().size(), 2);  // only the hit before the end
    EXPECT_FALSE(c.area->isSearching());

    // The console going away mid-search is survived too.
    ConsoleWithSearch d;
    numberedTracks(50);
    QTimer::singleShot(0, [&] { d.console.reset(); });
    d.search(kArtist, QStringLiteral("fire"));
    EXPECT_FALSE(d.console);
    EXPECT_EQ(c.area->searchResults().size(), 2);
}

TEST(SearchArea, ALineTooShortForAColumnShowsItEmptyAndTheOtherRowsStillFill) {
    ConsoleWithSearch c;
    QStringList lines = numberedTracks(3);
    lines.insert(1, QString());                                   // an empty line
    lines.insert(2, QStringLiteral("\u00A6\u00B2\u00A6TRKID9\u00A6\u00B2\u00A6Short"));  // no further fields
    writeCatalogue(lines);
    c.area->searchModeList()->setCurrentIndex(kGetAll);
    c.area->cboSearchFor_Click();
    EXPECT_EQ(c.area->tracksFoundLabel()->text(), QStringLiteral("Found: 5"));
    EXPECT_EQ(c.songCaptions().mid(0, 6), (QStringList{"Song 01", "", "Short", "Song 02", "Song 03", ""}));
    EXPECT_TRUE(c.cell(ResultGrid::ColArtist, 3)->text().isEmpty());
    EXPECT_TRUE(errorLog().contains(QStringLiteral("ApplyResultLabelDetail")));
}

TEST(SearchArea, TheResultListShowsHeadersCountAndRowsInTheirColours) {
    ConsoleWithSearch c;
    numberedTracks(12);
    c.search(kArtist, QStringLiteral("fire"));
    hover(c.cell(ResultGrid::ColSong, 2));
    QWidget* box = c.console->searchResultsPanel();
    const QImage shot = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    shot.save(picturePath(QStringLiteral("search_results.png")));
    // Counts the pixels of a band of the box (twips from its top) that look like `want`.
    auto count = [&](int topTwips, int heightTwips, auto want) {
        int n = 0;
        for (int y = twipsToPixels(topTwips); y < twipsToPixels(topTwips + heightTwips); ++y)
            for (int x = 0; x < twipsToPixels(8000); ++x) n += want(QColor(shot.pixel(x, y))) ? 1 : 0;
        return n;
    };
    auto cyan = [](QColor k) { return k.red() < 80 && k.green() > 150 && k.blue() > 150; };
    auto green = [](QColor k) { return k.red() < 80 && k.green() > 120 && k.blue() < 80; };
    auto olive = [](QColor k) { return k.red() > 120 && k.green() > 120 && k.blue() < 80; };  // 0x00C0C0
    EXPECT_GT(count(0, 230, olive), 20);  // the headers
    EXPECT_GT(count(250, 200, green), 20);  // row 1, plain
    EXPECT_EQ(count(250, 200, cyan), 0);
    EXPECT_GT(count(450, 200, cyan), 20);  // row 2, highlighted
    EXPECT_EQ(count(450, 200, green), 0);
    // "Found: 12" in white at the top right.
    int white = 0;
    for (int y = 0; y < twipsToPixels(225); ++y)
        for (int x = twipsToPixels(8160); x < twipsToPixels(9045); ++x)
            white += QColor(shot.pixel(x, y)).lightness() > 200 ? 1 : 0;
    EXPECT_GT(white, 20);
}

// Focus entering the criteria box selects its whole text, whether it comes by a
// click (which would otherwise leave the caret under the pointer) or by the keyboard.
TEST(SearchArea, FocusEnteringTheCriteriaBoxByMouseOrKeyboardSelectsTheWholeText) {
    ConsoleWithSearch c;
    c.console->show();
    QApplication::setActiveWindow(c.console.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(c.console.get()));
    QLineEdit* box = c.area->criteriaBox();
    box->setText(QStringLiteral("Fire and Ice"));

    c.area->searchModeList()->setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 2, box->height() / 2));
    ASSERT_TRUE(box->hasFocus());
    EXPECT_EQ(box->selectedText(), QStringLiteral("Fire and Ice")) << "a click into the box";

    // A second click, with the focus already there, places the caret as usual.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 2, box->height() / 2));
    EXPECT_TRUE(box->selectedText().isEmpty());

    c.area->searchModeList()->setFocus(Qt::OtherFocusReason);
    box->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(box->selectedText(), QStringLiteral("Fire and Ice")) << "Tab into the box";
}

TEST(SearchArea, TheKeysShowTheirPressedHoverAndNormalPicturesAndTheResetPutsThemBack) {
    ConsoleWithSearch c;
    const std::pair<ImageButton*, const char*> keys[] = {{c.area->searchKey(), "cmdSearch"}, {c.area->addKey(), "cmdAdd"}};
    for (const auto& [b, key] : keys) {
        ASSERT_TRUE(b) << key;
        const QString set = QString::fromLatin1(key) + QStringLiteral("IMG");
        hover(b);
        EXPECT_EQ(b->pictureSet(), set) << key;
        EXPECT_EQ(b->pictureIndex(), 1) << key;
        sendMouse(b, QEvent::MouseButtonPress, kInside, Qt::RightButton, Qt::RightButton);
        EXPECT_EQ(b->pictureIndex(), 2) << key << " pressed with any button";
        sendMouse(b, QEvent::MouseButtonRelease, kInside, Qt::RightButton, Qt::NoButton);
        EXPECT_EQ(b->pictureIndex(), 0) << key;
        hover(b);
    }
    // The console's hover reset (its first call) puts both keys back to normal.
    c.console->ResetHighlights();
    EXPECT_EQ(c.area->searchKey()->pictureIndex(), 0);
    EXPECT_EQ(c.area->addKey()->pictureIndex(), 0);
}
