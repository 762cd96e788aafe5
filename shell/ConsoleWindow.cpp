#include "shell/ConsoleWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "controls/DualHFader.h"
#include "controls/HFader.h"
#include "controls/ImageButton.h"
#include "controls/LabelButton.h"
#include "controls/VEQFader.h"
#include "controls/VFader.h"
#include "controls/VUMeter.h"
#include "core/SettingsRecords.h"
#include "core/Trap.h"
#include "core/Units.h"
#include "shell/ConsoleDrawing.h"
#include "shell/ConsoleMenus.h"
#include "shell/PlaceTwips.h"
#include "skin/console/ConsoleSkin.h"

namespace velmora {
namespace {

const QString kModule = QStringLiteral("frmMain");
const QColor kWindowBack = colorFromBgr(0x404040);
const QColor kTitleBack = colorFromBgr(0x141414);

// Deck 2's pitch row lies this far right of deck 1's.
constexpr int kPitchRowOffset = 5220;
// On the EQ panel, per deck: the fader bank (deck 1 ends at 2475, deck 2 starts
// at 8880), then the deck's three EQ buttons, then its view box.
constexpr int kEQButtonsLeft[2] = {2535, 8445};
constexpr int kGraphicLeft[2] = {2970, 5800};

void fillBackground(QWidget* w, const QColor& back) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, back);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

}  // namespace

ConsoleWindow::ConsoleWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_drag(this) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(kCaption);
    setWindowIcon(QIcon(ConsoleSkin::instance().windowIcon()));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    const QSize size(twipsToPixels(kWidthTwips), twipsToPixels(kHeightTwips));
    setFixedSize(size);
    m_canvas.resize(size, kWindowBack);

    buildTitleStrip();
    buildMenuBar();
    buildAreas();
    buildControls();
    buildButtons();
    buildCaptions();
}

ConsoleWindow::~ConsoleWindow() = default;

// ---- layout -------------------------------------------------------------

QWidget* ConsoleWindow::addArea(const QString& name, int index, QWidget* parent, int left, int top, int width,
                                int height, const QColor& back) {
    auto* w = new QWidget(parent);
    w->setObjectName(index >= 0 ? QStringLiteral("%1_%2").arg(name).arg(index) : name);
    placeTwips(w, left, top, width, height);
    fillBackground(w, back);
    w->setMouseTracking(true);
    auto& list = m_areas[name];
    const int slot = qMax(0, index);
    if (list.size() <= slot) list.resize(slot + 1);
    list[slot] = w;
    return w;
}

ImageButton* ConsoleWindow::addButton(const QString& name, int index, QWidget* parent, int left, int top,
                                      const QString& set, int picture) {
    auto* b = new ImageButton(parent, QStringLiteral("%1_%2").arg(name).arg(index), index);
    b->move(twipsToPixels(left), twipsToPixels(top));
    b->showPicture(set, picture);
    auto& list = m_buttons[name];
    if (list.size() <= index) list.resize(index + 1);
    list[index] = b;
    return b;
}

QLabel* ConsoleWindow::addCaption(const QString& name, int index, const QString& text, int left, int top,
                                  const QFont& font, const QColor& colour) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QStringLiteral("%1_%2").arg(name).arg(index));
    l->setFont(font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->adjustSize();
    l->move(twipsToPixels(left), twipsToPixels(top));
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto& list = m_labels[name];
    if (list.size() <= index) list.resize(index + 1);
    list[index] = l;
    return l;
}

