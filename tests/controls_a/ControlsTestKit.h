#pragma once
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QString>
#include <QWidget>

#include "common/TestEnv.h"
#include "core/files/DataFolder.h"

namespace velmora::test {

// Mouse input delivered straight to a control, with the exact buttons held.
inline void sendMouse(QWidget& w, QEvent::Type type, const QPointF& pos, Qt::MouseButton button,
                      Qt::MouseButtons held) {
    QMouseEvent e(type, pos, w.mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}
inline void pressAt(QWidget& w, const QPointF& pos, Qt::MouseButton b = Qt::LeftButton) {
    sendMouse(w, QEvent::MouseButtonPress, pos, b, b);
}
inline void moveTo(QWidget& w, const QPointF& pos, Qt::MouseButtons held = Qt::LeftButton) {
    sendMouse(w, QEvent::MouseMove, pos, Qt::NoButton, held);
}
inline void releaseAt(QWidget& w, const QPointF& pos, Qt::MouseButton b = Qt::LeftButton) {
    sendMouse(w, QEvent::MouseButtonRelease, pos, b, Qt::NoButton);
}

inline QImage shot(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }
inline QRgb rgbAt(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }
inline QRgb rgb(int r, int g, int b) { return QColor(r, g, b).rgb() & 0xFFFFFF; }

// The error log's whole text (empty when nothing was logged).
inline QString errorLogText() { return QString::fromUtf8(readBytes(velmora::errorLogFile())); }

}  // namespace velmora::test
