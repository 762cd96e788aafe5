/*
 * A console button that paints one skin picture, at its own size or stretched, and turns Qt mouse
 * events into signals with the console's button and shift masks. showPicture and setPicture drive
 * the size. A flag set on press links the release to a click.
 */
#include "controls/ImageButton.h"

#include <QMouseEvent>
#include <QPainter>

#include "controls/MouseMasks.h"
#include "skin/console/ConsoleSkin.h"

namespace velmora {

// The console keeps one definition of the masks, shared with the skinned controls.
int buttonMask(Qt::MouseButtons buttons) { return skin::buttonMask(buttons); }
int buttonMask(Qt::MouseButton button) { return skin::buttonMask(Qt::MouseButtons(button)); }

ImageButton::ImageButton(QWidget* parent, const QString& name, int index) : QWidget(parent), m_arrayIndex(index) {
    setObjectName(name);
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
}

void ImageButton::showPicture(const QString& setName, int index) {
    const QPixmap pm = ConsoleSkin::instance().picture(setName, index);
    // A set or index that is not found gives a null pixmap; the old picture, set name and index
    // then stay.
    if (pm.isNull()) return;
    m_set = setName;
    m_index = index;
    setPicture(pm);
}

void ImageButton::setPicture(const QPixmap& picture) {
    m_picture = picture;
    // A button that does not stretch takes the picture's size.
    if (!m_stretch && !picture.isNull()) resize(picture.size());
    update();
}

void ImageButton::setStretch(bool stretch) {
    m_stretch = stretch;
    // Turning stretching off snaps the button back to the picture's size.
    if (!stretch && !m_picture.isNull()) resize(m_picture.size());
    update();
}

void ImageButton::paintEvent(QPaintEvent*) {
    if (m_picture.isNull()) return;
    QPainter p(this);
    if (m_stretch) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(rect(), m_picture);
    } else {
        p.drawPixmap(0, 0, m_picture);
    }
}

void ImageButton::mousePressEvent(QMouseEvent* e) {
    m_pressedInside = true;
    // The press mask is built from the one button that changed, while moves report every button
    // held.
    emit mouseDown(buttonMask(e->button()), skin::shiftMask(e->modifiers()), e->position().toPoint());
}

void ImageButton::mouseMoveEvent(QMouseEvent* e) {
    emit mouseMove(buttonMask(e->buttons()), skin::shiftMask(e->modifiers()), e->position().toPoint());
}

void ImageButton::mouseReleaseEvent(QMouseEvent* e) {
    emit mouseUp(buttonMask(e->button()), skin::shiftMask(e->modifiers()), e->position().toPoint());
    // A click is a press and a release of the left button over the button.
    if (m_pressedInside && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
    // The flag clears only once no button is still held.
    if (!e->buttons()) m_pressedInside = false;
}

}  // namespace velmora
