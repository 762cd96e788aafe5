#pragma once
#include <QPointer>
#include <QVector>
#include <QWidget>
#include <functional>
#include <vector>

#include "controls/WindowDrag.h"
#include "shell/ConsolePanels.h"
#include "shell/FeatureSlide.h"
#include "shell/PopUpMenuWindow.h"
#include "controls/PaintedPanel.h"
#include "skin/console/TwipCanvas.h"

class QLabel;

namespace velmora {

class ImageButton;
class LabelButton;

// frmMain: the console window. A borderless, fixed-size, skinned window of
// 11745 x 8175 twips. The shell owns the window, its chrome (title strip with
// drag, minimise and close, the menu bar, the feature selectors), its layout and
// its painted look; every area gets an empty, correctly placed panel (or the
// window's own surface) and builds its own controls and handlers there.
//
// Constructing it is cheap and touches no files and no audio: the console load
// and the start-up sequence drive it from outside.
class ConsoleWindow : public QWidget, public PaintedSurface, public ConsolePanels {
    Q_OBJECT
public:
    // Client area in twips.
    static constexpr int kWidthTwips = 11745;
    static constexpr int kHeightTwips = 8175;
    static inline const QString kCaption = QStringLiteral("Trenholt Velmora");

    explicit ConsoleWindow(QWidget* parent = nullptr);
    ~ConsoleWindow() override;

    // The title strip's text (lblTitle): "Trenholt Velmora" until the start-up
    // replaces it (the "SP" switch shows the data folder).
    void setTitleText(const QString& text);
    QString titleText() const;

    // Colours for the menus opened from the menu bar: those of the settings
    // record gGlobalColors at the moment a menu opens.
    MenuColors menuColors() const override;

    // The panels the areas fill (object names, for tests and styling, in
    // brackets; an indexed one is "<name>_<index>"). The title strip (picCTLBox)
    // is the window's own.
    QWidget* titleStrip() const { return m_titleStrip; }
    // The search bar (searchBar) and the result list's box (picSearchResults).
    QWidget* searchBar() const override { return m_searchBar; }
    QWidget* searchResultsPanel() const override { return m_searchResults; }
    // The box of the two feature panels (picFacilities): the equaliser (picEQ)
    // and the jingles (picJingleLoop).
    QWidget* facilitiesPanel() const override { return m_facilities; }
    PaintedPanel* eqPanel() const override { return m_eqPanel; }
    PaintedPanel* jinglePanel() const override { return m_jinglePanel; }
    // The playlist views' panels: view 0 (picPlayList1) and view 1 (picPlayList2).
    QWidget* playlistPanel(int view) const override { return view == 0 || view == 1 ? m_playlistPanel[view] : nullptr; }
    // Per deck (0/1): the track-info box (picTrackInfo), the BPM label's holder
    // (picBPMHolder) and the view box (picGraphic: spectrum or oscilloscope) on
    // the EQ panel. Null for another index.
    QWidget* trackInfoPanel(int deck) const override { return deck == 0 || deck == 1 ? m_trackInfo[deck] : nullptr; }
    QWidget* bpmPanel(int deck) const override { return deck == 0 || deck == 1 ? m_bpmHolder[deck] : nullptr; }
    QWidget* viewBox(int deck) const override { return deck == 0 || deck == 1 ? m_viewBox[deck] : nullptr; }

    // The window's own image buttons: the chrome's two and the feature selectors.
    ImageButton* minimizeButton() const { return m_minimize; }
    ImageButton* closeButton() const { return m_closeApp; }
    ImageButton* featureSelector(int index) const { return index == 0 || index == 1 ? m_featSel[index] : nullptr; }

    // The title text and the menu-bar label buttons.
    QLabel* titleLabel() const { return m_title; }
    LabelButton* fileMenuLabel() const { return m_fileMenu; }
    LabelButton* mp3MenuLabel() const { return m_mp3Menu; }
    LabelButton* optionsMenuLabel() const { return m_optionsMenu; }
    LabelButton* helpMenuLabel() const { return m_helpMenu; }

    // The menu last opened from the menu bar (null once it closed).
    PopUpMenuWindow* lastMenu() const { return m_lastMenu; }
    // Where a menu-bar label opens its menu: its bottom-left corner on the screen, twips.
    QPoint menuPositionTwips(const QLabel* menuLabel) const;

    // Drawing surface of the window itself (its retained background).
    TwipCanvas& canvas() override;
    double widthTwips() const override;
    double heightTwips() const override;
    void canvasChanged() override { update(); }
    // The start-up's drawing step: the gradient on the window and both feature
    // panels, the cross-fader ramps, the volume, EQ and fader graduations.
    // DrawGrads has no trap of its own, so a failure there reaches the caller.
    void paintConsoleArtwork();

