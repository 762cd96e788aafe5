#pragma once
#include <QMouseEvent>
#include <QtGlobal>

namespace velmora::skin {

// The console's controls report mouse buttons and modifier keys as bit masks:
// buttons 1 left, 2 right, 4 middle; keys 1 Shift, 2 Ctrl, 4 Alt.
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

// Which knob of a fader holds the mouse. A press on a knob gives that knob every
// later move and release until no button is held, as a picture box that captures
// the mouse; a press beside the knobs gives them nothing until then. Knobs are
// numbered from 0; -1 is no knob.
class KnobCapture {
public:
    // A press on hitKnob (-1 beside the knobs): the knob that takes it, or -1.
    int press(int hitKnob) {
        if (m_beside) return -1;
        if (m_knob < 0) {
            if (hitKnob < 0) m_beside = true;
            m_knob = hitKnob;
        }
        return m_knob;
    }
    // A move over hoverKnob: the knob that takes it, or -1.
    int move(int hoverKnob) const { return m_beside ? -1 : (m_knob >= 0 ? m_knob : hoverKnob); }
    // A release: the knob that takes it, or -1; the mouse is free once no button is held.
    int release(Qt::MouseButtons stillHeld) {
        const int knob = m_beside ? -1 : m_knob;
        if (stillHeld == Qt::NoButton) {
            m_knob = -1;
            m_beside = false;
        }
        return knob;
    }

private:
    int m_knob = -1;
    bool m_beside = false;
};

}  // namespace velmora::skin
