#pragma once
#include <QApplication>
#include <QImage>
#include <QString>
#include <QWidget>

#include "common/Mouse.h"
#include "common/TestEnv.h"
#include "core/files/DataFolder.h"

namespace velmora::test {

inline QImage shot(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }
inline QRgb rgbAt(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }
inline QRgb rgb(int r, int g, int b) { return QColor(r, g, b).rgb() & 0xFFFFFF; }

// The error log's whole text (empty when nothing was logged).
inline QString errorLogText() { return QString::fromUtf8(readBytes(velmora::errorLogFile())); }

}  // namespace velmora::test
