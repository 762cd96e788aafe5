/*
 * Builds and runs the frameless, fixed-size console window that the areas fill. The constructor
 * builds the title strip, the menu bar, the area panels and the feature selectors in that order.
 * The last step needs the EQ and jingle panels made by the one before it. All placement is in
 * twips. The window paints itself from its own TwipCanvas, which the artwork routines draw into
 * through canvas(). Menu-bar labels open a fresh PopUpMenuWindow per press through openMenu. The
 * feature selectors slide the EQ and jingle panels through a FeatureSlide. Mouse moves feed a
 * throttled hover reset that also runs the areas' resets, and the title strip drags the window
 * through an event filter.
 */
#include "shell/ConsoleWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "controls/ImageButton.h"
#include "controls/LabelButton.h"
#include "core/SettingsRecords.h"
#include "core/Trap.h"
#include "core/Units.h"
#include "shell/ConsoleDrawing.h"
#include "shell/ConsoleMenus.h"
#include "shell/PlaceTwips.h"
#include "skin/console/ConsoleSkin.h"

namespace velmora {
namespace {

// This is the module name that every trapped handler in this window logs under.
const QString kModule = QStringLiteral("frmMain");
// Colours are given as BGR values and converted with colorFromBgr.
const QColor kWindowBack = colorFromBgr(0x404040);
const QColor kTitleBack = colorFromBgr(0x141414);

// Deck 2's pitch row lies this far right of deck 1's.
constexpr int kPitchRowOffset = 5220;
// On the EQ panel, per deck: the fader bank (deck 1 ends at 2475, deck 2 starts
// at 8880), then the deck's three EQ buttons, then its view box.
constexpr int kGraphicLeft[2] = {2970, 5800};

// The palette colour alone is not painted. Without autoFillBackground the widget would show its
// parent through it.
void fillBackground(QWidget* w, const QColor& back) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, back);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

}  // namespace

// buildButtons must follow buildAreas: FeatureSlide and the selectors use m_eqPanel and
// m_jinglePanel, which are still null before it.
ConsoleWindow::ConsoleWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_drag(this) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(kCaption);
    setWindowIcon(QIcon(ConsoleSkin::instance().windowIcon()));
    // paintEvent covers the whole window with the canvas image, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // With tracking on, moves with no button held reach mouseMoveEvent, which drives the hover
    // reset.
    setMouseTracking(true);
    const QSize size(twipsToPixels(kWidthTwips), twipsToPixels(kHeightTwips));
    setFixedSize(size);
    m_canvas.resize(size, kWindowBack);

    buildTitleStrip();
    buildMenuBar();
    buildAreas();
    buildButtons();
}

ConsoleWindow::~ConsoleWindow() = default;

// ---- layout -------------------------------------------------------------

QWidget* ConsoleWindow::addArea(const QString& name, int index, QWidget* parent, int left, int top, int width,
                                int height, const QColor& back) {
    auto* w = new QWidget(parent);
    // A non-negative index gives a name such as "picTrackInfo_1"; a negative one leaves the name
    // as given.
    w->setObjectName(index >= 0 ? QStringLiteral("%1_%2").arg(name).arg(index) : name);
    placeTwips(w, left, top, width, height);
    fillBackground(w, back);
    w->setMouseTracking(true);
    return w;
}

ImageButton* ConsoleWindow::addButton(const QString& name, int index, QWidget* parent, int left, int top,
                                      const QString& set, int picture) {
    auto* b = new ImageButton(parent, QStringLiteral("%1_%2").arg(name).arg(index), index);
    b->move(twipsToPixels(left), twipsToPixels(top));
    b->showPicture(set, picture);
    return b;
}

