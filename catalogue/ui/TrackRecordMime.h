#pragma once
#include <QString>

class QMimeData;

namespace velmora {

// A result row dragged out of the result grid carries its catalogue line under
// this private type, so that only this program's drop targets (the jingle
// editor's) take it; no plain-text form is offered to other programs.
inline const QString kTrackRecordMimeType = QStringLiteral("application/x-velmora-trackrecord");

// New drag data holding `record` (UTF-8) under the private type. The caller owns it.
QMimeData* makeTrackRecordMime(const QString& record);

// The record a drop carries; false when the data is not ours or holds no record.
bool trackRecordFromMime(const QMimeData* data, QString* record);

}  // namespace velmora
