#pragma once
#include <QHash>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

class QScrollBar;

namespace velmora {

class LabelButton;
class PaintedPanel;
class ImageButton;
class VEQFader;

// The two colours of the label buttons of menus and dialogs (&HBBGGRR): the
// normal colour and the hover colour.
struct MenuColors {
    qint32 fore = 0xFFFFFF;
    qint32 highlight = 0x00C800;
};

// frmPopUpMenus: the one window that holds every menu and picker of the console,
// one shaded panel per menu. An opener shows one panel with the window's top
// left corner at a screen position in twips, sized to the panel; the window takes
// the focus and closes itself (and is deleted) as soon as it loses activation.
class PopUpMenuWindow : public QWidget {
    Q_OBJECT
public:
    explicit PopUpMenuWindow(const MenuColors& colors = MenuColors(), QWidget* parent = nullptr);
    ~PopUpMenuWindow() override;

    // The shared instance used by the jingle-set selector, made when first needed
    // and again after it closed.
    static PopUpMenuWindow* shared(const MenuColors& colors = MenuColors());

    // The panels in the window's control order (the order they are shaded in).
    static const QStringList& panelOrder();

    // Openers: the panel at screen position X, Y (twips).
    void GetFileMenu(qint32 x, qint32 y);
    void GetMP3Menu(qint32 x, qint32 y);
    void GetHelpMenu(qint32 x, qint32 y);
    // Declared with a result that is never set; callers ignore it.
    QVariant GetJingleMenu(qint32 x, qint32 y);
    // The jingle-set list: beside the jingle menu when that is shown, else alone at X, Y.
    // The jingles' menu actions fill its rows when it opens.
    void GetJingleSet(qint32 x, qint32 y);
    // The playlist list, always beside the playlist options panel.
    void GetPlaylistSet(qint32 x, qint32 y);
    // The common opening mechanism, for the openers of the other menus.
    void openPanel(const QString& panelName, qint32 x, qint32 y);
    // Shows `listName` beside the visible `parentName` and widens the window to both.
    void showListBeside(const QString& parentName, const QString& listName);

    PaintedPanel* panel(const QString& name) const { return m_panels.value(name); }
    LabelButton* item(const QString& arrayName, int index) const;
    QList<LabelButton*> labels() const { return m_labels; }
    QScrollBar* scrollBar(const QString& name) const { return m_scrollBars.value(name); }
    ImageButton* eqTick(int index) const { return m_ticks.value(index); }
    // The jog-interval slider of the jog panel.
    VEQFader* jogSlider() const { return m_jogSlider; }

    // Grey levels of each panel's shading: the first line, the peak and the last.
    struct Shade {
        int first = 0, peak = 0, last = 0;
    };
    Shade shade(const QString& panelName) const { return m_shades.value(panelName); }

    MenuColors colors() const { return m_colors; }
    // The cue menu's save mode: true over "Save Cue Point >", false over "Retrieve".
    bool cueSaveMode() const { return m_cueSaveMode; }
    void setCueSaveMode(bool save) { m_cueSaveMode = save; }

    // The hover colouring, on the first and every third call (each its own counter).
    void HighlightControl(const QString& name, int index, qint32 colour);
    void HighlightControlSaving(const QString& name, int index, qint32 colour);

protected:
    bool event(QEvent* e) override;

private:
    void load();
    void buildPanels();
    void shadePanels();
    PaintedPanel* addPanel(const QString& name, int widthTwips, int heightTwips);
    LabelButton* addItem(PaintedPanel* panel, const QString& array, int index, const QString& caption, int left,
                         int top, double pointSize, int width = 0, int height = 0);
    QScrollBar* addScrollBar(PaintedPanel* panel, const QString& name, int left, int top, int width, int height);
    void wireHandlers();
    void showAt(qint32 x, qint32 y);
    void setWindowWidthTwips(int twips);
    void hidePanelAndNarrow(const QString& listName, int widthTwips);

    // Hover handlers.
    void onItemMoved(LabelButton* label);
    void onFileMenuBackgroundMoved();
    void onFileItemPressed(LabelButton* label);

    // Actions of the File and Help menus' items (the other menus' areas hang
    // their own handlers on their items).
    void lblFileMenItem_MouseUp(int index);
    void lblHelp_Click(int index);

    MenuColors m_colors;
    QHash<QString, PaintedPanel*> m_panels;
    QHash<QString, Shade> m_shades;
    QList<LabelButton*> m_labels;
    QHash<QString, QScrollBar*> m_scrollBars;
    QVector<ImageButton*> m_ticks;
    VEQFader* m_jogSlider = nullptr;
    qint16 m_highlightCounter = 0;
    qint16 m_savingCounter = 0;
    bool m_cueSaveMode = false;
};

}  // namespace velmora
