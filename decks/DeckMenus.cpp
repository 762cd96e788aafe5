/*
 * Builds the decks' pop-up menus on a given PopUpMenuWindow and returns structs of raw pointers to
 * the created widgets, which the deck handlers use to show and change them. Sizes and positions
 * are in twips, converted to pixels through the units helpers. Every widget is parented to one of
 * the window's panels.
 */
#include "decks/DeckMenus.h"

#include <QPainter>

#include "controls/VEQFader.h"
#include "core/Units.h"
#include "shell/PopUpMenuWindow.h"
#include "controls/ImageButton.h"
#include "controls/LabelButton.h"
#include "controls/PaintedPanel.h"
#include "skin/console/TwipCanvas.h"

namespace velmora {
namespace {

// The point size shared by every menu item label.
constexpr double kItemPoints = 8.25;

// Draws a green check stroke on a 12x11 transparent pixmap; a fresh picture is made for each tick.
QPixmap tickPicture() {
    QPixmap pm(12, 11);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 230, 120), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(1.5, 6), QPointF(4.5, 9), QPointF(10.5, 1.5)}));
    return pm;
}

}  // namespace

EQOptionsMenu buildEQOptionsMenu(PopUpMenuWindow& window) {
    const MenuPanel panel = MenuPanel::EQMenu;
    const QString captions[] = {QStringLiteral("Track Specific EQ "), QStringLiteral("Auto Save EQ for Track"),
                                QStringLiteral("Auto Load EQ for Track")};
    // Item tops are in twips; each tick sits 60 twips from the left edge and 15 below its item's
    // top.
    const int tops[] = {120, 405, 705};
    EQOptionsMenu menu;
    menu.window = &window;
    for (int i = 0; i < 3; ++i) {
        menu.items[size_t(i)] = window.addItem(panel, QStringLiteral("lblEQItem"), i, captions[i], 300, tops[i], kItemPoints);
        auto* tick = new ImageButton(window.panel(panel), QStringLiteral("imgTickEQItem"), i);
        tick->setPicture(tickPicture());
        tick->move(twipsToPixels(60), twipsToPixels(tops[i] + 15));
        menu.ticks[size_t(i)] = tick;
    }
    return menu;
}

JogStepMenu buildJogStepMenu(PopUpMenuWindow& window) {
    const MenuPanel panel = MenuPanel::JogInt;
    JogStepMenu menu;
    menu.window = &window;
    // A VEQFader serves as the step slider, parented to the JogInt panel.
    menu.slider = new VEQFader(window.panel(panel));
    menu.slider->setObjectName(QStringLiteral("VEQFaderJog"));
    menu.slider->setGeometry(twipsRect(90, 60, 135, 1185));
    // The value under the slider: regular weight in the default colour, no hover.
    menu.value = window.addLabel(panel, QStringLiteral("lblJogMS"), 0, QStringLiteral("1000"), ItemHover::Own);
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(6.75);
    menu.value->setFont(f);
    menu.value->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    menu.value->setGeometry(twipsRect(0, 1328, 375, 195));
    return menu;
}

CueMenuItems buildCueMenu(PopUpMenuWindow& window) {
    CueMenuItems menu;
    const MenuPanel cuePanel = MenuPanel::Cues;
    // Created in the window's order: the rows before the menu's two items.
    for (int i = 0; i < 4; ++i)
        menu.rows[size_t(i)] = window.addItem(cuePanel, QStringLiteral("lblCueParam"), i, QStringLiteral("Empty"), 60,
                                              180 * i, kItemPoints, 930, 210, ItemHover::Own);
    // The scroll bar stands to the right of the rows on the same panel.
    menu.bar = window.addScrollBar(cuePanel, QStringLiteral("scrCuesIndex"), 1200, 0, 135, 800);
    const MenuPanel menuPanel = MenuPanel::CueMenu;
    // The two mode items are coloured by the menu itself, which shows the mode in force.
    menu.points[0] = window.addItem(menuPanel, QStringLiteral("lblCuePoints"), 0, QStringLiteral("Save Cue Point >"), 60,
                                    120, kItemPoints, 0, 0, ItemHover::Own);
    menu.points[1] = window.addItem(menuPanel, QStringLiteral("lblCuePoints"), 1, QStringLiteral("Retrieve Cue Point >"),
                                    60, 420, kItemPoints, 0, 0, ItemHover::Own);
    return menu;
}

}  // namespace velmora