void ConsoleWindow::buildTitleStrip() {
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
    m_labels[QStringLiteral("lblTitle")] = {m_title};

    ImageButton* min = addButton(QStringLiteral("imgMinimize"), 0, m_titleStrip, 10980, 0, QStringLiteral("imgMin"), 0);
    ImageButton* close = addButton(QStringLiteral("imgCloseApp"), 0, m_titleStrip, 11340, 0, QStringLiteral("imgClose"), 0);
    min->setToolTip(QStringLiteral("Minimize"));
    close->setToolTip(QStringLiteral("Close"));
    // Press and hover pictures of the two chrome buttons; a move with the left
    // button alone held shows no hover picture.
    connect(min, &ImageButton::mouseDown, this, [min] { min->showPicture(QStringLiteral("imgMin"), 2); });
    connect(close, &ImageButton::mouseDown, this, [close] { close->showPicture(QStringLiteral("imgClose"), 2); });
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
    struct Entry {
        const char* name;
        const char* caption;
        int left, width;
    };
    const Entry entries[] = {{"lblFileMenu", "File", 60, 240},
                             {"lblMP3Menu", "MP3", 420, 300},
                             {"lblOptionsMenu", "Options", 840, 555},
                             {"lblHelpMenu", "Help", 1500, 315}};
    for (const Entry& e : entries) {
        auto* l = new LabelButton(QString::fromLatin1(e.name), -1, QString::fromLatin1(e.caption), this);
        l->setFont(f);
        l->setForeColor(0xC0C0C0);
        l->setCursor(hand);
        placeTwips(l, e.left, 360, e.width, 210);
        // The caption never clips: a label wider than its design width grows right.
        if (l->sizeHint().width() > l->width()) l->resize(l->sizeHint().width(), l->height());
        m_labels[QString::fromLatin1(e.name)] = {l};
    }
    auto* file = static_cast<LabelButton*>(label(QStringLiteral("lblFileMenu")));
    auto* mp3 = static_cast<LabelButton*>(label(QStringLiteral("lblMP3Menu")));
    auto* options = static_cast<LabelButton*>(label(QStringLiteral("lblOptionsMenu")));
    auto* help = static_cast<LabelButton*>(label(QStringLiteral("lblHelpMenu")));
    // "File", "MP3" and "Options" answer the release of any button, "Help" a click.
    connect(file, &LabelButton::mouseReleased, this,
            [this, file] { openMenu(file, &GetFileMenu, QStringLiteral("lblFileMenu_MouseUp")); });
    connect(mp3, &LabelButton::mouseReleased, this,
            [this, mp3] { openMenu(mp3, &GetMP3Menu, QStringLiteral("lblMP3Menu_MouseUp")); });
    connect(help, &LabelButton::clicked, this,
            [this, help] { openMenu(help, &GetHelpMenu, QStringLiteral("lblHelpMenu_Click")); });
    connect(options, &LabelButton::mouseReleased, this, [this] { lblOptionsMenu_MouseUp(); });
}

void ConsoleWindow::buildAreas() {
    const QColor black(Qt::black);
    // The search bar's combo boxes and text box (the catalogue's), left of the Search and Add keys.
    auto* search = addArea(QStringLiteral("searchBar"), 0, this, 1975, 360, 3625, 330, kWindowBack);
    search->setAutoFillBackground(false);
    addArea(QStringLiteral("picSearchResults"), 0, this, 1975, 720, 9615, 1935, black);

    QWidget* facilities = addArea(QStringLiteral("picFacilities"), 0, this, 180, 2700, 11415, 1395, black);
    m_eqPanel = new PaintedPanel(facilities, kWindowBack);
    m_eqPanel->setObjectName(QStringLiteral("picEQ"));
    m_jinglePanel = new PaintedPanel(facilities, kWindowBack);
    m_jinglePanel->setObjectName(QStringLiteral("picJingleLoop"));
    // The equaliser is in view; the jingle panel waits above it.
    placeTwips(m_eqPanel, 0, 0, 11350, 1330);
    placeTwips(m_jinglePanel, 0, -1330, 11350, 1330);
    m_areas[QStringLiteral("picEQ")] = {m_eqPanel};
    m_areas[QStringLiteral("picJingleLoop")] = {m_jinglePanel};
    connect(m_eqPanel, &PaintedPanel::mouseMoved, this, [this] { ResetHighlights(); });
    // Each deck's view box (spectrum or oscilloscope) between the two fader banks.
    // Each deck's EQ buttons stand between its fader bank and its view box.
    addArea(QStringLiteral("picGraphic"), 0, m_eqPanel, kGraphicLeft[0], 50, 2585, 1230, black);
    addArea(QStringLiteral("picGraphic"), 1, m_eqPanel, kGraphicLeft[1], 50, 2585, 1230, black);

    addArea(QStringLiteral("picPlayList1"), 0, this, 780, 4140, 5055, 855, black);
    addArea(QStringLiteral("picPlayList2"), 0, this, 5940, 4140, 5055, 855, black);
    for (int d = 0; d < 2; ++d) {
        addArea(QStringLiteral("picTrackInfo"), d, this, d == 0 ? 780 : 5940, 5100, 5055, 1215, black);
        const int dx = d * kPitchRowOffset;
        addArea(QStringLiteral("picBPMHolder"), d, this, 660 + dx, 6310, 1215, 225, black);
        QWidget* tap = addArea(QStringLiteral("picBPMTap"), d, this, 3990 + dx, 6520, 0, 50, Qt::white);
        tap->hide();  // the tap bar rests hidden with no width
        addArea(QStringLiteral("picVolume"), d, this, d == 0 ? 510 : 11040, 4320, 165, 3195, black);
    }
}

