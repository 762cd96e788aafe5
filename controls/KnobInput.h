#pragma once
#include <QtGlobal>

// The controls' button and shift masks (buttonMask, shiftMask, eventButtonMask).
#include "controls/MouseMasks.h"

namespace velmora::skin {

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
