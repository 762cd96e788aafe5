/*
 * Builds the jingle panel's widgets on the given parent at twip positions. Each slot gets a
 * read-only detail box, a progress picture with the volume picture as its child, a pad and a level
 * picture; then come the routing, set and editor buttons and the editor's strip with its labels.
 * Every widget has the panel or another widget as its Qt parent, so the parent deletes it, and
 * JinglePanel only keeps the pointers. JingleDetailBox turns a press and release into the released
 * and clicked signals.
 */
#include "jingles/JinglePanel.h"

#include <QMouseEvent>

#include "controls/ImageButton.h"
#include "core/Units.h"
#include "jingles/ScaledPicture.h"

namespace velmora {
namespace {
// Positions throughout this file are in twips, and twipsRect converts the whole rectangle to
// pixels in one step.
void place(QWidget* w, int left, int top, int width, int height) { w->setGeometry(twipsRect(left, top, width, height)); }

// setPointSizeF keeps fractional sizes such as 8.25 and 6.75 that an integer point size would
// round.
QFont arial(double points, const char* family = "Arial") {
    QFont f(QString::fromLatin1(family));
    f.setPointSizeF(points);
    return f;
}

// Only moves the button and gives it no size; its name gets a "_0" suffix and index 0, as a single
// button of its kind.
ImageButton* button(QWidget* parent, const char* name, int left, int top) {
    auto* b = new ImageButton(parent, QStringLiteral("%1_0").arg(QLatin1String(name)), 0);
    b->move(twipsToPixels(left), twipsToPixels(top));
    return b;
}

// The translucent background lets the strip's drawing show behind the label's text.
void cyanText(QLabel* l) {
    l->setFont(arial(8.25, "Arial Narrow"));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colorFromBgr(0xFFFF00));
    l->setPalette(pal);
    l->setAttribute(Qt::WA_TranslucentBackground);
}
}  // namespace

JingleDetailBox::JingleDetailBox(int index, QWidget* parent) : QLineEdit(parent), m_index(index) {
    setObjectName(QStringLiteral("txtJingleDetail_%1").arg(index));
    setReadOnly(true);
    setFrame(false);
    setCursor(Qt::ArrowCursor);  // the box takes no typing
    setFont(arial(8.25));
    setText(QStringLiteral("Empty"));
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::black);
    pal.setColor(QPalette::Text, colorFromBgr(0x00FF00));
    setPalette(pal);
    setTextMargins(0, 0, 0, 0);
}

// Records that the press began in this box, so a release after a press elsewhere is not taken as a
// click.
void JingleDetailBox::mousePressEvent(QMouseEvent* e) {
    m_pressed = true;
    QLineEdit::mousePressEvent(e);
}

void JingleDetailBox::mouseReleaseEvent(QMouseEvent* e) {
    QLineEdit::mouseReleaseEvent(e);
    // A click needs both a press here and a release inside the box; pressing and then dragging out
    // emits released but not clicked.
    const bool click = m_pressed && rect().contains(e->position().toPoint());
    m_pressed = false;
    emit released();
    if (click) emit clicked();
}

JingleStripLabel::JingleStripLabel(const QString& name, QWidget* parent) : QLabel(parent) {
    setObjectName(name);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    cyanText(this);
}

