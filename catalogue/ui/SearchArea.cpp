#include "catalogue/ui/SearchArea.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include "catalogue/CatalogClass.h"
#include "catalogue/ui/ResultSorting.h"
#include "catalogue/ui/TrackRecordMime.h"
#include "controls/ImageButton.h"
#include "controls/NoticeBox.h"
#include "core/Trap.h"
#include "core/Units.h"
#include "core/files/LineFormat.h"

namespace velmora {
namespace {

const QString kModule = QStringLiteral("frmMain");
const QString kStartup = QStringLiteral("StartupProcs");
constexpr qint32 kHighlightColour = 0xFFFF00;
constexpr qint32 kPlainRowColour = 0x00C800;
constexpr qint32 kInputBack = 0xE0E0E0;
// The count label runs from its designed left edge to the scroll bar (9415).
constexpr int kCountWidthTwips = 9415 - 8160;

// Left edge of the search bar's area on the console, twips; its controls are placed relative to it.
constexpr int kBarLeft = 1975;
constexpr int kBarTop = 360;

const char* const kColumnArray[ResultGrid::ColumnCount] = {"lblSongName", "lblArtistName", "lblRating",
                                                           "lblResBPM", "lblCategory"};

struct ModeItem {
    const char* text;
    int mode;
};
constexpr ModeItem kModes[] = {{"Find Song Name", SearchArea::SearchSongName},
                               {"Find Artist Name", SearchArea::SearchArtistName},
                               {"Find Category", SearchArea::SearchCategory},
                               {"Get All", SearchArea::SearchAll}};

QString proc(int column, const char* suffix) {
    return QString::fromLatin1(kColumnArray[column]) + QString::fromLatin1(suffix);
}

void styleInput(QWidget* w) {
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(8.25);
    w->setFont(f);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, colorFromBgr(kInputBack));
    pal.setColor(QPalette::Button, colorFromBgr(kInputBack));
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::ButtonText, Qt::black);
    w->setPalette(pal);
}

void placeInBar(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(twipsRect(left - kBarLeft, top - kBarTop, width, height));
}

// An editable box of the search bar that lists its own choices: typing adds no
// entry and completes nothing.
QComboBox* searchBarCombo(QWidget* searchBar, const QString& name) {
    auto* box = new QComboBox(searchBar);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    styleInput(box);
    return box;
}

// The result list's scroll bar. A search changes its range at every yield; once
// the thumb has shrunk to its smallest size a new range looks the same, so
// such a change is not repainted.
class ResultScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void sliderChange(SliderChange change) override {
        if (change == SliderRangeChange && m_painted && thumbRect() == m_thumb) return;
        QScrollBar::sliderChange(change);
    }
    void paintEvent(QPaintEvent* e) override {
        QScrollBar::paintEvent(e);
        m_thumb = thumbRect();
        m_painted = true;
    }

private:
    QRect thumbRect() const {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        return style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
    }
    QRect m_thumb;
    bool m_painted = false;
};

}  // namespace

SearchKeys buildSearchKeys(QWidget& surface) {
    auto key = [&surface](const char* name, int left, const char* set) {
        auto* b = new ImageButton(&surface, QStringLiteral("%1_0").arg(QLatin1String(name)), 0);
        b->move(twipsToPixels(left), twipsToPixels(390));
        b->showPicture(QString::fromLatin1(set), 0);
        return b;
    };
    SearchKeys keys;
    keys.search = key("cmdSearch", 5640, "cmdSearchIMG");
    keys.add = key("cmdAdd", 6540, "cmdAddIMG");
    return keys;
}