void ConsoleWindow::buildControls() {
    m_mstrVol = new HFader(this);
    m_mstrVol->setObjectName(QStringLiteral("MstrVol"));
    placeTwips(m_mstrVol, 180, 1080, 1635, 285);
    m_monVol = new HFader(this);
    m_monVol->setObjectName(QStringLiteral("MonVol"));
    placeTwips(m_monVol, 180, 1740, 1635, 285);

    for (int d = 0; d < 2; ++d) {
        m_pitch[d] = new HFader(this);
        m_pitch[d]->setObjectName(QStringLiteral("Pitch_%1").arg(d));
        placeTwips(m_pitch[d], d == 0 ? 660 : 5880, d == 0 ? 6570 : 6575, 5175, 285);

        m_vFader1[d] = new VFader(this);
        m_vFader1[d]->setObjectName(QStringLiteral("VFader1_%1").arg(d));
        placeTwips(m_vFader1[d], d == 0 ? 60 : 11250, 4140, 495, 3735);

        m_vuVol[d] = new VUMeter(area(QStringLiteral("picVolume"), d));
        m_vuVol[d]->setObjectName(QStringLiteral("VUVol_%1").arg(d));
        placeTwips(m_vuVol[d], 0, 0, 150, 3150);
    }

    m_crossFader = new DualHFader(this);
    m_crossFader->setObjectName(QStringLiteral("DualHFader1"));
    placeTwips(m_crossFader, 3475, 6850, 4815, 900);

    for (int band = 1; band <= 10; ++band) {
        m_eqL[band] = new VEQFader(m_eqPanel);
        m_eqL[band]->setObjectName(QStringLiteral("VEQFaderL_%1").arg(band));
        placeTwips(m_eqL[band], 120 + 240 * (band - 1), 60, 195, 1215);
        m_eqR[band] = new VEQFader(m_eqPanel);
        m_eqR[band]->setObjectName(QStringLiteral("VEQFaderR_%1").arg(band));
        placeTwips(m_eqR[band], 8880 + 240 * (band - 1), 60, 195, 1215);
    }
}

