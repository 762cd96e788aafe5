#pragma once
#include <QPoint>
#include <QPointer>
#include <QWidget>

namespace velmora {

// Drags a borderless window by one of its handles (a title strip). With the left
// button alone held, the first move of a press asks the window manager to move
// the window (QWindow::startSystemMove); where the platform refuses (offscreen,
// Wayland without support), the window follows the pointer's travel since the
// press. Any other button state moves nothing.
class WindowDrag {
public:
    explicit WindowDrag(QWidget* window) : m_window(window) {}

    void press(const QPoint& globalPos);
    // MoveWindow: called for every pointer move over a handle, with the button
    // mask (1 left, 2 right, 4 middle) and the pointer's screen position.
    void move(int buttons, const QPoint& globalPos);
    void release();

    // True once the window manager took over the current drag.
    bool systemMoveActive() const { return m_systemMove; }

private:
    QPointer<QWidget> m_window;
    bool m_anchored = false;
    bool m_triedSystemMove = false;
    bool m_systemMove = false;
    QPoint m_anchor;
    QPoint m_windowStart;
};

}  // namespace velmora
