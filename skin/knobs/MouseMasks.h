#pragma once
#include <QMouseEvent>
#include <QtGlobal>

namespace velmora::skin {

// The console's mouse handlers read buttons and modifier keys as bit masks:
// buttons 1 left, 2 right, 4 middle; keys 1 Shift, 2 Ctrl, 4 Alt; added together
// when several are held, 0 for none. Every skinned control and image button
// takes its masks from here.
inline qint16 buttonMask(Qt::MouseButtons b) {
    qint16 m = 0;
    if (b & Qt::LeftButton) m |= 1;
    if (b & Qt::RightButton) m |= 2;
    if (b & Qt::MiddleButton) m |= 4;
    return m;
}

inline qint16 shiftMask(Qt::KeyboardModifiers k) {
    qint16 m = 0;
    if (k & Qt::ShiftModifier) m |= 1;
    if (k & Qt::ControlModifier) m |= 2;
    if (k & Qt::AltModifier) m |= 4;
    return m;
}

// The mask of a press or release is the one button that changed; that of a move
// is every button held.
inline qint16 eventButtonMask(const QMouseEvent* e) {
    return e->type() == QEvent::MouseMove ? buttonMask(e->buttons()) : buttonMask(e->button());
}

}  // namespace velmora::skin
