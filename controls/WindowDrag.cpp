/*
 * Tracks one press-to-release drag. press resets the state and records the pointer and window
 * positions. move anchors itself if no press was seen and tries the system move only once per
 * drag. release clears everything.
 */
#include "controls/WindowDrag.h"

#include <QWindow>

#include "core/Trap.h"

namespace velmora {

void WindowDrag::press(const QPoint& globalPos) {
    m_anchored = false;
    m_triedSystemMove = false;
    m_systemMove = false;
    if (!m_window) return;
    m_anchor = globalPos;
    m_windowStart = m_window->pos();
    m_anchored = true;
}

void WindowDrag::release() {
    m_anchored = false;
    m_triedSystemMove = false;
    m_systemMove = false;
}

void WindowDrag::move(int buttons, const QPoint& globalPos) {
    trapped(QStringLiteral("modGeneral"), QStringLiteral("MoveWindow"), [&] {
        if (buttons != 1) return;
        if (!m_window) raise(ErrObjectNotSet, QStringLiteral("Object variable not set"));
        if (!m_anchored) press(globalPos);
        if (!m_triedSystemMove) {
            m_triedSystemMove = true;
            QWindow* handle = m_window->windowHandle();
            m_systemMove = handle && handle->startSystemMove();
        }
        if (m_systemMove) return;
        // Follows the pointer's travel: pressed at (100,100) with the window at (50,40), a pointer
        // at (130,90) places the window at (80,30).
        m_window->move(m_windowStart + (globalPos - m_anchor));
    });
}

}  // namespace velmora