void ConsoleWindow::buildTitleStrip() {
    // The strip is 315 twips high across the full width. The event filter makes it a drag handle.
    m_titleStrip = addArea(QStringLiteral("picCTLBox"), 0, this, 0, 0, kWidthTwips, 315, kTitleBack);
    m_titleStrip->installEventFilter(this);

    m_title = new QLabel(kCaption, m_titleStrip);
    m_title->setObjectName(QStringLiteral("lblTitle"));
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(9.75);
    m_title->setFont(f);
    QPalette pal = m_title->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    m_title->setPalette(pal);
    placeTwips(m_title, 60, 30, 10215, 255);
    m_title->setMouseTracking(true);
    m_title->installEventFilter(this);

    // Picture 0 is the normal look, 1 is hover and 2 is pressed, as the handlers below and
    // ResetHighlights use them.
    ImageButton* min = m_minimize = addButton(QStringLiteral("imgMinimize"), 0, m_titleStrip, 10980, 0, QStringLiteral("imgMin"), 0);
    ImageButton* close = m_closeApp = addButton(QStringLiteral("imgCloseApp"), 0, m_titleStrip, 11340, 0, QStringLiteral("imgClose"), 0);
    min->setToolTip(QStringLiteral("Minimize"));
    close->setToolTip(QStringLiteral("Close"));
    // Press and hover pictures of the two chrome buttons; a move with the left
    // button alone held shows no hover picture.
    connect(min, &ImageButton::mouseDown, this, [min] { min->showPicture(QStringLiteral("imgMin"), 2); });
    connect(close, &ImageButton::mouseDown, this, [close] { close->showPicture(QStringLiteral("imgClose"), 2); });
    // Hovering one chrome button returns the other to normal, so only one shows hover at a time.
    connect(min, &ImageButton::mouseMove, this, [min, close](int buttons) {
        if (buttons == 1) return;
        min->showPicture(QStringLiteral("imgMin"), 1);
        close->showPicture(QStringLiteral("imgClose"), 0);
    });
    connect(close, &ImageButton::mouseMove, this, [min, close](int buttons) {
        if (buttons == 1) return;
        close->showPicture(QStringLiteral("imgClose"), 1);
        min->showPicture(QStringLiteral("imgMin"), 0);
    });
    connect(min, &ImageButton::clicked, this, [this] { imgMinimize_Click(); });
    connect(close, &ImageButton::clicked, this, [this] { imgCloseApp_Click(); });
}

void ConsoleWindow::buildMenuBar() {
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(8.25);
    const QCursor hand = ConsoleSkin::instance().handCursor();
    // Each Entry holds a reference to a member pointer, so the loop below fills m_fileMenu and the
    // other three labels.
    struct Entry {
        LabelButton*& label;
        const char* name;
        const char* caption;
        int left, width;
    };
    const Entry entries[] = {{m_fileMenu, "lblFileMenu", "File", 60, 240},
                             {m_mp3Menu, "lblMP3Menu", "MP3", 420, 300},
                             {m_optionsMenu, "lblOptionsMenu", "Options", 840, 555},
                             {m_helpMenu, "lblHelpMenu", "Help", 1500, 315}};
    for (const Entry& e : entries) {
        auto* l = new LabelButton(QString::fromLatin1(e.name), -1, QString::fromLatin1(e.caption), this);
        l->setFont(f);
        l->setForeColor(0xC0C0C0);
        l->setCursor(hand);
        placeTwips(l, e.left, 360, e.width, 210);
        // The caption never clips: a label wider than its design width grows right.
        if (l->sizeHint().width() > l->width()) l->resize(l->sizeHint().width(), l->height());
        e.label = l;
    }
    // The pointers are copied to locals so that each lambda captures the label itself.
    LabelButton* file = m_fileMenu;
    LabelButton* mp3 = m_mp3Menu;
    LabelButton* options = m_optionsMenu;
    LabelButton* help = m_helpMenu;
    // "File", "MP3" and "Options" answer the release of any button, "Help" a click.
    connect(file, &LabelButton::mouseReleased, this,
            [this, file] { openMenu(file, &GetFileMenu, QStringLiteral("lblFileMenu_MouseUp")); });
    // This emits the entries that GetMP3Menu returned for this fresh menu. If GetMP3Menu trapped a
    // failure, its value-initialised entries are null, and the receivers get nulls.
    connect(mp3, &LabelButton::mouseReleased, this,
            [this, mp3] {
                openMenu(
                    mp3,
                    [this](PopUpMenuWindow& menu, qint32 x, qint32 y) { emit mp3MenuOpened(&menu, GetMP3Menu(menu, x, y)); },
                    QStringLiteral("lblMP3Menu_MouseUp"));
            });
    connect(help, &LabelButton::clicked, this,
            [this, help] { openMenu(help, &GetHelpMenu, QStringLiteral("lblHelpMenu_Click")); });
    // Options opens no menu. ShowOptionsDialog runs m_openOptions and does nothing when it is
    // empty.
    connect(options, &LabelButton::mouseReleased, this, [this] { lblOptionsMenu_MouseUp(); });
}

