#pragma once
#include <QFont>
#include <QLabel>
#include <QPoint>
#include <QPixmap>
#include <QString>
#include <QVector>
#include <array>

#include "core/files/LineFormat.h"

namespace velmora {

// One cell of a result grid: a label that holds a whole catalogue line as its
// tag and reports the mouse as the console's handlers read it (button masks:
// 1 left, 2 right, 4 middle). A double click is reported on its own, without
// the second press Qt would otherwise deliver, so a handler that acts on the
// press runs once per double click.
class ResultCell : public QLabel {
    Q_OBJECT
public:
    ResultCell(QWidget* parent, int column, int row);

    int column() const { return m_column; }
    int row() const { return m_row; }  // 0 the header, 1..8 the rows
    QString tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }
    // Place and size in twips of the box; pixels follow from them.
    void placeTwips(int left, int top);
    void setSizeTwips(int width, int height);
    int leftTwips() const { return m_left; }
    int topTwips() const { return m_top; }
    int widthTwips() const { return m_width; }
    int heightTwips() const { return m_height; }

    bool isBold() const { return font().bold(); }
    QColor textColor() const;
    void setLook(bool bold, const QColor& colour);

signals:
    void mouseMoved(int buttons, QPoint pos);
    void mousePressed(int button, QPoint pos);
    void mouseReleased(int button);
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    int m_column;
    int m_row;
    QString m_tag;
    int m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    bool m_pressedInside = false;
};

// The five label arrays of a result grid (song, artist, rating, BPM, category):
// element 0 of each is the column header, elements 1..8 the rows that
// LoadResultLabels adds. The console's search area and the catalogue check
// window each own one.
class ResultGrid {
public:
    enum Column { ColSong = 0, ColArtist, ColRating, ColBpm, ColCategory, ColumnCount };
    static constexpr int kRows = 8;

    // Makes the five headers inside `box` (twips of the box).
    explicit ResultGrid(QWidget* box);

    // The catalogue field a column shows.
    static TrackField fieldOf(int column);

    QWidget* box() const { return m_box; }
    // Element `row` of a column array; null when it does not exist (yet).
    ResultCell* cell(int column, int row) const;
    // Elements in a column array (1 before the rows are made, 9 after).
    int count(int column) const { return m_cells[column].size(); }
    // Adds one element to a column array, copying the header's properties; it is hidden.
    ResultCell* loadElement(int column);

    // Shows `record` in row `row`: every cell gets the record as tag, its field as
    // caption and the file path as tool tip. A record too short for a column shows
    // that caption (or tool tip) empty; returns false when anything was missing.
    bool fillRow(int row, const QString& record);
    // Empties a row: captions, tags and tool tips.
    void clearRow(int row);

    // The 32 x 32 picture a dragged cell shows.
    static QPixmap dragIcon();

private:
    QWidget* m_box;
    std::array<QVector<ResultCell*>, ColumnCount> m_cells;
};

// Creates rows 1..8 of a grid under its headers: each new element copies its
// header, lies below the element before it (250 twips below the header, 200
// between rows), and is shown not bold in green 192 with no caption. Logs its
// failures under "StartupProcs".
void LoadResultLabels(ResultGrid& grid);

// The result list's narrow font: Arial Narrow when installed, else Arial at
// Arial Narrow's width.
QFont narrowFont(double pointSize);

}  // namespace velmora