SearchArea::SearchArea(QWidget* searchBar, QWidget* resultsBox, ImageButton* searchButton, ImageButton* addButton)
    : QObject(resultsBox), m_searchKey(searchButton), m_addKey(addButton), m_searchBar(searchBar), m_resultsBox(resultsBox),
      m_grid(resultsBox) {
    // The search bar.
    m_cboSearchFor = searchBarCombo(searchBar, QStringLiteral("cboSearchFor"));
    placeInBar(m_cboSearchFor, 1980, 360, 1815, 330);

    m_txtSearchCriteria = new QLineEdit(searchBar);
    m_txtSearchCriteria->setObjectName(QStringLiteral("txtSearchCriteria"));
    m_txtSearchCriteria->setMouseTracking(true);
    styleInput(m_txtSearchCriteria);
    placeInBar(m_txtSearchCriteria, 3780, 360, 1815, 325);
    m_txtSearchCriteria->installEventFilter(this);

    m_cboCats = searchBarCombo(searchBar, QStringLiteral("cboCats"));
    placeInBar(m_cboCats, 3780, 360, 1815, 325);
    m_catsEdit = m_cboCats->lineEdit();
    m_catsEdit->installEventFilter(this);
    m_cboCats->hide();
    // The criteria box comes first in the tab order.
    QWidget::setTabOrder(m_txtSearchCriteria, m_cboSearchFor);

    // The result list: the headers (the grid's), the divider under them, the count and the scroll bar.
    for (int c = 0; c < ResultGrid::ColumnCount; ++c) wireCell(m_grid.cell(c, 0));
    m_divider = new QWidget(resultsBox);
    m_divider->setObjectName(QStringLiteral("lneDividerFixed"));
    m_divider->setGeometry(twipsToPixels(0), twipsToPixels(230), twipsToPixels(9720), 1);
    m_divider->setAutoFillBackground(true);
    QPalette linePal = m_divider->palette();
    linePal.setColor(QPalette::Window, colorFromBgr(0x404040));
    m_divider->setPalette(linePal);
    m_divider->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_lblTracksFound = new QLabel(resultsBox);
    m_lblTracksFound->setObjectName(QStringLiteral("lblTracksFound"));
    m_lblTracksFound->setTextFormat(Qt::PlainText);
    m_lblTracksFound->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont countFont = narrowFont(8.25);
    countFont.setBold(true);
    m_lblTracksFound->setFont(countFont);
    QPalette countPal = m_lblTracksFound->palette();
    countPal.setColor(QPalette::WindowText, Qt::white);
    m_lblTracksFound->setPalette(countPal);
    // It reaches to the scroll bar, so a count of a million results and more shows whole.
    m_lblTracksFound->setGeometry(twipsRect(8160, 0, kCountWidthTwips, 225));
    // It lies over the end of the Category header, which keeps its clicks.
    m_lblTracksFound->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_scrResIndex = new ResultScrollBar(Qt::Vertical, resultsBox);
    m_scrResIndex->setObjectName(QStringLiteral("scrResIndex"));
    m_scrResIndex->setGeometry(twipsRect(9415, 0, 135, 1870));
    m_scrResIndex->setRange(0, 32767);
    m_scrResIndex->setSingleStep(1);
    m_scrResIndex->setPageStep(8);
    // The plain flat look of the classic scroll bar; it also repaints far faster
    // than the gradient styles while a search changes its range at every yield.
    if (QStyle* classic = QStyleFactory::create(QStringLiteral("Windows"))) {
        classic->setParent(m_scrResIndex);
        m_scrResIndex->setStyle(classic);
    }

    connect(m_cboSearchFor, &QComboBox::activated, this, [this](int) { cboSearchFor_Click(); });
    connect(m_cboCats, &QComboBox::activated, this, [this](int) { cboCats_Click(); });
    // A value change while the thumb is held is the thumb being dragged.
    connect(m_scrResIndex, &QScrollBar::valueChanged, this, [this](int) {
        if (m_scrResIndex->isSliderDown())
            scrResIndex_Scroll();
        else
            scrResIndex_Change();
    });
    if (searchButton) connect(searchButton, &ImageButton::clicked, this, [this] { cmdSearch_Click(0); });
    if (addButton) connect(addButton, &ImageButton::clicked, this, [this] { cmdAdd_Click(); });
}

SearchArea::~SearchArea() { EndSearch(); }

// ---- start-up -------------------------------------------------------------------

