#pragma once
// Mouse input for widget tests: each event goes straight to the widget with the
// exact buttons and keys named, so a handler sees what the test means and no
// window-system state (pointer position, grabs, double-click timing) interferes.
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace velmora::test {

// A widget given by pointer or by reference.
struct MouseTarget {
    MouseTarget(QWidget* w) : widget(w) {}
    MouseTarget(QWidget& w) : widget(&w) {}
    QWidget* widget;
};

// A point inside any control, away from a frame's first pixels.
inline constexpr QPointF kInside{3, 3};

// One event at `at` (widget coordinates); `button` is the button that changed
// (NoButton for a move) and `held` the buttons down after the event. The
// pointer's screen position is the widget's place plus `at` unless given.
inline void sendMouse(MouseTarget t, QEvent::Type type, QPointF at, QPointF global, Qt::MouseButton button,
                      Qt::MouseButtons held, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QMouseEvent ev(type, at, global, button, held, keys);
    QApplication::sendEvent(t.widget, &ev);
}
inline void sendMouse(MouseTarget t, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held,
                      Qt::KeyboardModifiers keys = Qt::NoModifier) {
    sendMouse(t, type, at, t.widget->mapToGlobal(at), button, held, keys);
}

inline void press(MouseTarget t, QPointF at, Qt::MouseButton b = Qt::LeftButton, Qt::MouseButtons alsoHeld = {}) {
    sendMouse(t, QEvent::MouseButtonPress, at, b, alsoHeld | b);
}
inline void press(MouseTarget t, Qt::MouseButton b = Qt::LeftButton) { press(t, kInside, b); }
inline void release(MouseTarget t, QPointF at, Qt::MouseButton b = Qt::LeftButton, Qt::MouseButtons stillHeld = {}) {
    sendMouse(t, QEvent::MouseButtonRelease, at, b, stillHeld);
}
inline void release(MouseTarget t, Qt::MouseButton b = Qt::LeftButton) { release(t, kInside, b); }
// A move with buttons held (a drag).
inline void moveTo(MouseTarget t, QPointF at, Qt::MouseButtons held = Qt::LeftButton) {
    sendMouse(t, QEvent::MouseMove, at, Qt::NoButton, held);
}
// A move with no button held.
inline void hover(MouseTarget t, QPointF at = kInside) { moveTo(t, at, Qt::NoButton); }
inline void click(MouseTarget t, Qt::MouseButton b = Qt::LeftButton, QPointF at = kInside) {
    press(t, at, b);
    release(t, at, b);
}
// The events a double click delivers: press, release, double click, release.
inline void doubleClick(MouseTarget t, QPointF at = kInside) {
    click(t, Qt::LeftButton, at);
    sendMouse(t, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    release(t, at);
}

}  // namespace velmora::test