void ConsoleWindow::buildButtons() {
    // Search and Add keys of the search bar.
    addButton(QStringLiteral("cmdSearch"), 0, this, 5640, 390, QStringLiteral("cmdSearchIMG"), 0);
    addButton(QStringLiteral("cmdAdd"), 0, this, 6540, 390, QStringLiteral("cmdAddIMG"), 0);
    // Feature selectors: the equaliser is in view at start.
    addButton(QStringLiteral("imgFeatSel"), 0, this, 120, 2280, QStringLiteral("imgFeatEQ"), 2);
    addButton(QStringLiteral("imgFeatSel"), 1, this, 1020, 2280, QStringLiteral("imgJing"), 0);
    for (int i = 0; i < 2; ++i) {
        ImageButton* selector = imageButton(QStringLiteral("imgFeatSel"), i);
        connect(selector, &ImageButton::mouseDown, this, [this, i] { imgFeatSel_MouseDown(i); });
        connect(selector, &ImageButton::mouseMove, this, [this, i] { imgFeatSel_MouseMove(i); });
    }
    m_slide = new FeatureSlide(m_eqPanel, m_jinglePanel, this);

    // Each deck's flat, EQ options and view switch buttons on the EQ panel, the
    // view switch level with the bottom of the view box.
    for (int d = 0; d < 2; ++d) {
        addButton(QStringLiteral("imgEQFlat"), d, m_eqPanel, kEQButtonsLeft[d], 60, QStringLiteral("imgFlat"), 0);
        addButton(QStringLiteral("imgEQElip"), d, m_eqPanel, kEQButtonsLeft[d], 330, QStringLiteral("imgEQElipses"), 0);
        addButton(QStringLiteral("imgEQDisp"), d, m_eqPanel, kEQButtonsLeft[d], 1100, QStringLiteral("imgOsc"), 0);
    }

    const QString transport = QStringLiteral("imgButtImg");
    for (int d = 0; d < 2; ++d) {
        const int t0 = d == 0 ? 960 : 8520;
        addButton(QStringLiteral("imgPlayButt"), d, this, t0, 6960, transport, 0);
        addButton(QStringLiteral("imgStopButt"), d, this, t0 + 450, 6960, transport, 3);
        addButton(QStringLiteral("imgPauseButt"), d, this, t0 + 900, 6960, transport, 6);
        addButton(QStringLiteral("imgREWButt"), d, this, t0 + 1350, 6960, transport, 9);
        addButton(QStringLiteral("imgFFButt"), d, this, t0 + 1800, 6960, transport, 12);

        // Routing: the deck starts on its PA output.
        addButton(QStringLiteral("imgOutputLED1"), d, this, t0, 7380, QStringLiteral("imgOutputLEDIMG"), 1);
        addButton(QStringLiteral("imgOutputLED2"), d, this, t0 + 450, 7380, QStringLiteral("imgOutputLEDIMG"), 0);
        addButton(QStringLiteral("imgPlayBackPA"), d, this, t0, 7530, QStringLiteral("imgOutputPA"), 2);
        addButton(QStringLiteral("imgPlayBackMon"), d, this, t0 + 450, 7530, QStringLiteral("imgOutputMon"), 0);

        const int j0 = d == 0 ? 1980 : 9540;
        const int cueTop = d == 0 ? 7675 : 7680;
        addButton(QStringLiteral("imgJogL"), d, this, j0, 7500, QStringLiteral("imgJogLIMG"), 0);
        addButton(QStringLiteral("imgJogR"), d, this, j0 + 370, 7500, QStringLiteral("imgJogRIMG"), 0);
        addButton(QStringLiteral("imgJogElip"), d, this, j0 + 745, 7500, QStringLiteral("imgCueElipIMG"), 0);
        addButton(QStringLiteral("imgCueL"), d, this, j0, cueTop, QStringLiteral("imgCueLIMG"), 0);
        addButton(QStringLiteral("imgCueR"), d, this, j0 + 370, cueTop, QStringLiteral("imgCueRIMG"), 0);
        addButton(QStringLiteral("imgCueElip"), d, this, j0 + 745, cueTop, QStringLiteral("imgCueElipIMG"), 0);

        addButton(QStringLiteral("imgAutoFader"), d, this, d == 0 ? 3660 : 7140, 7680, QStringLiteral("imgFade"), d);
        addButton(QStringLiteral("imgVolVUElipses"), d, this, d == 0 ? 480 : 11010, 7560, QStringLiteral("imgElipSml"), 0);

        // The pitch row above the pitch fader.
        const int dx = d * kPitchRowOffset;
        addButton(QStringLiteral("imgSpeedMinus"), d, this, 1995 + dx, 6310, QStringLiteral("imgSpeedMinusIMG"), 0);
        addButton(QStringLiteral("imgSpeedPlus"), d, this, 2280 + dx, 6310, QStringLiteral("imgSpeedPlusIMG"), 0);
        addButton(QStringLiteral("imgDefBPM"), d, this, 2625 + dx, 6310, QStringLiteral("imgDefBPMIMG"), 0)->setTag(QStringLiteral("0"));
        addButton(QStringLiteral("imgBPMEquals"), d, this, 3465 + dx, 6310,
                  d == 0 ? QStringLiteral("imgAequalsB") : QStringLiteral("imgBequalsA"), 0);
        addButton(QStringLiteral("imgBPMTap"), d, this, 3990 + dx, 6310, QStringLiteral("imgBPMTapImg"), 0);
    }
}

void ConsoleWindow::buildCaptions() {
    QFont vols(QStringLiteral("Arial"));
    vols.setPointSizeF(8.25);
    addCaption(QStringLiteral("lblVols"), 0, QStringLiteral("Master Volume"), 480, 840, vols, colorFromBgr(0xC0C0C0));
    addCaption(QStringLiteral("lblVols"), 1, QStringLiteral("Monitor Volume"), 480, 1500, vols, colorFromBgr(0xC0C0C0));

    // Deck letters and the cross-fader caption: white bold text over a black copy
    // 15 twips further right and down, the shadow made first so it lies below.
    QFont big(QStringLiteral("MS Sans Serif"));
    big.setPointSizeF(9.75);
    big.setBold(true);
    QFont small = big;
    small.setPointSizeF(8.25);
    struct Caption {
        const char* name;
        int index, shadow;
        const char* text;
        int left, top;
        const QFont* font;
    };
    const Caption captions[] = {{"lblDeckA", 0, 3, "A", 3180, 6960, &big},   {"lblDeckA", 1, 2, "A", 8120, 6960, &big},
                                {"lblDeckB", 0, 3, "B", 3180, 7350, &big},   {"lblDeckB", 1, 2, "B", 8120, 7350, &big},
                                {"lblXFade", 0, 1, "X - Fade", 5475, 7650, &small}};
    // Captions lie below the controls they share room with: a cross-fader knob
    // standing at its end covers the end's letter instead of wearing it.
    for (const Caption& c : captions) {
        addCaption(QString::fromLatin1(c.name), c.shadow, QString::fromLatin1(c.text), c.left + 15, c.top + 15, *c.font,
                   Qt::black)
            ->stackUnder(m_crossFader);
        addCaption(QString::fromLatin1(c.name), c.index, QString::fromLatin1(c.text), c.left, c.top, *c.font, Qt::white)
            ->stackUnder(m_crossFader);
    }
}