void SearchArea::LoadResultLabels() {
    const int before = m_grid.count(ResultGrid::ColSong);
    velmora::LoadResultLabels(m_grid);
    for (int c = 0; c < ResultGrid::ColumnCount; ++c)
        for (int r = before; r < m_grid.count(c); ++r) wireCell(m_grid.cell(c, r));
}

void SearchArea::PopulateSearchMethodCombo() {
    trapped(kStartup, QStringLiteral("PopulateSearchMethodCombo"), [&] {
        for (const ModeItem& item : kModes) m_cboSearchFor->addItem(QString::fromLatin1(item.text), item.mode);
        m_cboSearchFor->setCurrentIndex(0);
        m_cboSearchFor->setEditText(QStringLiteral("Find Song Name"));
    });
}

void SearchArea::wireCell(ResultCell* cell) {
    if (!cell) return;
    const int column = cell->column();
    connect(cell, &ResultCell::mouseMoved, this,
            [this, cell](int buttons, QPoint pos) { cellMouseMove(cell, buttons, pos); });
    connect(cell, &ResultCell::mousePressed, this, [this, cell, column](int, QPoint pos) {
        m_pressPos = pos;
        m_dragStartedForPress = false;
        if (column == ResultGrid::ColSong) lblSongName_MouseDown(cell->row());
    });
    connect(cell, &ResultCell::clicked, this, [this, cell, column] { HeaderClick(column, cell->row()); });
    if (column == ResultGrid::ColSong) {
        connect(cell, &ResultCell::doubleClicked, this, [this] {
            trapped(kModule, QStringLiteral("lblSongName_DblClick"), [&] { addHighlightedRow(); });
        });
    }
}

// ---- searching ------------------------------------------------------------------

int SearchArea::selectedModeIndex() const {
    const int i = m_cboSearchFor->currentIndex();
    if (i >= 0 && m_cboSearchFor->itemText(i) == m_cboSearchFor->currentText()) return i;
    return -1;
}

void SearchArea::cboSearchFor_Click() {
    trapped(kModule, QStringLiteral("cboSearchFor_Click"), [&] {
        const int item = selectedModeIndex();
        if (item < 0) return;
        CatalogClass cat;
        if (m_cboSearchFor->itemData(item).toInt() == SearchCategory) {
            m_cboCats->clear();
            m_cboCats->show();
            m_cboCats->raise();
            m_cboCats->addItems(cat.GetCategories());
            // Adding items selects none and leaves the text empty.
            m_cboCats->setCurrentIndex(-1);
            m_cboCats->setEditText(QString());
            m_cboCats->setFocus();
            return;
        }
        m_cboCats->hide();
        if (m_cboSearchFor->currentText() == QLatin1String("Get All")) {
            m_txtSearchCriteria->clear();
            m_txtSearchCriteria->setFocus();
            cmdSearch_Click(0);
        } else {
            m_txtSearchCriteria->setFocus();
        }
    });
}

void SearchArea::cboCats_Click() { cmdSearch_Click(0); }

void SearchArea::txtSearchCriteria_KeyUp(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) cmdSearch_Click(0);
}

