#include "core/ErrorLog.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>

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
        appendText(errorLogFile(), errorRecordText(module, procName, errNumber, errDesc, nowGeneralDateText()));
    } catch (...) {
        // The logger never fails towards its caller.
    }
}

}  // namespace velmora