    // The feature panel in view: 0 equaliser, 1 jingles.
    int currentFeature() const { return m_currentFeature; }
    // A feature selector's press: the selectors' pictures follow and the chosen
    // panel slides into view. A press while the panels slide is ignored.
    void imgFeatSel_MouseDown(int index);
    // A move over a selector: the other selector shows its hover picture.
    void imgFeatSel_MouseMove(int index);
    // The slide of the feature panels (running while the panels move).
    FeatureSlide& featureSlide() { return *m_slide; }
    bool oscilloscopeShown(int deck) const override { return deck == 0 || deck == 1 ? m_oscilloscopeShown[deck] : false; }
    void setOscilloscopeShown(int deck, bool shown) override;

    // The hover reset the console's mouse-move handlers call. It works on its
    // first call and then on every fourth, so a stream of mouse moves does not
    // repaint every button each time: it gives the window's own hover buttons
    // their normal pictures, then asks each area to reset its own pictures.
    void ResetHighlights() override;
    // An area's part of ResetHighlights (its hover rows, its buttons' pictures),
    // registered by the area's install function; they run in the order added.
    void addHoverReset(std::function<void()> reset) override { m_hoverResets.push_back(std::move(reset)); }

    WindowDrag& windowDrag() { return m_drag; }

    // The window as the areas see it (ConsolePanels).
    QWidget& consoleWidget() override { return *this; }
    QMetaObject::Connection onFeatureShown(QObject* context, std::function<void(int)> slot) override {
        return connect(this, &ConsoleWindow::featureShown, context, std::move(slot));
    }
    QMetaObject::Connection onMp3MenuOpened(QObject* context,
                                            std::function<void(PopUpMenuWindow*, Mp3MenuEntries)> slot) override {
        return connect(this, &ConsoleWindow::mp3MenuOpened, context, std::move(slot));
    }

    // What the Options label opens (the options dialog, installed with the engine).
    void setOptionsDialogOpener(std::function<void()> open) { m_openOptions = std::move(open); }

signals:
    // Each time the console becomes the active window.
    void activated();
    // A feature panel was chosen and starts sliding into view (0 equaliser, 1 jingles).
    void featureShown(int index);
    // The MP3 menu has just opened in a fresh menu window: the catalogue tools
    // hang their actions on its entries.
    void mp3MenuOpened(PopUpMenuWindow* menu, Mp3MenuEntries entries);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void buildTitleStrip();
    void buildMenuBar();
    void buildAreas();
    void buildButtons();
    QWidget* addArea(const QString& name, int index, QWidget* parent, int left, int top, int width, int height,
                     const QColor& back);
    ImageButton* addButton(const QString& name, int index, QWidget* parent, int left, int top,
                           const QString& set, int picture);
    void openMenu(QLabel* menuLabel, const std::function<void(PopUpMenuWindow&, qint32, qint32)>& opener,
                  const QString& procName);

    // Handlers of the chrome.
    void imgMinimize_Click();
    void imgCloseApp_Click();
    void lblOptionsMenu_MouseUp();
    void ShowFeatureScroll(int index);
    void ShowOptionsDialog();

    TwipCanvas m_canvas;
    WindowDrag m_drag;
    std::function<void()> m_openOptions;
    std::vector<std::function<void()>> m_hoverResets;
    qint16 m_resetHighlightsCount = 0;
    bool m_centred = false;

    QWidget* m_titleStrip = nullptr;
    QLabel* m_title = nullptr;
    PaintedPanel* m_eqPanel = nullptr;
    PaintedPanel* m_jinglePanel = nullptr;
    QWidget* m_searchBar = nullptr;
    QWidget* m_searchResults = nullptr;
    QWidget* m_facilities = nullptr;
    QWidget* m_playlistPanel[2] = {nullptr, nullptr};
    QWidget* m_trackInfo[2] = {nullptr, nullptr};
    QWidget* m_bpmHolder[2] = {nullptr, nullptr};
    QWidget* m_viewBox[2] = {nullptr, nullptr};

    ImageButton* m_minimize = nullptr;
    ImageButton* m_closeApp = nullptr;
    ImageButton* m_featSel[2] = {nullptr, nullptr};
    LabelButton* m_fileMenu = nullptr;
    LabelButton* m_mp3Menu = nullptr;
    LabelButton* m_optionsMenu = nullptr;
    LabelButton* m_helpMenu = nullptr;

    QPointer<PopUpMenuWindow> m_lastMenu;
    FeatureSlide* m_slide = nullptr;
    int m_currentFeature = 0;
    bool m_oscilloscopeShown[2] = {false, false};
};

}  // namespace velmora
