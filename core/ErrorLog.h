#pragma once
#include <QString>

namespace velmora {

// Appends one record to Logs/ErrLog.log under the data folder: the tilde line,
// DateTime, Module, ProcedureName, ErrorNumber, ErrorDesc and an empty line, each
// ended by CR LF. Never fails towards its caller; a record that cannot be written
// is lost. The file is created by the first record; the Logs folder is not.
void LogError(const QString& module, const QString& procName, qint32 errNumber, const QString& errDesc);

// The exact record text (without writing it), for tests and for LogError itself.
QString errorRecordText(const QString& module, const QString& procName, qint32 errNumber, const QString& errDesc,
                        const QString& dateTimeText);

}  // namespace velmora
