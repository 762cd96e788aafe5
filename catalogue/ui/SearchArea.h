#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "catalogue/ui/ResultGrid.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QScrollBar;
class QWidget;

namespace velmora {

class CatalogClass;
class ImageButton;

// What the search area calls in its neighbours. Every hook may be left empty.
struct SearchHooks {
    // The playlist's AddTrackToPlayList; while empty, adding does nothing.
    std::function<void(const QString& record)> addTrackToPlayList;
    // The console's hover reset (ResetHighlights), run on mouse moves over the criteria box.
    std::function<void()> resetHighlights;
    // Starts the drag of a result cell carrying `data` (taken over); while
    // empty, a Qt drag with the grid's drag icon. Tests put a recorder in its place.
    std::function<void(ResultCell* source, QMimeData* data)> startDrag;
};

// The Search and Add keys, right of the search bar on the console's surface.
struct SearchKeys {
    ImageButton* search = nullptr;
    ImageButton* add = nullptr;
};
// Builds the two keys on `surface` at their design places, in their normal pictures.
SearchKeys buildSearchKeys(QWidget& surface);

// The catalogue's part of the console: the search bar (mode list, criteria box,
// category list, Search and Add keys) and the result list (eight rows of five
// cells under their headers, the "Found:" count and the scroll bar). A search
// collects every hit in its result list; the grid shows eight of them from the
// scroll position. The row under the pointer is highlighted, a press on its song
// cell pins it, and the highlighted row is added to the playlist or dragged.
//
// Handlers keep the console's names so that the rest of the console can call
// them; every one traps and logs its failures under "frmMain".
class SearchArea : public QObject {
    Q_OBJECT
public:
    // The catalogue field FindTrack searches for each mode; 0 means every line.
    enum SearchMode { SearchAll = 0, SearchSongName = 2, SearchArtistName = 3, SearchCategory = 4 };

    // Builds the search bar inside `searchBar` (the console's area at 1975, 360
    // twips) and the result list's headers, count label and scroll bar inside
    // `resultsBox` (picSearchResults); hooks the clicks of the two image buttons.
    // The object lives as long as `resultsBox`.
    SearchArea(QWidget* searchBar, QWidget* resultsBox, ImageButton* searchButton, ImageButton* addButton);
    ~SearchArea() override;

    // Start-up (module label "StartupProcs"): the eight result rows, then the four modes.
    void LoadResultLabels();
    void PopulateSearchMethodCombo();

    // What the area calls in its neighbours (see shell/ConsoleArea.h).
    SearchHooks& hooks() { return m_hooks; }

    // The handlers, callable by the console.
    void cboSearchFor_Click();
    void cmdSearch_Click(int index = 0);
    void cmdAdd_Click();
    void ApplyResultLabelDetail();
    void ReApplyResultLabelDetail();
    void MouseOverResultsLabel(int index);
    // A catalogue line the save server stored: the results of its track, and
    // the rows showing it, take it in place of the line they held.
    void CatalogLineSaved(const QString& detail);
    // Ends a running search: its remaining hits no longer reach the list. A new
    // search ends the one before it, and the area ends its own when it goes.
    void EndSearch();

    // What the view shows.
    QComboBox* searchModeList() const { return m_cboSearchFor; }
    QLineEdit* criteriaBox() const { return m_txtSearchCriteria; }
    // The Search and Add keys beside the search bar.
    ImageButton* searchKey() const { return m_searchKey; }
    ImageButton* addKey() const { return m_addKey; }
    QComboBox* categoryList() const { return m_cboCats; }
    QLabel* tracksFoundLabel() const { return m_lblTracksFound; }
    QScrollBar* scrollBar() const { return m_scrResIndex; }
    ResultGrid& grid() { return m_grid; }
    bool resultRowPinned() const { return m_pinned; }
    // Every hit of the last search, one catalogue line each, in the list's order;
    // element 0 is an empty placeholder, so an empty result has one element.
    const QStringList& searchResults() const { return m_results; }
    // The direction of the last sort: true ascending. A search sets it, so that
    // the first sort after it runs descending.
    bool sortAscending() const { return m_sortAscending; }
    bool isSearching() const { return !m_cat.isNull(); }
    // The highlighted row: the first whose song cell is bold; 0 when none.
    int highlightedRow() const;

private:
    ImageButton* m_searchKey = nullptr;
    ImageButton* m_addKey = nullptr;
    void Cat_TrackFound(const QString& detail);
    // The count, the scroll range and the first rows for the hits so far.
    void showFoundSoFar();
    void showCount(qsizetype n);  // "Found: " and n, the whole number
    // A message box that needs no answer and leaves the console usable.
    void tellUser(const QString& text);
    void scrResIndex_Change();
    void scrResIndex_Scroll();
    void cboCats_Click();
    void txtSearchCriteria_KeyUp(int key);
    void cellMouseMove(ResultCell* cell, int buttons, QPoint pos);
    void lblSongName_MouseDown(int index);
    void HeaderClick(int column, int index);
    void addHighlightedRow();
    // The catalogue's line now of the track a row shows, taken into the results.
    QString currentLineOf(const QString& record);
    void SortResults(TrackField field, bool numeric);
    // The item of the mode list in effect: the selected one, -1 when the typed
    // text names none.
    int selectedModeIndex() const;
    void fillRowLogged(int row, const QString& record, const QString& procName);
    void wireCell(ResultCell* cell);
    bool eventFilter(QObject* watched, QEvent* e) override;

    QWidget* m_searchBar;
    QWidget* m_resultsBox;
    ResultGrid m_grid;
    QComboBox* m_cboSearchFor = nullptr;
    QLineEdit* m_txtSearchCriteria = nullptr;
    QComboBox* m_cboCats = nullptr;
    QObject* m_catsEdit = nullptr;  // the category list's text field, compared only
    QLabel* m_lblTracksFound = nullptr;
    QScrollBar* m_scrResIndex = nullptr;
    QWidget* m_divider = nullptr;

    bool m_pinned = false;     // ResultRowPinned
    QStringList m_results{QString()};
    bool m_sortAscending = false;
    int m_rowsChecked = 0;          // rows of this search already shown (and their lines checked)
    QString m_failureShown;         // the search failure the user was last told of
    bool m_selectAllOnRelease = false;  // the criteria box got the focus by a click still held
    bool m_sorting = false;    // a header click is yielding before its sort
    QPointer<CatalogClass> m_cat;  // the running search's object, owned by its handler
    QPoint m_pressPos;
    bool m_dragStartedForPress = false;
    SearchHooks m_hooks;
};

}  // namespace velmora