void SearchArea::cmdSearch_Click(int) {
    const QPointer<SearchArea> self(this);
    trapped(kModule, QStringLiteral("cmdSearch_Click"), [&] {
        m_results = QStringList{QString()};
        m_pinned = false;
        int item = selectedModeIndex();
        if (item < 0) item = 0;
        if (item >= m_cboSearchFor->count())
            raise(ErrInvalidArgument, QStringLiteral("Invalid property array index: the search modes are not listed"));
        const int mode = m_cboSearchFor->itemData(item).toInt();
        QString criteria;
        if (mode == SearchCategory)
            criteria = m_cboCats->currentText();
        else if (mode != SearchAll)
            criteria = m_txtSearchCriteria->text();

        // A search still yielding ends here: its later hits no longer reach the list.
        EndSearch();
        m_rowsChecked = 0;
        auto cat = std::make_unique<CatalogClass>();
        const CatalogClass* mine = cat.get();
        m_cat = cat.get();
        connect(cat.get(), &CatalogClass::TrackFound, this, &SearchArea::Cat_TrackFound);
        connect(cat.get(), &CatalogClass::SliceEnded, this, &SearchArea::showFoundSoFar);
        const bool read = cat->FindTrack(mode, criteria);
        // The console may have closed, or a newer search taken over, while it yielded.
        if (!self || m_cat.data() != mine) return;
        m_cat = nullptr;
        m_sortAscending = true;
        if (m_results.size() <= 1) {
            // No hits: the grid, the count and the scroll range show an empty result.
            for (int r = 1; r <= ResultGrid::kRows; ++r) m_grid.clearRow(r);
            showCount(0);
            m_scrResIndex->setMaximum(0);
        } else {
            showFoundSoFar();
        }
        if (read) {
            m_failureShown.clear();
        } else if (cat->SearchFailure() != m_failureShown) {
            // The count alone would read as an empty catalogue: the user is told
            // why once, until a search succeeds again.
            m_failureShown = cat->SearchFailure();
            tellUser(QStringLiteral("The search could not read the catalogue: %1").arg(m_failureShown));
        }
    });
}

void SearchArea::showCount(qsizetype n) { m_lblTracksFound->setText(QStringLiteral("Found: ") + QString::number(n)); }

void SearchArea::tellUser(const QString& text) {
    // Not modal: the search has ended, and the user goes on from where they were.
    showNotice(m_resultsBox->window(), QStringLiteral("searchFailureBox"), text);
}

void SearchArea::EndSearch() {
    if (!m_cat) return;
    disconnect(m_cat, nullptr, this, nullptr);
    m_cat->Cancel();
    m_cat = nullptr;
}

void SearchArea::Cat_TrackFound(const QString& detail) {
    // Shown at the search's next yield or end: showing every hit as it comes
    // would cost far more than finding it.
    m_results.append(detail);
}

void SearchArea::showFoundSoFar() {
    trapped(kModule, QStringLiteral("Cat_TrackFound"), [&] {
        const qsizetype n = m_results.size() - 1;
        showCount(n);
        // Only the first eight hits redraw the grid.
        if (m_rowsChecked < ResultGrid::kRows && n > m_rowsChecked) ApplyResultLabelDetail();
        m_scrResIndex->setMaximum(n >= ResultGrid::kRows + 1 ? int(qMin<qsizetype>(n - ResultGrid::kRows, INT_MAX)) : 0);
    });
}

void SearchArea::CatalogLineSaved(const QString& detail) {
    const QString procName = QStringLiteral("CatalogLineSaved");
    trapped(kModule, procName, [&] {
        if (trackIdOfLine(detail).isEmpty()) return;
        // Only the lines of that track: another line that carries the same id
        // (a catalogue edited by hand) names another file and keeps its own.
        for (qsizetype i = 1; i < m_results.size(); ++i)
            if (m_results.at(i) != detail && sameTrackLine(m_results.at(i), detail)) m_results[i] = detail;
        for (int r = 1; r <= ResultGrid::kRows; ++r) {
            const ResultCell* cell = m_grid.cell(ResultGrid::ColSong, r);
            if (cell && cell->tag() != detail && sameTrackLine(cell->tag(), detail)) fillRowLogged(r, detail, procName);
        }
    });
}

QString SearchArea::currentLineOf(const QString& record) {
    const QString current = CatalogClass().CurrentLine(record);
    if (current != record) CatalogLineSaved(current);
    return current;
}

// ---- filling the rows -----------------------------------------------------------

void SearchArea::fillRowLogged(int row, const QString& record, const QString& procName) {
    if (m_grid.fillRow(row, record)) return;
    // A line too short for a column shows that column empty; the other rows still fill.
    LogError(kModule, procName, ErrSubscriptOutOfRange,
             QStringLiteral("Subscript out of range: result row %1 holds a line with only %2 field(s)")
                 .arg(row)
                 .arg(splitRecord(record).size()));
}

