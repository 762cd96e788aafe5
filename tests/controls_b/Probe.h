#pragma once
// Small helpers for the control tests: screenshots, colour comparison, mouse
// events with explicit button masks, and the error log's text.
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include "common/TestEnv.h"
#include "core/files/DataFolder.h"

namespace velmora::test {

inline QImage shot(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

inline bool sameColour(const QColor& a, const QColor& b, int tolerance = 8) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

inline QString rgbText(const QColor& c) { return QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue()); }

// Sends one mouse event straight to the widget. `button` is the button that
// changed (NoButton for a move) and `held` the buttons down after the event.
inline void sendMouse(QWidget& w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent ev(type, at, w.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&w, &ev);
}
inline void press(QWidget& w, QPointF at, Qt::MouseButton b = Qt::LeftButton, Qt::MouseButtons alsoHeld = {}) {
    sendMouse(w, QEvent::MouseButtonPress, at, b, alsoHeld | b);
}
inline void moveTo(QWidget& w, QPointF at, Qt::MouseButtons held = Qt::LeftButton) {
    sendMouse(w, QEvent::MouseMove, at, Qt::NoButton, held);
}
inline void release(QWidget& w, QPointF at, Qt::MouseButton b = Qt::LeftButton, Qt::MouseButtons stillHeld = {}) {
    sendMouse(w, QEvent::MouseButtonRelease, at, b, stillHeld);
}

inline QString errorLog() { return QString::fromUtf8(readBytes(errorLogFile())); }
inline bool logged(const QString& module, const QString& proc) {
    const QString log = errorLog();
    return log.contains(QStringLiteral("Module: ") + module + QStringLiteral("\r\nProcedureName: ") + proc + QStringLiteral("\r\n"));
}

}  // namespace velmora::test
