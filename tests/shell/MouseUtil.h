#pragma once
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

namespace velmora::test {

// Delivers one mouse event straight to a widget, with the pointer's screen
// position worked out from the widget's place, so handlers see exact buttons.
inline void sendMouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent ev(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &ev);
}
inline void hover(QWidget* w, QPoint local = QPoint(2, 2)) {
    sendMouse(w, QEvent::MouseMove, local, Qt::NoButton, Qt::NoButton);
}
inline void click(QWidget* w, Qt::MouseButton button = Qt::LeftButton, QPoint local = QPoint(2, 2)) {
    sendMouse(w, QEvent::MouseButtonPress, local, button, button);
    sendMouse(w, QEvent::MouseButtonRelease, local, button, Qt::NoButton);
}

}  // namespace velmora::test