void SearchArea::ApplyResultLabelDetail() {
    const QString procName = QStringLiteral("ApplyResultLabelDetail");
    trapped(kModule, procName, [&] {
        if (m_grid.count(ResultGrid::ColSong) <= ResultGrid::kRows)
            raise(ErrSubscriptOutOfRange, QStringLiteral("Control array element does not exist: no result rows yet"));
        for (int r = 1; r <= ResultGrid::kRows; ++r) m_grid.clearRow(r);
        const qsizetype n = m_results.size() - 1;
        const int shown = int(qMin<qsizetype>(n, ResultGrid::kRows));
        for (int i = 1; i <= shown; ++i) {
            // Rows already shown were checked when they first arrived.
            if (i > m_rowsChecked)
                fillRowLogged(i, m_results.at(i), procName);
            else
                m_grid.fillRow(i, m_results.at(i));
        }
        m_rowsChecked = shown;
    });
}

void SearchArea::ReApplyResultLabelDetail() {
    const QString procName = QStringLiteral("ReApplyResultLabelDetail");
    trapped(kModule, procName, [&] {
        if (m_grid.count(ResultGrid::ColSong) <= ResultGrid::kRows)
            raise(ErrSubscriptOutOfRange, QStringLiteral("Control array element does not exist: no result rows yet"));
        const qsizetype n = m_results.size() - 1;
        const int p = m_scrResIndex->value();
        // A row whose record would lie beyond the last result keeps what it shows.
        for (qsizetype i = p + 1; i <= p + ResultGrid::kRows && i <= n; ++i)
            fillRowLogged(int(i - p), m_results.at(i), procName);
    });
}

void SearchArea::scrResIndex_Change() {
    trapped(kModule, QStringLiteral("scrResIndex_Change"), [&] {
        if (m_results.size() - 1 < ResultGrid::kRows) return;
        m_pinned = false;
        MouseOverResultsLabel(-1);
        ReApplyResultLabelDetail();
    });
}

void SearchArea::scrResIndex_Scroll() {
    trapped(kModule, QStringLiteral("scrResIndex_Scroll"), [&] {
        m_pinned = false;
        MouseOverResultsLabel(-1);
        ReApplyResultLabelDetail();
    });
}

// ---- hover, pin, add, drag ------------------------------------------------------

void SearchArea::MouseOverResultsLabel(int index) {
    trapped(kModule, QStringLiteral("MouseOverResultsLabel"), [&] {
        if (m_pinned || index == 0) return;
        const QColor on = colorFromBgr(kHighlightColour);
        const QColor off = colorFromBgr(kPlainRowColour);
        for (int r = 1; r < m_grid.count(ResultGrid::ColSong); ++r)
            for (int c = 0; c < ResultGrid::ColumnCount; ++c)
                if (ResultCell* cell = m_grid.cell(c, r)) cell->setLook(r == index, r == index ? on : off);
    });
}

int SearchArea::highlightedRow() const {
    for (int r = 1; r <= ResultGrid::kRows; ++r)
        if (const ResultCell* cell = m_grid.cell(ResultGrid::ColSong, r); cell && cell->isBold()) return r;
    return 0;
}

void SearchArea::lblSongName_MouseDown(int index) {
    trapped(kModule, QStringLiteral("lblSongName_MouseDown"), [&] {
        if (index != 0) m_pinned = !m_pinned;
    });
}

void SearchArea::cmdAdd_Click() {
    trapped(kModule, QStringLiteral("cmdAdd_Click"), [&] { addHighlightedRow(); });
}

void SearchArea::addHighlightedRow() {
    const int row = highlightedRow();
    if (row == 0) return;
    QString record = m_grid.cell(ResultGrid::ColSong, row)->tag();
    // A row that shows no result has nothing to add.
    if (record.isEmpty()) return;
    // What goes on is the catalogue's line now, never the one found earlier.
    record = currentLineOf(record);
    m_pinned = false;
    if (m_hooks.addTrackToPlayList) m_hooks.addTrackToPlayList(record);
}