void ConsoleWindow::buildAreas() {
    const QColor black(Qt::black);
    // The search bar's combo boxes and text box (the catalogue's), left of the Search and Add keys.
    m_searchBar = addArea(QStringLiteral("searchBar"), 0, this, 1975, 360, 3625, 330, kWindowBack);
    // The search bar leaves its background unpainted, so the console's canvas shows behind its
    // controls.
    m_searchBar->setAutoFillBackground(false);
    m_searchResults = addArea(QStringLiteral("picSearchResults"), 0, this, 1975, 720, 9615, 1935, black);

    QWidget* facilities = m_facilities = addArea(QStringLiteral("picFacilities"), 0, this, 180, 2700, 11415, 1395, black);
    // Both feature panels are children of picFacilities and share its size. The facilities area
    // clips them, so only the one at top 0 is visible.
    m_eqPanel = new PaintedPanel(facilities, kWindowBack);
    m_eqPanel->setObjectName(QStringLiteral("picEQ"));
    m_jinglePanel = new PaintedPanel(facilities, kWindowBack);
    m_jinglePanel->setObjectName(QStringLiteral("picJingleLoop"));
    // The equaliser is in view; the jingle panel waits above it.
    placeTwips(m_eqPanel, 0, 0, 11350, 1330);
    placeTwips(m_jinglePanel, 0, -1330, 11350, 1330);
    // A move over the EQ panel runs the console's hover reset, as a move over the window itself
    // does.
    connect(m_eqPanel, &PaintedPanel::mouseMoved, this, [this] { ResetHighlights(); });
    // Each deck's view box (spectrum or oscilloscope) between the two fader banks.
    // Each deck's EQ buttons stand between its fader bank and its view box.
    m_viewBox[0] = addArea(QStringLiteral("picGraphic"), 0, m_eqPanel, kGraphicLeft[0], 50, 2585, 1230, black);
    m_viewBox[1] = addArea(QStringLiteral("picGraphic"), 1, m_eqPanel, kGraphicLeft[1], 50, 2585, 1230, black);

    // Both playlist panels take index 0, which gives the names "picPlayList1_0" and
    // "picPlayList2_0".
    m_playlistPanel[0] = addArea(QStringLiteral("picPlayList1"), 0, this, 780, 4140, 5055, 855, black);
    m_playlistPanel[1] = addArea(QStringLiteral("picPlayList2"), 0, this, 5940, 4140, 5055, 855, black);
    for (int d = 0; d < 2; ++d) {
        // Deck 1's track info sits 5160 twips right of deck 0's. Its BPM holder sits
        // kPitchRowOffset (5220) right, at 5880.
        m_trackInfo[d] = addArea(QStringLiteral("picTrackInfo"), d, this, d == 0 ? 780 : 5940, 5100, 5055, 1215, black);
        m_bpmHolder[d] = addArea(QStringLiteral("picBPMHolder"), d, this, 660 + d * kPitchRowOffset, 6310, 1215, 225, black);
    }
}

void ConsoleWindow::buildButtons() {
    // Feature selectors: the equaliser is in view at start.
    m_featSel[0] = addButton(QStringLiteral("imgFeatSel"), 0, this, 120, 2280, QStringLiteral("imgFeatEQ"), 2);
    m_featSel[1] = addButton(QStringLiteral("imgFeatSel"), 1, this, 1020, 2280, QStringLiteral("imgJing"), 0);
    for (int i = 0; i < 2; ++i) {
        ImageButton* selector = m_featSel[i];
        connect(selector, &ImageButton::mouseDown, this, [this, i] { imgFeatSel_MouseDown(i); });
        connect(selector, &ImageButton::mouseMove, this, [this, i] { imgFeatSel_MouseMove(i); });
    }
    m_slide = new FeatureSlide(m_eqPanel, m_jinglePanel, this);
}

// ---- accessors ----------------------------------------------------------


void ConsoleWindow::setTitleText(const QString& text) { m_title->setText(text); }
QString ConsoleWindow::titleText() const { return m_title->text(); }

// Menus take their colours from the global colour settings at the moment they open.
MenuColors ConsoleWindow::menuColors() const {
    return MenuColors{gGlobalColors.MenuForeCol, gGlobalColors.MenuHighlightCol};
}

void ConsoleWindow::setOscilloscopeShown(int deck, bool shown) {
    // Only decks 0 and 1 exist; any other deck number is ignored.
    if (deck == 0 || deck == 1) m_oscilloscopeShown[deck] = shown;
}