// ---- accessors ----------------------------------------------------------

QWidget* ConsoleWindow::area(const QString& name, int index) const {
    const auto list = m_areas.value(name);
    return index >= 0 && index < list.size() ? list.at(index) : nullptr;
}

ImageButton* ConsoleWindow::imageButton(const QString& name, int index) const {
    const auto list = m_buttons.value(name);
    return index >= 0 && index < list.size() ? list.at(index) : nullptr;
}

QLabel* ConsoleWindow::label(const QString& name, int index) const {
    const auto list = m_labels.value(name);
    return index >= 0 && index < list.size() ? list.at(index) : nullptr;
}

VFader* ConsoleWindow::vFader1(int deck) const { return deck == 0 || deck == 1 ? m_vFader1[deck] : nullptr; }
HFader* ConsoleWindow::pitchFader(int deck) const { return deck == 0 || deck == 1 ? m_pitch[deck] : nullptr; }
VUMeter* ConsoleWindow::vuVol(int deck) const { return deck == 0 || deck == 1 ? m_vuVol[deck] : nullptr; }
VEQFader* ConsoleWindow::eqFaderL(int band) const { return band >= 1 && band <= 10 ? m_eqL[band] : nullptr; }
VEQFader* ConsoleWindow::eqFaderR(int band) const { return band >= 1 && band <= 10 ? m_eqR[band] : nullptr; }

void ConsoleWindow::setTitleText(const QString& text) { m_title->setText(text); }
QString ConsoleWindow::titleText() const { return m_title->text(); }

void ConsoleWindow::setMenuColors(const MenuColors& colors) {
    m_menuColors = colors;
    m_hasMenuColors = true;
}

MenuColors ConsoleWindow::menuColors() const {
    if (m_hasMenuColors) return m_menuColors;
    return MenuColors{gGlobalColors.MenuForeCol, gGlobalColors.MenuHighlightCol};
}

void ConsoleWindow::setOscilloscopeShown(int deck, bool shown) {
    if (deck == 0 || deck == 1) m_oscilloscopeShown[deck] = shown;
}

TwipCanvas& ConsoleWindow::canvas() {
    m_canvas.resize(size(), kWindowBack);
    return m_canvas;
}

double ConsoleWindow::widthTwips() const { return double(width()) * kTwipsPerPixel; }
double ConsoleWindow::heightTwips() const { return double(height()) * kTwipsPerPixel; }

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
    const double x = double(menuLabel->x()) * kTwipsPerPixel + double(origin.x()) * kTwipsPerPixel;
    const double y = double(menuLabel->y() + menuLabel->height()) * kTwipsPerPixel + double(origin.y()) * kTwipsPerPixel;
    return QPoint(vbRound(x), vbRound(y));
}

void ConsoleWindow::openMenu(QLabel* menuLabel, void (*opener)(PopUpMenuWindow&, qint32, qint32),
                             const QString& procName) {
    trapped(kModule, procName, [&] {
        const QPoint at = menuPositionTwips(menuLabel);
        // A fresh menu window for every press; it deletes itself when it loses activation.
        PopUpMenuWindow& menu = PopUpMenuWindow::openOver(*this);
        m_lastMenu = &menu;
        opener(menu, at.x(), at.y());
        emit menuOpened(&menu);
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
        if ((index != 0 && index != 1) || index == m_currentFeature || m_slide->sliding()) return;
        const bool fromEQ = m_currentFeature == 0;
        imageButton(QStringLiteral("imgFeatSel"), m_currentFeature)
            ->showPicture(fromEQ ? QStringLiteral("imgFeatEQ") : QStringLiteral("imgJing"), 0);
        imageButton(QStringLiteral("imgFeatSel"), index)
            ->showPicture(fromEQ ? QStringLiteral("imgJing") : QStringLiteral("imgFeatEQ"), 2);
        m_currentFeature = index;
        ShowFeatureScroll(index);
    });
}

