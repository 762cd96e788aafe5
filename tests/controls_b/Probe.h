/*
 * Colours are compared channel by channel within a tolerance, and logged looks for a module and
 * procedure pair laid out as the error log writes its records.
 */
#pragma once
// Small helpers for the control tests: screenshots, colour comparison and the
// error log's text.
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QWidget>

#include "common/Mouse.h"
#include "common/TestEnv.h"
#include "core/files/DataFolder.h"

namespace velmora::test {

inline QImage shot(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// A tolerance of 0 demands an exact match; alpha is never compared.
inline bool sameColour(const QColor& a, const QColor& b, int tolerance = 8) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

inline QString rgbText(const QColor& c) { return QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue()); }

inline QString errorLog() { return QString::fromUtf8(readBytes(errorLogFile())); }
inline bool logged(const QString& module, const QString& proc) {
    const QString log = errorLog();
    // The module and procedure must sit on adjacent CRLF-ended lines, so a procedure name that is
    // only a prefix of the logged one does not match.
    return log.contains(QStringLiteral("Module: ") + module + QStringLiteral("\r\nProcedureName: ") + proc + QStringLiteral("\r\n"));
}

}  // namespace velmora::test
