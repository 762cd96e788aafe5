#pragma once
// Reading the error log a test's code wrote (Logs/ErrLog.log under the test's
// data folder).
#include <QString>

#include "common/TestEnv.h"
#include "core/files/DataFolder.h"

namespace velmora::test {

// The error log's whole text (empty when nothing was logged).
inline QString errorLog() { return QString::fromUtf8(readBytes(velmora::errorLogFile())); }

// Number of error-log records written under one procedure name.
inline int logRecordsFor(const QString& procName) {
    return static_cast<int>(errorLog().count(QStringLiteral("ProcedureName: ") + procName + QStringLiteral("\r\n")));
}

// Whether a record was written under this module and procedure.
inline bool logged(const QString& module, const QString& proc) {
    return errorLog().contains(QStringLiteral("Module: ") + module + QStringLiteral("\r\nProcedureName: ") + proc +
                               QStringLiteral("\r\n"));
}

}  // namespace velmora::test