void ConsoleWindow::imgFeatSel_MouseMove(int index) {
    trapped(kModule, QStringLiteral("imgFeatSel_MouseMove"), [&] {
        if (index == m_currentFeature) return;
        imageButton(QStringLiteral("imgFeatSel"), index)
            ->showPicture(m_currentFeature == 0 ? QStringLiteral("imgJing") : QStringLiteral("imgFeatEQ"), 1);
    });
}

// The jingle area makes its editor when the jingles are chosen and lets it go
// when the equaliser is; then the panels slide on the event loop, the deck
// clocks running on.
void ConsoleWindow::ShowFeatureScroll(int index) {
    trapped(kModule, QStringLiteral("ShowFeatureScroll"), [&] {
        emit featureShown(index);
        m_slide->start(index);
    });
}

void ConsoleWindow::imgMinimize_Click() {
    trapped(kModule, QStringLiteral("imgMinimize_Click"), [&] {
        showMinimized();
        imageButton(QStringLiteral("imgMinimize"))->showPicture(QStringLiteral("imgMin"), 0);
    });
}

void ConsoleWindow::imgCloseApp_Click() {
    trapped(kModule, QStringLiteral("imgCloseApp_Click"), [&] { close(); });
}

void throttledHoverReset(qint16& counter, const QString& procName, const std::function<void()>& body) {
    if (counter == 0 && !trapped(QStringLiteral("frmMain"), procName, body)) return;
    counter = counter >= 3 ? 0 : qint16(counter + 1);
}

void ConsoleWindow::ResetHighlights() {
    throttledHoverReset(m_resetHighlightsCount, QStringLiteral("ResetHighlights"), [this] {
        auto show = [this](const char* name, int index, const char* set, int picture) {
            if (ImageButton* b = imageButton(QString::fromLatin1(name), index))
                b->showPicture(QString::fromLatin1(set), picture);
        };
        show("imgMinimize", 0, "imgMin", 0);
        show("imgCloseApp", 0, "imgClose", 0);
        show("imgFeatSel", 0, "imgFeatEQ", m_currentFeature == 0 ? 2 : 0);
        show("imgFeatSel", 1, "imgJing", m_currentFeature == 1 ? 2 : 0);
        for (const auto& reset : m_hoverResets) reset();
    });
}

// ---- events -------------------------------------------------------------

void ConsoleWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, canvas().image());
}

void ConsoleWindow::resizeEvent(QResizeEvent*) {
    trapped(kModule, QStringLiteral("Form_Resize"), [&] {
        m_canvas.resize(size(), kWindowBack);
        // The title strip spans the window, whatever its width.
        m_titleStrip->setGeometry(0, m_titleStrip->y(), width(), m_titleStrip->height());
    });
}

void ConsoleWindow::mouseMoveEvent(QMouseEvent*) {
    trapped(kModule, QStringLiteral("Form_MouseMove"), [&] { ResetHighlights(); });
}

void ConsoleWindow::closeEvent(QCloseEvent* e) {
    bool accept = true;
    if (m_closeHandler) {
        accept = false;
        trapped(kModule, QStringLiteral("Form_QueryUnload"), [&] { accept = m_closeHandler(); });
    }
    if (!accept) {
        e->ignore();
        return;
    }
    e->accept();
    emit closing();
}

void ConsoleWindow::showEvent(QShowEvent* e) {
    // Shown centred on the screen the first time.
    if (!m_centred) {
        m_centred = true;
        if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
            const QRect avail = screen->availableGeometry();
            move(avail.center() - QPoint(width() / 2, height() / 2));
        }
    }
    QWidget::showEvent(e);
}

bool ConsoleWindow::event(QEvent* e) {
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
            if (me->button() == Qt::LeftButton) m_drag.press(me->globalPosition().toPoint());
            break;
        }
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(e);
            trapped(kModule, proc, [&] { m_drag.move(buttonMask(me->buttons()), me->globalPosition().toPoint()); });
            return true;
        }
        case QEvent::MouseButtonRelease:
            m_drag.release();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, e);
}

}  // namespace velmora