void SearchArea::cellMouseMove(ResultCell* cell, int buttons, QPoint pos) {
    const QPointer<ResultCell> guard(cell);
    trapped(kModule, proc(cell->column(), "_MouseMove"), [&] {
        MouseOverResultsLabel(cell->row());
        // A drag takes the left button alone, on a row that shows a result, once
        // the pointer has moved the system's drag distance from the press.
        if (cell->row() < 1 || buttons != 1 || m_dragStartedForPress) return;
        if (cell->tag().isEmpty()) return;
        if ((pos - m_pressPos).manhattanLength() < QApplication::startDragDistance()) return;
        m_dragStartedForPress = true;
        const QString record = currentLineOf(cell->tag());
        QMimeData* data = makeTrackRecordMime(record);
        if (m_hooks.startDrag) {
            m_hooks.startDrag(cell, data);
            return;
        }
        auto* drag = new QDrag(cell);
        drag->setMimeData(data);
        drag->setPixmap(ResultGrid::dragIcon());
        drag->setHotSpot(QPoint(16, 16));
        drag->exec(Qt::CopyAction);
    });
}

// ---- sorting --------------------------------------------------------------------

void SearchArea::HeaderClick(int column, int index) {
    if (index >= 1) return;  // a click on a row does not sort
    const QPointer<SearchArea> self(this);
    const QPointer<QWidget> window(m_resultsBox->window());
    bool ownsSort = false;
    trapped(kModule, proc(column, "_Click"), [&] {
        if (m_sorting) return;  // a sort already waits for its yield
        m_sorting = ownsSort = true;
        if (window) window->setCursor(Qt::WaitCursor);
        QCoreApplication::processEvents();  // so that the hourglass shows
        if (!self) return;
        const TrackField field = ResultGrid::fieldOf(column);
        SortResults(field, field == FieldRating || field == FieldBPM);
    });
    if (window) window->unsetCursor();
    if (self && ownsSort) m_sorting = false;
}

void SearchArea::SortResults(TrackField field, bool numeric) {
    trapped(kModule, QStringLiteral("SortResults"), [&] {
        m_sortAscending = !m_sortAscending;
        // A record too short for the field fails here, before anything changes.
        const QStringList sorted = sortedResults(m_results.mid(1), field, numeric, m_sortAscending);
        m_results = QStringList{QString()} + sorted;
        ReApplyResultLabelDetail();
    });
}

// ---- keys and pointer on the search bar ----------------------------------------

bool SearchArea::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_txtSearchCriteria) {
        switch (e->type()) {
            case QEvent::KeyRelease: {
                auto* k = static_cast<QKeyEvent*>(e);
                if (!k->isAutoRepeat())
                    trapped(kModule, QStringLiteral("txtSearchCriteria_KeyUp"), [&] { txtSearchCriteria_KeyUp(k->key()); });
                break;
            }
            case QEvent::FocusIn:
                trapped(kModule, QStringLiteral("txtSearchCriteria_GotFocus"), [&] { m_txtSearchCriteria->selectAll(); });
                // A click that brings the focus goes on to place the caret under
                // the pointer; the whole text is selected again once it is done.
                m_selectAllOnRelease = static_cast<QFocusEvent*>(e)->reason() == Qt::MouseFocusReason;
                break;
            case QEvent::MouseButtonRelease:
                if (m_selectAllOnRelease) {
                    m_selectAllOnRelease = false;
                    trapped(kModule, QStringLiteral("txtSearchCriteria_GotFocus"), [&] { m_txtSearchCriteria->selectAll(); });
                }
                break;
            case QEvent::FocusOut:
                m_selectAllOnRelease = false;
                break;
            case QEvent::MouseMove:
                if (m_hooks.resetHighlights) m_hooks.resetHighlights();
                break;
            default:
                break;
        }
        return false;
    }
    if (watched == m_catsEdit) {
        // Enter in the category list does nothing; a typed category is searched by the Search key.
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
        }
    }
    return QObject::eventFilter(watched, e);
}

}  // namespace velmora