JinglePanel::JinglePanel(QWidget& panel) : m_panel(&panel) {
    for (int i = 0; i < kJingleSlotCount; ++i) {
        // Slots sit 840 twips apart: slot 0 at 2880, slot 1 at 3720. The boxes are 855 wide, so
        // neighbours overlap by 15 twips.
        const int x = 2880 + 840 * i;
        m_detail[size_t(i)] = new JingleDetailBox(i, &panel);
        place(m_detail[size_t(i)], x, 60, 855, 255);

        m_act[size_t(i)] = new ScaledPicture(QStringLiteral("picJingleAct"), i, &panel);
        place(m_act[size_t(i)], x, 315, 855, 555);
        // The scale is 127 units high, which the bar strip in JingleProcess uses; BeginJingle
        // later resets the width to the jingle's milliseconds.
        m_act[size_t(i)]->setScale(0, 0, 855, 127);

        // Because the wedge is a child of the progress box, its place (0, 205) is measured from
        // the box, not from the panel.
        m_vol[size_t(i)] = new ScaledPicture(QStringLiteral("picJingleVol"), i, m_act[size_t(i)]);
        place(m_vol[size_t(i)], 0, 205, 735, 250);
        m_vol[size_t(i)]->setFont(arial(6.75));
        // This is the same 100 by 110 scale that SetJingleVol sets again before drawing the wedge.
        m_vol[size_t(i)]->setScale(0, 0, 100, 110);

        m_pad[size_t(i)] = new ImageButton(&panel, QStringLiteral("imgJingle_%1").arg(i), i);
        m_pad[size_t(i)]->showPicture(QStringLiteral("imgJing"), 0);
        m_pad[size_t(i)]->move(twipsToPixels(x), twipsToPixels(900));

        m_vu[size_t(i)] = new ScaledPicture(QStringLiteral("picJingVU"), i, &panel);
        place(m_vu[size_t(i)], x, 1200, 855, 135);
        // The scale is 254 wide, so JinglePad's level fill, centred on 127, grows out from the
        // middle.
        m_vu[size_t(i)]->setScale(0, 0, 254, 50);
    }

    // The jingle player starts on its PA output.
    m_outputPA = button(&panel, "imgJingleOutputPA", 2430, 420);
    m_outputMon = button(&panel, "imgJingleOutputMon", 2430, 795);
    m_selSet = button(&panel, "imgJingleSelSet", 2460, 60);

    m_strip = new ScaledPicture(QStringLiteral("picJingleMan"), -1, &panel);
    place(m_strip, 60, 60, 2355, 1035);
    // The strip takes the dropped track, and its labels pass mouse events through to it.
    m_strip->setAcceptDrops(true);
    m_track = new JingleStripLabel(QStringLiteral("lblJingleTrack"), m_strip);
    place(m_track, 60, 120, 2145, 225);
    m_track->setText(trackPrompt());
    for (int i = 0; i < 2; ++i) {
        m_timeFrame[size_t(i)] = new JingleStripLabel(QStringLiteral("lblTimeFrame_%1").arg(i), m_strip);
        // The left label starts at 60 and the right at 1200; with a width of 1065 each, a 15-twip
        // gap stays between them.
        place(m_timeFrame[size_t(i)], i == 0 ? 60 : 1200, 540, 1065, 195);
        m_timeFrame[size_t(i)]->setAlignment(i == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
    }

    m_zoomIn = button(&panel, "imgJingleZoomIn", 120, 1125);
    m_zoomOut = button(&panel, "imgJingleZoomOut", 540, 1125);
    m_play = button(&panel, "imgJinglePlay", 1080, 1125);
    m_stop = button(&panel, "imgJingleStop", 1500, 1125);
    m_apply = button(&panel, "imgJingleApply", 1980, 1125);
    // Lights the PA output, the route the jingle player starts on.
    showIdlePictures(false);
}

void JinglePanel::showIdlePictures(bool onMonitor) {
    // The chosen output shows frame 2 and the other frame 0, the same frames that
    // JinglePad::routeTo sets.
    m_outputPA->showPicture(QStringLiteral("imgOutputPA"), onMonitor ? 0 : 2);
    m_outputMon->showPicture(QStringLiteral("imgOutputMon"), onMonitor ? 2 : 0);
    m_selSet->showPicture(QStringLiteral("imgFlatElips"), 0);
    m_zoomIn->showPicture(QStringLiteral("imgJingZIn"), 0);
    m_zoomOut->showPicture(QStringLiteral("imgJingZOut"), 0);
    m_play->showPicture(QStringLiteral("imgJingPlay"), 0);
    m_stop->showPicture(QStringLiteral("imgJingStop"), 0);
    m_apply->showPicture(QStringLiteral("imgJingApply"), 0);
}

}  // namespace velmora
