/*
 * Runs a frameless tool window that holds the console's pop-up menu panels, one per kPanelSpecs
 * entry, all built hidden at one origin. Their backgrounds are shaded as one continuous grey run
 * in panel order. Callers show one panel with openPanel, and can put a list panel beside it with
 * showListBeside or take it away with hidePanelAndNarrow. Labels added through addLabel or addItem
 * share a one-in-three hover recolouring. The window closes and deletes itself when it loses
 * activation. MenuList fills a fixed set of row labels from a name callback, scrolled by a
 * vertical bar, and rereads the names whenever its panel is shown.
 */
#include "shell/PopUpMenuWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScrollBar>

#include "controls/ImageButton.h"
#include "controls/LabelButton.h"
#include "controls/VEQFader.h"
#include "core/Trap.h"
#include "core/Units.h"
#include "shell/ConsoleDrawing.h"
#include "shell/ConsolePanels.h"
#include "skin/console/ConsoleSkin.h"
#include "controls/PaintedPanel.h"
#include "skin/console/TwipCanvas.h"

namespace velmora {
namespace {

// Module name given to trapped for the window's own handlers.
const QString kModule = QStringLiteral("frmPopUpMenus");

// Each panel's name and size (twips), in the enum's order, which is the
// window's control order.
struct PanelSpec {
    const char* name;
    int width, height;
};
// Entries are indexed by MenuPanel value, so their order must follow the enum.
constexpr PanelSpec kPanelSpecs[kMenuPanelCount] = {
    {"picHelp", 1275, 915},       {"picCues", 1335, 795},      {"picCueMenu", 1815, 795},
    {"picJogInt", 375, 1515},     {"picMP3Menu", 1275, 915},   {"picEQMenu", 2235, 1035},
    {"picPlaylists", 2535, 1035}, {"picPLMenu", 1815, 1035},   {"picJingleMenu", 1995, 975},
    {"picJingleSets", 2055, 975}, {"picFileMenu", 1095, 435}};
}  // namespace

const std::array<MenuPanel, kMenuPanelCount>& PopUpMenuWindow::panelOrder() {
    // Built once: each MenuPanel value from 0 to kMenuPanelCount - 1 in turn.
    static const std::array<MenuPanel, kMenuPanelCount> order = [] {
        std::array<MenuPanel, kMenuPanelCount> o{};
        for (int i = 0; i < kMenuPanelCount; ++i) o[size_t(i)] = MenuPanel(i);
        return o;
    }();
    return order;
}

QString PopUpMenuWindow::panelName(MenuPanel panel) {
    return QString::fromLatin1(kPanelSpecs[size_t(panel)].name);
}

PopUpMenuWindow::PopUpMenuWindow(const MenuColors& colors, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), m_colors(colors) {
    setObjectName(QStringLiteral("frmPopUpMenus"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    load();
}

PopUpMenuWindow::~PopUpMenuWindow() = default;

PopUpMenuWindow& PopUpMenuWindow::openOver(ConsolePanels& console) {
    // The window is parented to the console widget and deletes itself on close, so the returned
    // reference is valid only until the window closes.
    return *new PopUpMenuWindow(console.menuColors(), &console.consoleWidget());
}

void PopUpMenuWindow::load() {
    trapped(kModule, QStringLiteral("Form_Load"), [&] {
        buildPanels();
        shadePanels();
    });
}

LabelButton* PopUpMenuWindow::addLabel(MenuPanel panel, const QString& array, int index, const QString& caption,
                                       ItemHover hover) {
    auto* label = new LabelButton(array, index, caption, this->panel(panel));
    label->setCursor(ConsoleSkin::instance().handCursor());
    m_labels << label;
    if (hover == ItemHover::Highlight)
        connect(label, &LabelButton::mouseMoved, this, [this, label](int) { HighlightControl(*label, 0); });
    else if (hover == ItemHover::HighlightUnlessBlank)
        connect(label, &LabelButton::mouseMoved, this, [this, label](int) {
            trapped(kModule, label->arrayName() + QStringLiteral("_MouseMove"), [&] {
                if (!label->text().trimmed().isEmpty()) HighlightControl(*label, 0);
            });
        });
    return label;
}

LabelButton* PopUpMenuWindow::addItem(MenuPanel panel, const QString& array, int index, const QString& caption, int left,
                                      int top, double pointSize, int width, int height, ItemHover hover) {
    LabelButton* label = addLabel(panel, array, index, caption, hover);
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(pointSize);
    f.setBold(true);
    label->setFont(f);
    label->setForeColor(0xFFFFFF);
    // With a positive width and height the label gets that fixed box; otherwise it is sized to its
    // text and only moved.
    if (width > 0 && height > 0) {
        label->setGeometry(twipsRect(left, top, width, height));
    } else {
        label->adjustSize();
        label->move(twipsToPixels(left), twipsToPixels(top));
    }
    return label;
}

QScrollBar* PopUpMenuWindow::addScrollBar(MenuPanel panel, const QString& name, int left, int top, int width,
                                          int height) {
    auto* bar = new QScrollBar(Qt::Vertical, this->panel(panel));
    bar->setObjectName(name);
    bar->setGeometry(twipsRect(left, top, width, height));
    return bar;
}

void PopUpMenuWindow::buildPanels() {
    // Created in the window's control order, so the shading runs on from panel to
    // panel; the areas put their items on them.
    for (const MenuPanel which : panelOrder()) {
        const PanelSpec& spec = kPanelSpecs[size_t(which)];
        auto* panel = new PaintedPanel(this, Qt::black);
        panel->setObjectName(panelName(which));
        panel->setGeometry(twipsRect(0, 0, spec.width, spec.height));
        panel->hide();
        // Panels start hidden and are shown only by openPanel or showListBeside.
        m_panels[size_t(which)] = panel;
    }
}

void PopUpMenuWindow::shadePanels() {
    // One grey level runs on through all panels; each panel rises to its middle
    // and falls back, one step fewer on the way down, so the next starts lighter.
    qint16 g = 0;
    for (const MenuPanel which : panelOrder()) {
        PaintedPanel* panel = this->panel(which);
        // Sizes are converted from pixels back to twips, because the shading steps in 10-twip
        // rows.
        const int w = panel->width() * kTwipsPerPixel;
        const int h = panel->height() * kTwipsPerPixel;
        const int middle = vbRound(h / 2.0);
        Shade s;
        // first is the first level painted, two above the level the previous panel ended on.
        s.first = g + 2;
        int y = -10;
        for (; y <= middle; y += 10) {
            g += 2;
            // Each step paints one row at y + 10 across the full width. For example, a 100-twip
            // panel with g starting at 0 takes seven steps up to a peak of 14 (rows 0..60) and
            // five down (rows 70..110), ending at 4, so the next panel starts at 6.
            panel->canvas().fillBox(0, y + 10, w, y + 10, rgbClamped(g, g, g));
        }
        s.peak = g;
        for (; y <= h; y += 10) {
            g -= 2;
            panel->canvas().fillBox(0, y + 10, w, y + 10, rgbClamped(g, g, g));
        }
        s.last = g;
        // The first, peak and last levels are kept per panel in m_shades.
        m_shades[size_t(which)] = s;
        panel->canvasChanged();
    }
}

bool PopUpMenuWindow::event(QEvent* e) {
    // Any click outside the window takes its activation away: the menu closes,
    // and is deleted. So an item that leads to a box or a dialog closes the
    // window and opens the box once its handler has returned (afterHandler),
    // never inside the handler of a window that goes while the box waits.
    if (e->type() == QEvent::WindowDeactivate) {
        // The base handler runs first, then the close, which deletes the window through
        // WA_DeleteOnClose.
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
    // Activation makes the window able to lose activation, which is what closes it.
    activateWindow();
}

void PopUpMenuWindow::setWindowWidthTwips(int twips) { resize(twipsToPixels(twips), height()); }

void PopUpMenuWindow::openPanel(MenuPanel panel, qint32 x, qint32 y) {
    trapped(kModule, QStringLiteral("OpenPanel"), [&] {
        PaintedPanel* p = this->panel(panel);
        p->move(0, 0);
        p->show();
        // The window takes the panel's size, so only that panel fills it.
        resize(p->width(), p->height());
        showAt(x, y);
    });
}

void PopUpMenuWindow::showListBeside(MenuPanel parentPanel, MenuPanel listPanel) {
    PaintedPanel* parent = panel(parentPanel);
    PaintedPanel* list = panel(listPanel);
    list->move(parent->width(), 0);
    list->show();
    // The list sits to the right of its parent panel, and the window becomes as wide as both and
    // as tall as the list.
    resize(parent->width() + list->width(), list->height());
}

void PopUpMenuWindow::hidePanelAndNarrow(MenuPanel list, int widthTwips) {
    panel(list)->hide();
    setWindowWidthTwips(widthTwips);
}

void PopUpMenuWindow::narrowToPanel(MenuPanel which) {
    // The pixel width goes back to twips, and setWindowWidthTwips converts it to pixels again.
    setWindowWidthTwips(panel(which)->width() * kTwipsPerPixel);
}

void PopUpMenuWindow::HighlightControl(const LabelButton& hovered, qint32 colour) {
    trapped(kModule, QStringLiteral("HighlightControl"), [&] {
        // Colouring happens on one call in three, when the counter is 0. Labels on hidden panels
        // keep their colours. A colour of 0 or less uses the menu highlight colour.
        if (m_highlightCounter == 0) {
            const qint32 highlight = colour > 0 ? colour : m_colors.highlight;
            for (LabelButton* label : m_labels) {
                if (label->parentWidget()->isHidden()) continue;
                label->setForeColor(label == &hovered ? highlight : m_colors.fore);
            }
        }
        if (++m_highlightCounter == 3) m_highlightCounter = 0;
    });
}

void PopUpMenuWindow::HighlightControlSaving(const LabelButton& hovered, std::span<LabelButton* const> rows,
                                             qint32 colour) {
    trapped(kModule, QStringLiteral("HighlightControlSaving"), [&] {
        // Uses its own counter, so it does not shift HighlightControl's cycle. The hovered row
        // takes the menu highlight colour, and the other rows take `colour`, or the fixed default
        // when it is not positive. Null rows are skipped.
        if (m_savingCounter == 0) {
            const qint32 others = colour > 0 ? colour : 0x0000FF;
            for (LabelButton* label : rows) {
                if (!label || label->parentWidget()->isHidden()) continue;
                label->setForeColor(label == &hovered ? m_colors.highlight : others);
            }
        }
        if (++m_savingCounter == 3) m_savingCounter = 0;
    });
}

MenuList::MenuList(PopUpMenuWindow& window, MenuPanel panel, QVector<LabelButton*> rows, QScrollBar* bar,
                   std::function<QStringList()> names, std::function<void(const QString&)> chosen, Params params)
    : QObject(&window),
      m_window(&window),
      m_panel(window.panel(panel)),
      m_rows(std::move(rows)),
      m_bar(bar),
      m_names(std::move(names)),
      m_chosen(std::move(chosen)),
      m_params(std::move(params)) {
    while (m_list.size() <= m_rows.size()) m_list << QString();
    // Releasing a row hands its caption, even a blank one, to `chosen` and then closes the window.
    for (LabelButton* row : m_rows)
        connect(row, &LabelButton::mouseReleased, this, [this, row] {
            const QString caption = row->text();
            if (m_chosen) m_chosen(caption);
            if (m_window) m_window->close();
        });
    // One bar step scrolls exactly one row.
    m_bar->setSingleStep(1);
    m_bar->setPageStep(1);
    connect(m_bar, &QScrollBar::valueChanged, this, [this] { fill(); });
    // A panel show triggers a reread (see eventFilter).
    if (m_panel) m_panel->installEventFilter(this);
}

void MenuList::read() {
    // Slot 0 stays blank so that the names start at index 1, which matches the bar's minimum of 1.
    QStringList list{QString()};
    const bool read = trapped(m_params.module, m_params.readProc, [&] { list << m_names(); });
    // With keepOnFailure a failed read keeps the previous list. Without it, the blank-led list is
    // used as it stands.
    if (!read && m_params.keepOnFailure) return;
    while (list.size() - 1 < m_rows.size()) list << QString();
    m_list = list;
}

void MenuList::readAndRange(bool toTop) {
    trapped(m_params.module, m_params.openProc, [&] {
        read();
        // The blocker stops the range and value changes from each running fill; fill runs once,
        // below, even when the block failed.
        const QSignalBlocker block(m_bar);
        m_bar->setMinimum(1);
        // The maximum is the number of names minus the rows plus one. For example, 10 names and 4
        // rows give a list of 11, a maximum of 7, and at 7 the rows show entries 7 to 10.
        m_bar->setMaximum(std::max(1, int(m_list.size()) - 1 - (int(m_rows.size()) - 1)));
        if (toTop) m_bar->setValue(1);
    });
    fill();
}

void MenuList::open() { readAndRange(m_params.scrollToTopOnOpen); }

void MenuList::reread() { readAndRange(false); }

void MenuList::fill() {
    trapped(m_params.module, m_params.fillProc, [&] {
        const int first = m_bar->value();
        for (int r = 0; r < m_rows.size(); ++r) {
            const int at = first + r;
            // ListEnd::Raise refuses an index outside the list. Otherwise QVector::value gives a
            // blank row for it.
            if (m_params.end == ListEnd::Raise && (at < 0 || at >= m_list.size()))
                velmora::raise(ErrSubscriptOutOfRange,
                               QStringLiteral("Subscript out of range: %1 %2").arg(m_params.rowName).arg(at));
            m_rows[r]->setText(m_list.value(at));
        }
    });
}

bool MenuList::eventFilter(QObject* watched, QEvent* e) {
    // Every ShowToParent of the panel rereads the names, scrolling to the top when the params ask
    // for it.
    if (e->type() == QEvent::ShowToParent && watched == m_panel) open();
    return QObject::eventFilter(watched, e);
}

}  // namespace velmora
