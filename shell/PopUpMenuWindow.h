#pragma once
// The pop-up menu window: the mechanics every menu of the console shares. The
// areas (decks, playlists, jingles) and the shell's menu bar each build their
// own menu's items on the window's panels and hang their actions on them.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <array>
#include <functional>
#include <span>

class QScrollBar;

namespace velmora {

class ConsolePanels;
class LabelButton;
class PaintedPanel;

// The two colours of the label buttons of menus and dialogs (&HBBGGRR): the
// normal colour and the hover colour.
struct MenuColors {
    qint32 fore = 0xFFFFFF;
    qint32 highlight = 0x00C800;
};

// What a pointer move over an item does to the window's colouring.
enum class ItemHover {
    Highlight,               // the hover colouring, on every third move
    HighlightUnlessBlank,    // the same, only while the item's caption is not blank
    Own,                     // nothing here: the item's area colours it itself
};

// The panels of the menu window, one per menu, in the window's control order
// (the order they are shaded in).
enum class MenuPanel {
    Help,        // picHelp
    Cues,        // picCues: a deck's stored cue points, beside the cue menu
    CueMenu,     // picCueMenu
    JogInt,      // picJogInt
    MP3Menu,     // picMP3Menu
    EQMenu,      // picEQMenu
    Playlists,   // picPlaylists: the saved playlists, beside the playlist menu
    PLMenu,      // picPLMenu
    JingleMenu,  // picJingleMenu
    JingleSets,  // picJingleSets: the saved jingle sets, beside the jingle menu
    FileMenu,    // picFileMenu
};
inline constexpr int kMenuPanelCount = int(MenuPanel::FileMenu) + 1;

// frmPopUpMenus: the one window that holds every menu and picker of the console,
// one shaded panel per menu. An opener shows one panel with the window's top
// left corner at a screen position in twips, sized to the panel; the window takes
// the focus and closes itself (and is deleted) as soon as it loses activation.
class PopUpMenuWindow : public QWidget {
    Q_OBJECT
public:
    explicit PopUpMenuWindow(const MenuColors& colors = MenuColors(), QWidget* parent = nullptr);
    ~PopUpMenuWindow() override;

    // The one way the console opens a menu: a fresh window over the console, in
    // its menu colours, for every press. The window goes when it closes, and at
    // the latest with the console.
    static PopUpMenuWindow& openOver(ConsolePanels& console);

    // The panels in the window's control order, and each panel's object name.
    static const std::array<MenuPanel, kMenuPanelCount>& panelOrder();
    static QString panelName(MenuPanel panel);

    // Building a menu: an item of a control array on a panel, bold Arial in white
    // at Left, Top (twips), sized to its caption or to Width x Height; a label
    // with the window's pointer and hover and no look of its own; a scroll bar.
    LabelButton* addItem(MenuPanel panel, const QString& array, int index, const QString& caption, int left,
                         int top, double pointSize, int width = 0, int height = 0,
                         ItemHover hover = ItemHover::Highlight);
    LabelButton* addLabel(MenuPanel panel, const QString& array, int index, const QString& caption,
                          ItemHover hover);
    QScrollBar* addScrollBar(MenuPanel panel, const QString& name, int left, int top, int width, int height);

    // The common opening mechanism: the panel at screen position X, Y (twips).
    void openPanel(MenuPanel panel, qint32 x, qint32 y);
    // Shows `list` beside the visible `parent` and widens the window to both.
    void showListBeside(MenuPanel parent, MenuPanel list);
    // Hides `list` and sets the window's width back to `widthTwips`.
    void hidePanelAndNarrow(MenuPanel list, int widthTwips);
    // Sets the window's width to the panel's own, whatever lies beside it.
    void narrowToPanel(MenuPanel panel);

    PaintedPanel* panel(MenuPanel panel) const { return m_panels[size_t(panel)]; }
    QList<LabelButton*> labels() const { return m_labels; }

    // Grey levels of each panel's shading: the first line, the peak and the last.
    struct Shade {
        int first = 0, peak = 0, last = 0;
    };
    Shade shade(MenuPanel panel) const { return m_shades[size_t(panel)]; }

    MenuColors colors() const { return m_colors; }

    // The hover colouring of `hovered`, on the first and every third call (each
    // its own counter): the saving form colours only `rows`, the list `hovered`
    // belongs to.
    void HighlightControl(const LabelButton& hovered, qint32 colour);
    void HighlightControlSaving(const LabelButton& hovered, std::span<LabelButton* const> rows, qint32 colour);

protected:
    bool event(QEvent* e) override;

private:
    void load();
    void buildPanels();
    void shadePanels();
    void showAt(qint32 x, qint32 y);
    void setWindowWidthTwips(int twips);

    MenuColors m_colors;
    std::array<PaintedPanel*, kMenuPanelCount> m_panels{};
    std::array<Shade, kMenuPanelCount> m_shades{};
    QList<LabelButton*> m_labels;
    qint16 m_highlightCounter = 0;
    qint16 m_savingCounter = 0;
};

// How a list beside a menu treats a row past the end of its names.
enum class ListEnd {
    Blank,  // the row shows nothing
    Raise,  // "Subscript out of range", logged under the fill's name; the rows from there keep their text
};

// A list of names beside a menu (the saved playlists, the jingle sets): a few
// rows and a scroll bar. Each time its panel is shown it reads the names again
// (element 0 always "", the names from 1, padded with "" to one element per row)
// and shows them from the scroll bar's value; the bar runs from 1 to the last
// name that still fills the rows. A released row hands its caption on and
// closes the window. It lives and dies with its window.
class MenuList : public QObject {
public:
    struct Params {
        QString module;       // the module label failures are logged under
        QString readProc;     // the procedure that reads the names
        QString fillProc;     // the procedure that fills the rows
        QString openProc;     // the procedure that opens the list
        ListEnd end = ListEnd::Blank;
        bool scrollToTopOnOpen = false;  // back to the first name at each opening
        bool keepOnFailure = false;      // names that cannot be read leave the last ones shown
        QString rowName;                 // what a row past the end is called in the message
    };
    MenuList(PopUpMenuWindow& window, MenuPanel panel, QVector<LabelButton*> rows, QScrollBar* bar,
             std::function<QStringList()> names, std::function<void(const QString& caption)> chosen, Params params);

    // Reads the names again and fills the rows (the list's opening).
    void open();
    // Reads the names again while the list shows: the range follows them, the
    // scroll position stays where it is unless it now lies past the end.
    void reread();
    void fill();
    QStringList names() const { return m_list; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void read();
    void readAndRange(bool toTop);

    QPointer<PopUpMenuWindow> m_window;
    QPointer<QWidget> m_panel;
    QVector<LabelButton*> m_rows;
    QScrollBar* m_bar;
    std::function<QStringList()> m_names;
    std::function<void(const QString&)> m_chosen;
    Params m_params;
    QStringList m_list;
};

}  // namespace velmora
