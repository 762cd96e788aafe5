#pragma once
#include <QMouseEvent>
#include <QtGlobal>

namespace velmora::skin {

// The console's mouse handlers read buttons and modifier keys as bit masks:
// buttons 1 left, 2 right, 4 middle; keys 1 Shift, 2 Ctrl, 4 Alt; added together
// when several are held, 0 for none. Every skinned control and image button
// takes its masks from here.
template <typename Flags, typename Flag>
qint16 maskOf(Flags held, Flag one, Flag two, Flag four) {
    return qint16(((held & one) ? 1 : 0) | ((held & two) ? 2 : 0) | ((held & four) ? 4 : 0));
}

inline qint16 buttonMask(Qt::MouseButtons b) { return maskOf(b, Qt::LeftButton, Qt::RightButton, Qt::MiddleButton); }

inline qint16 shiftMask(Qt::KeyboardModifiers k) {
    return maskOf(k, Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier);
}

// The mask of a press or release is the one button that changed; that of a move
// is every button held.
inline qint16 eventButtonMask(const QMouseEvent* e) {
    return e->type() == QEvent::MouseMove ? buttonMask(e->buttons()) : buttonMask(e->button());
}

}  // namespace velmora::skin
