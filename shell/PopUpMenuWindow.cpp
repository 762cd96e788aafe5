#include "shell/PopUpMenuWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVariant>

#include "controls/ImageButton.h"
#include "controls/LabelButton.h"
#include "controls/VEQFader.h"
#include "core/Trap.h"
#include "core/Units.h"
#include "shell/AboutBox.h"
#include "shell/ConsoleDrawing.h"
#include "skin/console/TwipCanvas.h"
#include "skin/console/ConsoleSkin.h"

namespace velmora {
namespace {

const QString kModule = QStringLiteral("frmPopUpMenus");

// The jingle and playlist menus' own widths, set back when their list closes.
constexpr int kJingleMenuWidth = 1995;
constexpr int kPlaylistMenuWidth = 1815;

QPixmap tickPicture() {
    QPixmap pm(12, 11);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 230, 120), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(1.5, 6), QPointF(4.5, 9), QPointF(10.5, 1.5)}));
    return pm;
}

QPointer<PopUpMenuWindow>& sharedSlot() {
    static QPointer<PopUpMenuWindow> slot;
    return slot;
}

}  // namespace

const QStringList& PopUpMenuWindow::panelOrder() {
    static const QStringList order = {
        QStringLiteral("picHelp"),      QStringLiteral("picCues"),      QStringLiteral("picCueMenu"),
        QStringLiteral("picJogInt"),    QStringLiteral("picMP3Menu"),   QStringLiteral("picEQMenu"),
        QStringLiteral("picPlaylists"), QStringLiteral("picPLMenu"),    QStringLiteral("picJingleMenu"),
        QStringLiteral("picJingleSets"), QStringLiteral("picFileMenu")};
    return order;
}