TwipCanvas& ConsoleWindow::canvas() {
    // The canvas is sized to the window on every request, so the drawing routines and paintEvent
    // always work on a window-sized canvas.
    m_canvas.resize(size(), kWindowBack);
    return m_canvas;
}

double ConsoleWindow::widthTwips() const { return double(width()) * kTwipsPerPixel; }
double ConsoleWindow::heightTwips() const { return double(height()) * kTwipsPerPixel; }

// The backgrounds come first because the other routines draw over them. DrawGrads has no trap of
// its own, so its failure reaches this method's caller.
void ConsoleWindow::paintConsoleArtwork() {
    ColorBackground(*this);
    ColorBackground(*m_eqPanel);
    ColorBackground(*m_jinglePanel);
    DrawXFade(*this);
    DrawVolumeGrads(*this);
    DrawEQCentreLines(*m_eqPanel);
    DrawGrads(*this, *m_eqPanel);
}

// ---- menus and chrome ---------------------------------------------------

QPoint ConsoleWindow::menuPositionTwips(const QLabel* menuLabel) const {
    // The label's bottom-left corner, on the screen, in whole twips.
    const QPoint origin = geometry().topLeft();
    // The label's left edge and its bottom edge, each window pixel plus the window's screen
    // origin, are converted to twips and rounded with vbRound. The menu therefore opens just under
    // the label.
    const double x = double(menuLabel->x()) * kTwipsPerPixel + double(origin.x()) * kTwipsPerPixel;
    const double y = double(menuLabel->y() + menuLabel->height()) * kTwipsPerPixel + double(origin.y()) * kTwipsPerPixel;
    return QPoint(vbRound(x), vbRound(y));
}

void ConsoleWindow::openMenu(QLabel* menuLabel, const std::function<void(PopUpMenuWindow&, qint32, qint32)>& opener,
                             const QString& procName) {
    trapped(kModule, procName, [&] {
        const QPoint at = menuPositionTwips(menuLabel);
        // A fresh menu window for every press; it deletes itself when it loses activation.
        PopUpMenuWindow& menu = PopUpMenuWindow::openOver(*this);
        // The window keeps the most recent menu in m_lastMenu.
        m_lastMenu = &menu;
        opener(menu, at.x(), at.y());
    });
}

void ConsoleWindow::lblOptionsMenu_MouseUp() {
    trapped(kModule, QStringLiteral("lblOptionsMenu_MouseUp"), [&] { ShowOptionsDialog(); });
}

void ConsoleWindow::ShowOptionsDialog() {
    if (m_openOptions) m_openOptions();
}

void ConsoleWindow::imgFeatSel_MouseDown(int index) {
    trapped(kModule, QStringLiteral("imgFeatSel_MouseDown"), [&] {
        // A press is ignored if the index is out of range, already chosen, or a slide is still
        // running. A press mid-slide would otherwise start a second slide.
        if ((index != 0 && index != 1) || index == m_currentFeature || m_slide->sliding()) return;
        const bool fromEQ = m_currentFeature == 0;
        // Selector 0 always uses the imgFeatEQ set and selector 1 the imgJing set. Since index is
        // the other selector, fromEQ names both sets: the old one shows 0 and the new one shows 2.
        m_featSel[m_currentFeature]->showPicture(fromEQ ? QStringLiteral("imgFeatEQ") : QStringLiteral("imgJing"), 0);
        m_featSel[index]->showPicture(fromEQ ? QStringLiteral("imgJing") : QStringLiteral("imgFeatEQ"), 2);
        m_currentFeature = index;
        ShowFeatureScroll(index);
    });
}

void ConsoleWindow::imgFeatSel_MouseMove(int index) {
    trapped(kModule, QStringLiteral("imgFeatSel_MouseMove"), [&] {
        // The chosen selector shows no hover, nor does an index for which featureSelector gives
        // nothing.
        if (index == m_currentFeature || !featureSelector(index)) return;
        m_featSel[index]->showPicture(m_currentFeature == 0 ? QStringLiteral("imgJing") : QStringLiteral("imgFeatEQ"), 1);
    });
}

// The jingle area makes its editor when the jingles are chosen and lets it go
// when the equaliser is; then the panels slide on the event loop, the deck
// clocks running on.
void ConsoleWindow::ShowFeatureScroll(int index) {
    trapped(kModule, QStringLiteral("ShowFeatureScroll"), [&] {
        // The signal goes out before the slide starts, so the areas (the jingle editor) are ready
        // before the panels move.
        emit featureShown(index);
        m_slide->start(index);
    });
}

