#include "core/ErrorLog.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <cstdio>

#include "core/Clock.h"
#include "core/files/DataFolder.h"
#include "core/files/TextFile.h"

namespace velmora {

QString errorRecordText(const QString& module, const QString& procName, qint32 errNumber, const QString& errDesc,
                        const QString& dateTimeText) {
    const QString crlf = QStringLiteral("\r\n");
    return QString(29, QLatin1Char('~')) + crlf + QStringLiteral("DateTime: ") + dateTimeText + crlf +
           QStringLiteral("Module: ") + module + crlf + QStringLiteral("ProcedureName: ") + procName + crlf +
           QStringLiteral("ErrorNumber: ") + QString::number(errNumber) + crlf + QStringLiteral("ErrorDesc: ") +
           errDesc + crlf + crlf;
}

void LogError(const QString& module, const QString& procName, qint32 errNumber, const QString& errDesc) {
    // Worker threads log too; one record at a time keeps records whole and lets
    // only one caller convert a legacy log.
    static QMutex mutex;
    try {
        const QMutexLocker locker(&mutex);
        const QString folder = logsFolder();
        // The Logs folder is made at start-up only; without it the record is lost.
        if (!QFileInfo(folder).isDir()) return;
        QString error;
        if (!appendText(errorLogFile(), errorRecordText(module, procName, errNumber, errDesc, nowGeneralDateText()),
                        &error)) {
            // Said once a run: something other than a regular file at the log's
            // name (a pipe would stall every record) or a full disk.
            static bool told = false;
            if (!told) std::fprintf(stderr, "velmora: the error log is not written: %s\n", qPrintable(error));
            told = true;
        }
    } catch (...) {
        // The logger never fails towards its caller.
    }
}

}  // namespace velmora