PopUpMenuWindow::PopUpMenuWindow(const MenuColors& colors, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), m_colors(colors) {
    setObjectName(QStringLiteral("frmPopUpMenus"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    load();
}

PopUpMenuWindow::~PopUpMenuWindow() = default;

PopUpMenuWindow* PopUpMenuWindow::shared(const MenuColors& colors) {
    auto& slot = sharedSlot();
    if (!slot) slot = new PopUpMenuWindow(colors);
    return slot;
}

void PopUpMenuWindow::load() {
    trapped(kModule, QStringLiteral("Form_Load"), [&] {
        buildPanels();
        wireHandlers();
        shadePanels();
        ApplySelIcon(this, ConsoleSkin::instance().handCursor());
    });
}

PaintedPanel* PopUpMenuWindow::addPanel(const QString& name, int widthTwips, int heightTwips) {
    auto* panel = new PaintedPanel(this, Qt::black);
    panel->setObjectName(name);
    panel->setGeometry(twipsRect(0, 0, widthTwips, heightTwips));
    panel->hide();
    m_panels.insert(name, panel);
    return panel;
}

LabelButton* PopUpMenuWindow::addItem(PaintedPanel* panel, const QString& array, int index, const QString& caption,
                                      int left, int top, double pointSize, int width, int height) {
    auto* label = new LabelButton(array, index, caption, panel);
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(pointSize);
    f.setBold(true);
    label->setFont(f);
    label->setForeColor(0xFFFFFF);
    if (width > 0 && height > 0) {
        label->setGeometry(twipsRect(left, top, width, height));
    } else {
        label->adjustSize();
        label->move(twipsToPixels(left), twipsToPixels(top));
    }
    m_labels << label;
    return label;
}

QScrollBar* PopUpMenuWindow::addScrollBar(PaintedPanel* panel, const QString& name, int left, int top, int width,
                                          int height) {
    auto* bar = new QScrollBar(Qt::Vertical, panel);
    bar->setObjectName(name);
    bar->setGeometry(twipsRect(left, top, width, height));
    m_scrollBars.insert(name, bar);
    return bar;
}

void PopUpMenuWindow::buildPanels() {
    // Created in the window's control order, so the shading runs on from panel to panel.
    const double big = 9.75, small = 8.25;
    PaintedPanel* p = addPanel(QStringLiteral("picHelp"), 1275, 915);
    addItem(p, QStringLiteral("lblHelp"), 0, QStringLiteral("Help"), 120, 120, big);
    addItem(p, QStringLiteral("lblHelp"), 1, QStringLiteral("About"), 120, 480, big);

    p = addPanel(QStringLiteral("picCues"), 1335, 795);
    for (int i = 0; i < 4; ++i)
        addItem(p, QStringLiteral("lblCueParam"), i, QStringLiteral("Empty"), 60, 180 * i, small, 930, 210);
    addScrollBar(p, QStringLiteral("scrCuesIndex"), 1200, 0, 135, 800);

    p = addPanel(QStringLiteral("picCueMenu"), 1815, 795);
    addItem(p, QStringLiteral("lblCuePoints"), 0, QStringLiteral("Save Cue Point >"), 60, 120, small);
    addItem(p, QStringLiteral("lblCuePoints"), 1, QStringLiteral("Retrieve Cue Point >"), 60, 420, small);

    p = addPanel(QStringLiteral("picJogInt"), 375, 1515);
    m_jogSlider = new VEQFader(p);
    m_jogSlider->setObjectName(QStringLiteral("VEQFaderJog"));
    m_jogSlider->setGeometry(twipsRect(90, 60, 135, 1185));
    {
        auto* value = new LabelButton(QStringLiteral("lblJogMS"), 0, QStringLiteral("1000"), p);
        QFont f(QStringLiteral("Arial"));
        f.setPointSizeF(6.75);
        value->setFont(f);
        value->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        value->setGeometry(twipsRect(0, 1328, 375, 195));
        m_labels << value;
    }

    p = addPanel(QStringLiteral("picMP3Menu"), 1275, 915);
    addItem(p, QStringLiteral("lblMP3Menu"), 0, QStringLiteral("Add MP3s"), 120, 120, big);
    addItem(p, QStringLiteral("lblMP3Menu"), 1, QStringLiteral("Test MP3s"), 120, 480, big);

    p = addPanel(QStringLiteral("picEQMenu"), 2235, 1035);
    const QStringList eqItems = {QStringLiteral("Track Specific EQ "), QStringLiteral("Auto Save EQ for Track"),
                                 QStringLiteral("Auto Load EQ for Track")};
    const int eqTops[] = {120, 405, 705};
    for (int i = 0; i < 3; ++i) {
        addItem(p, QStringLiteral("lblEQItem"), i, eqItems[i], 300, eqTops[i], small);
        auto* tick = new ImageButton(p, QStringLiteral("imgTickEQItem"), i);
        tick->setPicture(tickPicture());
        tick->move(twipsToPixels(60), twipsToPixels(eqTops[i] + 15));
        m_ticks << tick;
    }

    p = addPanel(QStringLiteral("picPlaylists"), 2535, 1035);
    const int plTops[] = {60, 240, 420, 600, 780};
    for (int i = 0; i < 5; ++i)
        addItem(p, QStringLiteral("lblPlaylistName"), i, QStringLiteral("Hide Played"), 60, plTops[i], small, 1545, 210);
    addScrollBar(p, QStringLiteral("scrPlaylistIndex"), 2400, 120, 135, 915);

    p = addPanel(QStringLiteral("picPLMenu"), 1815, 1035);
    const QStringList plItems = {QStringLiteral("Hide Played"), QStringLiteral("Clear Playlist"),
                                 QStringLiteral("Load Playlist >"), QStringLiteral("Name Event/Playlist")};
    for (int i = 0; i < 4; ++i) addItem(p, QStringLiteral("lblPLOpts"), i, plItems[i], 120, 60 + 240 * i, small);

    p = addPanel(QStringLiteral("picJingleMenu"), 1995, 975);
    const QStringList jItems = {QStringLiteral("Load Jingle Set >"), QStringLiteral("Save Jingle Set"),
                                QStringLiteral("Save Jingle Set As")};
    for (int i = 0; i < 3; ++i) addItem(p, QStringLiteral("lblJingleMenu"), i, jItems[i], 120, 60 + 300 * i, big);

    p = addPanel(QStringLiteral("picJingleSets"), 2055, 975);
    for (int i = 0; i < 4; ++i)
        addItem(p, QStringLiteral("lblJingleSetName"), i, QStringLiteral("Empty"), 60, 240 * i, big, 1755, 255);
    addScrollBar(p, QStringLiteral("scrJingleIndex"), 1860, 60, 135, 855);

    p = addPanel(QStringLiteral("picFileMenu"), 1095, 435);
    addItem(p, QStringLiteral("lblFileMenItem"), 0, QStringLiteral("Quit"), 120, 120, big);
}

void PopUpMenuWindow::shadePanels() {
    // One grey level runs on through all panels; each panel rises to its middle
    // and falls back, one step fewer on the way down, so the next starts lighter.
    qint16 g = 0;
    for (const QString& name : panelOrder()) {
        PaintedPanel* panel = m_panels.value(name);
        if (!panel) continue;
        const int w = panel->width() * kTwipsPerPixel;
        const int h = panel->height() * kTwipsPerPixel;
        const int middle = vbRound(h / 2.0);
        Shade s;
        s.first = g + 2;
        int y = -10;
        for (; y <= middle; y += 10) {
            g += 2;
            panel->canvas().fillBox(0, y + 10, w, y + 10, rgbClamped(g, g, g));
        }
        s.peak = g;
        for (; y <= h; y += 10) {
            g -= 2;
            panel->canvas().fillBox(0, y + 10, w, y + 10, rgbClamped(g, g, g));
        }
        s.last = g;
        m_shades.insert(name, s);
        panel->canvasChanged();
    }
}

void PopUpMenuWindow::wireHandlers() {
    for (LabelButton* label : m_labels) {
        connect(label, &LabelButton::mouseMoved, this, [this, label](int) { onItemMoved(label); });
        const QString a = label->arrayName();
        const int i = label->index();
        if (a == QLatin1String("lblFileMenItem")) {
            connect(label, &LabelButton::mousePressed, this, [this, label](int) { onFileItemPressed(label); });
            connect(label, &LabelButton::mouseReleased, this, [this, i](int) {
                trapped(kModule, QStringLiteral("lblFileMenItem_MouseUp"), [&] { lblFileMenItem_MouseUp(i); });
            });
        } else if (a == QLatin1String("lblHelp")) {
            connect(label, &LabelButton::clicked, this, [this, i] {
                trapped(kModule, QStringLiteral("lblHelp_Click"), [&] { lblHelp_Click(i); });
            });
        }
    }
    connect(m_panels.value(QStringLiteral("picFileMenu")), &PaintedPanel::mouseMoved, this,
            [this](int) { onFileMenuBackgroundMoved(); });
    connect(m_panels.value(QStringLiteral("picCueMenu")), &PaintedPanel::mouseMoved, this,
            [this](int) { setWindowWidthTwips(m_panels.value(QStringLiteral("picCueMenu"))->width() * kTwipsPerPixel); });
}

LabelButton* PopUpMenuWindow::item(const QString& arrayName, int index) const {
    for (LabelButton* label : m_labels)
        if (label->arrayName() == arrayName && label->index() == index) return label;
    return nullptr;
}

bool PopUpMenuWindow::event(QEvent* e) {
    // Any click outside the window takes its activation away: the menu closes.
    // An item that opens a dialog hides the window first; the dialog then takes
    // the activation and the hidden window goes the same way.
    if (e->type() == QEvent::WindowDeactivate) {
        const bool handled = QWidget::event(e);
        close();
        return handled;
    }
    return QWidget::event(e);
}

void PopUpMenuWindow::showAt(qint32 x, qint32 y) {
    move(twipsToPixels(x), twipsToPixels(y));
    show();
    // The offscreen platform has no stacking order to change.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) raise();
    activateWindow();
}

void PopUpMenuWindow::setWindowWidthTwips(int twips) { resize(twipsToPixels(twips), height()); }

void PopUpMenuWindow::openPanel(const QString& panelName, qint32 x, qint32 y) {
    trapped(kModule, QStringLiteral("OpenPanel"), [&] {
        PaintedPanel* p = m_panels.value(panelName);
        if (!p) velmora::raise(ErrInvalidArgument, QStringLiteral("No such menu panel: ") + panelName);
        p->move(0, 0);
        p->show();
        resize(p->width(), p->height());
        showAt(x, y);
    });
}

void PopUpMenuWindow::GetFileMenu(qint32 x, qint32 y) {
    trapped(kModule, QStringLiteral("GetFileMenu"), [&] { openPanel(QStringLiteral("picFileMenu"), x, y); });
}
void PopUpMenuWindow::GetMP3Menu(qint32 x, qint32 y) {
    trapped(kModule, QStringLiteral("GetMP3Menu"), [&] { openPanel(QStringLiteral("picMP3Menu"), x, y); });
}
void PopUpMenuWindow::GetHelpMenu(qint32 x, qint32 y) {
    trapped(kModule, QStringLiteral("GetHelpMenu"), [&] { openPanel(QStringLiteral("picHelp"), x, y); });
}
QVariant PopUpMenuWindow::GetJingleMenu(qint32 x, qint32 y) {
    trapped(kModule, QStringLiteral("GetJingleMenu"), [&] { openPanel(QStringLiteral("picJingleMenu"), x, y); });
    return QVariant();
}

void PopUpMenuWindow::showListBeside(const QString& parentName, const QString& listName) {
    PaintedPanel* parent = m_panels.value(parentName);
    PaintedPanel* list = m_panels.value(listName);
    if (!parent || !list) velmora::raise(ErrInvalidArgument, QStringLiteral("No such menu panel"));
    list->move(parent->width(), 0);
    list->show();
    resize(parent->width() + list->width(), list->height());
}

void PopUpMenuWindow::GetJingleSet(qint32 x, qint32 y) {
    trapped(kModule, QStringLiteral("GetJingleSet"), [&] {
        if (!m_panels.value(QStringLiteral("picJingleMenu"))->isHidden())
            showListBeside(QStringLiteral("picJingleMenu"), QStringLiteral("picJingleSets"));
        else
            openPanel(QStringLiteral("picJingleSets"), x, y);
    });
}

void PopUpMenuWindow::GetPlaylistSet(qint32, qint32) {
    trapped(kModule, QStringLiteral("GetPlaylistSet"), [&] {
        showListBeside(QStringLiteral("picPLMenu"), QStringLiteral("picPlaylists"));
    });
}

void PopUpMenuWindow::hidePanelAndNarrow(const QString& listName, int widthTwips) {
    m_panels.value(listName)->hide();
    setWindowWidthTwips(widthTwips);
}

void PopUpMenuWindow::HighlightControl(const QString& name, int index, qint32 colour) {
    trapped(kModule, QStringLiteral("HighlightControl"), [&] {
        if (m_highlightCounter == 0) {
            const qint32 highlight = colour > 0 ? colour : m_colors.highlight;
            for (LabelButton* label : m_labels) {
                if (label->tag() == QLatin1String("1")) continue;
                if (label->parentWidget()->isHidden()) continue;
                const bool hovered = label->arrayName() == name && label->index() == index;
                label->setForeColor(hovered ? highlight : m_colors.fore);
            }
        }
        if (++m_highlightCounter == 3) m_highlightCounter = 0;
    });
}

void PopUpMenuWindow::HighlightControlSaving(const QString& name, int index, qint32 colour) {
    trapped(kModule, QStringLiteral("HighlightControlSaving"), [&] {
        if (m_savingCounter == 0) {
            const qint32 others = colour > 0 ? colour : 0x0000FF;
            for (LabelButton* label : m_labels) {
                if (label->tag() == QLatin1String("1")) continue;
                if (label->arrayName() != QLatin1String("lblCueParam") || label->parentWidget()->isHidden()) continue;
                const bool hovered = label->arrayName() == name && label->index() == index;
                label->setForeColor(hovered ? m_colors.highlight : others);
            }
        }
        if (++m_savingCounter == 3) m_savingCounter = 0;
    });
}

void PopUpMenuWindow::onItemMoved(LabelButton* label) {
    const QString a = label->arrayName();
    const int i = label->index();
    if (a == QLatin1String("lblJingleMenu")) {
        trapped(kModule, QStringLiteral("lblJingleMenu_MouseMove"), [&] {
            HighlightControl(a, i, 0);
            if (i == 0)
                GetJingleSet(0, 0);  // the list is built again at every move
            else
                hidePanelAndNarrow(QStringLiteral("picJingleSets"), kJingleMenuWidth);
        });
    } else if (a == QLatin1String("lblPLOpts")) {
        trapped(kModule, QStringLiteral("lblPLOpts_MouseMove"), [&] {
            HighlightControl(a, i, 0);
            if (i == 2) {
                if (m_panels.value(QStringLiteral("picPlaylists"))->isHidden()) GetPlaylistSet(0, 0);
            } else {
                hidePanelAndNarrow(QStringLiteral("picPlaylists"), kPlaylistMenuWidth);
            }
        });
    } else if (a == QLatin1String("lblJingleSetName") || a == QLatin1String("lblPlaylistName")) {
        trapped(kModule, a + QStringLiteral("_MouseMove"), [&] {
            if (!label->text().trimmed().isEmpty()) HighlightControl(a, i, 0);
        });
    } else if (a == QLatin1String("lblCuePoints")) {
        // The decks' cue menu hangs its own handler on these items.
        HighlightControl(a, i, 0);
    } else if (a == QLatin1String("lblCueParam")) {
        HighlightControlSaving(a, i, m_cueSaveMode ? 0 : 0xFFFFFF);
    } else if (a == QLatin1String("lblJogMS")) {
        // The jog value label has no hover handler.
    } else {
        HighlightControl(a, i, 0);
    }
}

void PopUpMenuWindow::onFileMenuBackgroundMoved() {
    trapped(kModule, QStringLiteral("picFileMenu_MouseMove"), [&] {
        for (LabelButton* label : m_labels) {
            label->setForeColor(m_colors.fore);
            label->setItalic(false);
        }
    });
}

void PopUpMenuWindow::onFileItemPressed(LabelButton* pressed) {
    trapped(kModule, QStringLiteral("lblFileMenItem_MouseDown"), [&] {
        for (LabelButton* label : m_labels)
            if (label->arrayName() == QLatin1String("lblFileMenItem")) label->setItalic(label == pressed);
    });
}

// "Quit" (released with any button): the menu closes, then the console closes
// as its close button does, asking first while a track plays. The close waits
// for the event loop, so a console that goes takes no menu down mid-handler.
void PopUpMenuWindow::lblFileMenItem_MouseUp(int index) {
    if (LabelButton* label = item(QStringLiteral("lblFileMenItem"), index)) label->setItalic(false);
    if (index != 0) return;
    QPointer<QWidget> console = parentWidget();
    close();
    if (console) QTimer::singleShot(0, console, [console] { if (console) console->close(); });
}

// "Help" opens the help page, "About" the About box over the console; either
// closes the menu.
void PopUpMenuWindow::lblHelp_Click(int index) {
    if (index == 0) {
        close();
        OpenHelpPage();
    } else if (index == 1) {
        hide();
        auto* about = new AboutBox(parentWidget());
        about->show();
        close();
    }
}

}  // namespace velmora
