#pragma once
#include <QLabel>
#include <QPointer>
#include <QPoint>
#include <array>
#include <vector>

#include "controls/LabelButton.h"
#include "shell/PopUpMenuWindow.h"

class QScrollBar;

namespace velmora {

class ConsolePanels;
class ImageButton;
class Playlists;

// One cell of a playlist row (song or artist): a transparent label button of
// the console whose Tag is the entry's record. Its pointer moves and clicks
// stay with it and do not reach the panel below.
class PlaylistCell : public LabelButton {
    Q_OBJECT
public:
    PlaylistCell(const QString& arrayName, int row, QWidget* parent);

    bool bold() const { return font().bold(); }
    void setBold(bool on);
};

// The two playlist views on the console: rows of song and artist cells with
// their dividers, a vertical scroll bar counting visible entries scrolled past,
// and an options opener. They only show the current playlist; their area
// (Playlists) changes the list and calls the redraws.
class PlaylistViews : public QObject {
    Q_OBJECT
public:
    static constexpr int kRows = 5;       // rows 0..4 exist once the labels are loaded
    static constexpr int kFilledRows = 4;  // rows 0..3 show entries; row 4 stays empty
    static constexpr qint32 kUnplayedColor = 0x00C800;
    static constexpr qint32 kPlayedColor = 0x0000C8;

    PlaylistViews(ConsolePanels& console, Playlists& area);
    ~PlaylistViews() override;

    ConsolePanels& console() const { return m_console; }

    void loadRowLabels();           // rows 1..4 from row 0 (LoadPLLabels)
    void applyResults(int view);    // redraw view 0 or 1
    void setScrollMaximum(int max); // both bars (EstablishPLQTY)
    void mouseOverLabel(int view, int index);
    void openOptions(int view);     // the opener's button release

    int rowCount(int view) const;
    PlaylistCell* songCell(int view, int row) const;
    PlaylistCell* artistCell(int view, int row) const;
    QWidget* divider(int view, int row) const;
    QScrollBar* scrollBar(int view) const;
    ImageButton* opener(int view) const;
    QWidget* panel(int view) const;
    // Where the options menu of a view opens, screen twips.
    QPoint optionsMenuPosition(int view) const;
    // The options menu last opened from an opener (null once it closed).
    PopUpMenuWindow* lastMenu() const { return m_lastMenu; }

private:
    struct Row {
        PlaylistCell* song = nullptr;
        PlaylistCell* artist = nullptr;
        QWidget* divider = nullptr;
    };
    struct View {
        QWidget* panel = nullptr;
        std::vector<Row> rows;
        QScrollBar* bar = nullptr;
        ImageButton* opener = nullptr;
        int openerLeftTwips = 0;  // the opener's designed Left; its pixel place is rounded
    };

    void buildView(int view, const QString& panelName, int openerLeft);
    Row makeRow(int view, int row);
    void onCellMoved(int view, int row);
    void onCellClicked(int view, int row);
    void onScrollChanged(int view);
    void focusSearchBox();
    bool eventFilter(QObject* watched, QEvent* e) override;
    static bool validView(int view) { return view == 0 || view == 1; }

    ConsolePanels& m_console;
    Playlists& m_area;
    std::array<View, 2> m_views;
    std::vector<QPointer<QWidget>> m_created;  // removed from the panels with the views
    QPointer<PopUpMenuWindow> m_lastMenu;
};

}  // namespace velmora