void ConsoleWindow::imgMinimize_Click() {
    trapped(kModule, QStringLiteral("imgMinimize_Click"), [&] {
        showMinimized();
        // The picture is set back to normal, or the pressed picture would still show when the
        // window is restored.
        m_minimize->showPicture(QStringLiteral("imgMin"), 0);
    });
}

void ConsoleWindow::imgCloseApp_Click() {
    trapped(kModule, QStringLiteral("imgCloseApp_Click"), [&] { close(); });
}

void throttledHoverReset(qint16& counter, const QString& procName, const std::function<void()>& body) {
    // The body runs only on a call that finds the counter at 0, so one call in four runs it: 0
    // runs, then 1, 2 and 3 skip, then 3 wraps to 0. A trapped failure returns before the counter
    // advances, so it stays 0 and the next call retries.
    if (counter == 0 && !trapped(QStringLiteral("frmMain"), procName, body)) return;
    counter = counter >= 3 ? 0 : qint16(counter + 1);
}

void ConsoleWindow::ResetHighlights() {
    throttledHoverReset(m_resetHighlightsCount, QStringLiteral("ResetHighlights"), [this] {
        // The window's own buttons return to their normal pictures, with the current selector kept
        // pressed. The areas' resets then run in the order they were added.
        m_minimize->showPicture(QStringLiteral("imgMin"), 0);
        m_closeApp->showPicture(QStringLiteral("imgClose"), 0);
        m_featSel[0]->showPicture(QStringLiteral("imgFeatEQ"), m_currentFeature == 0 ? 2 : 0);
        m_featSel[1]->showPicture(QStringLiteral("imgJing"), m_currentFeature == 1 ? 2 : 0);
        for (const auto& reset : m_hoverResets) reset();
    });
}

// ---- events -------------------------------------------------------------

void ConsoleWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // canvas() is used rather than m_canvas so the image matches the window's current size.
    p.drawImage(0, 0, canvas().image());
}

void ConsoleWindow::resizeEvent(QResizeEvent*) {
    trapped(kModule, QStringLiteral("Form_Resize"), [&] {
        // The canvas follows the new size before the next paint.
        m_canvas.resize(size(), kWindowBack);
        // The title strip spans the window, whatever its width.
        m_titleStrip->setGeometry(0, m_titleStrip->y(), width(), m_titleStrip->height());
    });
}

void ConsoleWindow::mouseMoveEvent(QMouseEvent*) {
    trapped(kModule, QStringLiteral("Form_MouseMove"), [&] { ResetHighlights(); });
}

void ConsoleWindow::showEvent(QShowEvent* e) {
    // Shown centred on the screen the first time.
    if (!m_centred) {
        m_centred = true;
        // This falls back to the primary screen. With no screen at all the window stays where it
        // is, and m_centred still stops later attempts.
        if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
            const QRect avail = screen->availableGeometry();
            // The window is centred in the available area: the area's centre minus half the
            // window's size.
            move(avail.center() - QPoint(width() / 2, height() / 2));
        }
    }
    QWidget::showEvent(e);
}

bool ConsoleWindow::event(QEvent* e) {
    // activated is emitted on each activation, before the base class handles the event.
    if (e->type() == QEvent::WindowActivate) emit activated();
    return QWidget::event(e);
}

bool ConsoleWindow::eventFilter(QObject* watched, QEvent* e) {
    // The title strip and its text drag the window.
    if (watched == m_title || watched == m_titleStrip) {
        const QString proc = watched == m_title ? QStringLiteral("lblTitle_MouseMove") : QStringLiteral("picCTLBox_MouseMove");
        switch (e->type()) {
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(e);
            // Only a left press starts a drag.
            if (me->button() == Qt::LeftButton) m_drag.press(me->globalPosition().toPoint());
            break;
        }
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(e);
            // The move is consumed, so the label and the strip never see it. Presses and releases
            // fall through to the base filter and still reach them.
            trapped(kModule, proc, [&] { m_drag.move(buttonMask(me->buttons()), me->globalPosition().toPoint()); });
            return true;
        }
        case QEvent::MouseButtonRelease:
            // Any button release ends the drag.
            m_drag.release();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, e);
}

}  // namespace velmora
