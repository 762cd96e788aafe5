/*
 * Builds and fills the search result grid: five columns of label cells placed in twips inside the
 * result box. Row 0 of each column is its header, and each later row starts as a copy of it.
 * ResultCell is one label that keeps its twip place and size and turns mouse events into its own
 * signals. ResultGrid keeps each column's cells in a list, adds rows with loadElement, fills them
 * from a record with fillRow and empties them with clearRow. LoadResultLabels adds the kRows data
 * rows after construction, each one placed below the one before it.
 */
#include "catalogue/ui/ResultGrid.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "controls/ImageButton.h"
#include "core/Trap.h"
#include "core/Units.h"
#include "core/files/LineFormat.h"

namespace velmora {
namespace {

// One column: its header caption, its left edge and width in twips, and the record field it shows.
struct ColumnDesign {
    const char* caption;
    int left;
    int width;
    TrackField field;
};

// Places in twips inside the result box; the header row is 255 twips high.
constexpr ColumnDesign kColumns[ResultGrid::ColumnCount] = {
    {"Song Name", 120, 2175, FieldSongName},
    {"Artist Name", 2340, 2115, FieldArtistName},
    {"Rating", 4500, 495, FieldRating},
    {"BPM", 5040, 495, FieldBPM},
    {"Category", 5580, 3795, FieldCategory},
};
constexpr int kHeaderHeight = 255;
// Colours are given in the form colorFromBgr reads.
constexpr qint32 kHeaderColour = 0x00C0C0;
constexpr qint32 kNewRowColour = 0x00C000;

QFont gridFont() {
    QFont f = narrowFont(8.25);
    f.setBold(true);
    return f;
}

}  // namespace

QFont narrowFont(double pointSize) {
    // The font database is asked once per process; later calls reuse the answer.
    static const bool installed = QFontDatabase::hasFamily(QStringLiteral("Arial Narrow"));
    // Without Arial Narrow, Arial (or the font that stands in for it) drawn at
    // Arial Narrow's width, so that the captions fit their columns.
    QFont f(installed ? QStringLiteral("Arial Narrow") : QStringLiteral("Arial"));
    // A stretch of 82 percent narrows Arial toward Arial Narrow's width.
    if (!installed) f.setStretch(82);
    f.setPointSizeF(pointSize);
    return f;
}

// ---- ResultCell ---------------------------------------------------------------

ResultCell::ResultCell(QWidget* parent, int column, int row) : QLabel(parent), m_column(column), m_row(row) {
    setMouseTracking(true);
    setTextFormat(Qt::PlainText);  // an ampersand shows as itself
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The background is not painted, so the result box shows through the cell.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

// Twips are kept beside the pixel position, so loadElement can copy exact twip values without
// rounding through pixels.
void ResultCell::placeTwips(int left, int top) {
    m_left = left;
    m_top = top;
    move(twipsToPixels(left), twipsToPixels(top));
}

void ResultCell::setSizeTwips(int width, int height) {
    m_width = width;
    m_height = height;
    resize(twipsToPixels(width), twipsToPixels(height));
}

QColor ResultCell::textColor() const { return palette().color(QPalette::WindowText); }

void ResultCell::setLook(bool bold, const QColor& colour) {
    QFont f = font();
    // Font and palette are replaced only when they differ, so a repeated call changes nothing.
    if (f.bold() != bold) {
        f.setBold(bold);
        setFont(f);
    }
    if (textColor() != colour) {
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, colour);
        setPalette(pal);
    }
}

void ResultCell::mousePressEvent(QMouseEvent* e) {
    m_pressedInside = true;
    emit mousePressed(buttonMask(e->button()), e->position().toPoint());
}

void ResultCell::mouseMoveEvent(QMouseEvent* e) { emit mouseMoved(buttonMask(e->buttons()), e->position().toPoint()); }

void ResultCell::mouseReleaseEvent(QMouseEvent* e) {
    // A click needs the press to start on this cell and the release to land inside it; dragging
    // off the cell cancels it. clicked comes after mouseReleased.
    const bool click = m_pressedInside && rect().contains(e->position().toPoint());
    m_pressedInside = false;
    emit mouseReleased(buttonMask(e->button()));
    if (click) emit clicked();
}

void ResultCell::mouseDoubleClickEvent(QMouseEvent*) {
    // Qt's default turns the second press of a double click into another press;
    // here it is only the double click.
    emit doubleClicked();
}

// ---- ResultGrid ---------------------------------------------------------------

ResultGrid::ResultGrid(QWidget* box) : m_box(box) {
    for (int c = 0; c < ColumnCount; ++c) {
        // Headers are named, for example, "lblSongName_0"; loadElement keeps the part before "_"
        // and appends the row number.
        auto* header = new ResultCell(box, c, 0);
        header->setObjectName(QStringLiteral("%1_0").arg(QString::fromLatin1(
            c == ColSong ? "lblSongName" : c == ColArtist ? "lblArtistName" : c == ColRating ? "lblRating"
                                          : c == ColBpm   ? "lblResBPM"
                                                          : "lblCategory")));
        header->setFont(gridFont());
        QPalette pal = header->palette();
        pal.setColor(QPalette::WindowText, colorFromBgr(kHeaderColour));
        header->setPalette(pal);
        header->setText(QString::fromLatin1(kColumns[c].caption));
        header->setSizeTwips(kColumns[c].width, kHeaderHeight);
        header->placeTwips(kColumns[c].left, 0);
        header->show();
        m_cells[c].append(header);
    }
}

// There is no range check: the column must be 0..ColumnCount-1.
TrackField ResultGrid::fieldOf(int column) { return kColumns[column].field; }


ResultCell* ResultGrid::cell(int column, int row) const {
    // Out-of-range columns or rows give nullptr instead of failing.
    if (column < 0 || column >= ColumnCount || row < 0 || row >= m_cells[column].size()) return nullptr;
    return m_cells[column][row];
}

ResultCell* ResultGrid::loadElement(int column) {
    // The new cell takes the header's name stem, font, colours, size, place and caption, and stays
    // hidden until the caller moves and shows it. Its index is the count before the append, so the
    // first row loaded is 1.
    const ResultCell* header = m_cells[column].front();
    const int index = m_cells[column].size();
    auto* cell = new ResultCell(m_box, column, index);
    cell->setObjectName(header->objectName().section(QLatin1Char('_'), 0, 0) + QLatin1Char('_') +
                        QString::number(index));
    cell->setFont(header->font());
    cell->setPalette(header->palette());
    cell->setSizeTwips(header->widthTwips(), header->heightTwips());
    cell->placeTwips(header->leftTwips(), header->topTwips());
    cell->setText(header->text());
    cell->hide();
    m_cells[column].append(cell);
    return cell;
}

bool ResultGrid::fillRow(int row, const QString& record) {
    // The result is true only when the record reaches the file-path field and every column's
    // field. Missing fields show as empty text, because value() gives an empty string out of
    // range. Each cell's tag holds the whole record.
    const QStringList fields = splitRecord(record);
    const bool hasPath = fields.size() > FieldFilePath;
    bool complete = hasPath;
    for (int c = 0; c < ColumnCount; ++c) {
        ResultCell* target = cell(c, row);
        if (!target) return false;
        const TrackField field = fieldOf(c);
        complete = complete && fields.size() > field;
        target->setTag(record);
        target->setText(fields.value(field));
        target->setToolTip(fields.value(FieldFilePath));
    }
    return complete;
}

// A row that does not exist is ignored.
void ResultGrid::clearRow(int row) {
    for (int c = 0; c < ColumnCount; ++c) {
        if (ResultCell* target = cell(c, row)) {
            target->setTag(QString());
            target->setText(QString());
            target->setToolTip(QString());
        }
    }
}

QPixmap ResultGrid::dragIcon() {
    // A green note on a dark card: the track being carried.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colorFromBgr(0x00C000), 1));
    p.setBrush(QColor(20, 20, 20, 220));
    p.drawRoundedRect(QRectF(2.5, 4.5, 27, 23), 3, 3);
    p.setBrush(colorFromBgr(0x00C800));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(9, 18, 7, 5.5));
    p.drawRect(QRectF(14.5, 8, 1.8, 12.5));
    QPainterPath flag;
    flag.moveTo(16.3, 8);
    flag.cubicTo(20, 10, 22, 12, 21, 16);
    flag.cubicTo(20.5, 13.5, 18.5, 12.5, 16.3, 12);
    p.drawPath(flag);
    return pm;
}

void LoadResultLabels(ResultGrid& grid) {
    trapped(QStringLiteral("StartupProcs"), QStringLiteral("LoadResultLabels"), [&] {
        // Row 1 goes 250 twips below the header (top 250), and later rows go 200 below the row
        // above (450, 650, ...). firstRow reads 2 for every column of the first pass, because
        // ColSong is loaded first.
        for (int i = 1; i <= ResultGrid::kRows; ++i) {
            for (int c = 0; c < ResultGrid::ColumnCount; ++c) {
                const ResultCell* before = grid.cell(c, grid.count(c) - 1);
                ResultCell* cell = grid.loadElement(c);
                const bool firstRow = grid.count(ResultGrid::ColSong) == 2;
                cell->placeTwips(before->leftTwips(), before->topTwips() + (firstRow ? 250 : 200));
                cell->setLook(false, colorFromBgr(kNewRowColour));
                cell->setText(QString());
                cell->show();
            }
        }
    });
}

}  // namespace velmora
