/*
 * Makes a label act as a button in a named control array. It keeps its text colour as a BGR value
 * and shows the converted colour in its palette. It forwards mouse events as button masks, and
 * emits clicked when a left release lands inside the label after a press.
 */
#include "controls/LabelButton.h"

#include <QMouseEvent>

#include "controls/ImageButton.h"
#include "core/Units.h"

namespace velmora {

LabelButton::LabelButton(const QString& arrayName, int index, const QString& caption, QWidget* parent)
    : QLabel(caption, parent), m_arrayName(arrayName), m_index(index) {
    // Element 3 of array "lblX" is named "lblX_3"; a negative index keeps the bare array name.
    setObjectName(index >= 0 ? QStringLiteral("%1_%2").arg(arrayName).arg(index) : arrayName);
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setTag(QString());
    setForeColor(0);
}

void LabelButton::setForeColor(qint32 bgr) {
    m_foreColor = bgr;
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, colorFromBgr(bgr));
    setPalette(pal);
}

void LabelButton::setItalic(bool on) {
    QFont f = font();
    f.setItalic(on);
    setFont(f);
}

void LabelButton::mouseMoveEvent(QMouseEvent* e) { emit mouseMoved(buttonMask(e->buttons())); }

void LabelButton::mousePressEvent(QMouseEvent* e) {
    m_pressed = true;
    emit mousePressed(buttonMask(e->button()));
}

void LabelButton::mouseReleaseEvent(QMouseEvent* e) {
    emit mouseReleased(buttonMask(e->button()));
    if (m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
    // The press mark is cleared only once every button is up.
    if (!e->buttons()) m_pressed = false;
}

}  // namespace velmora
