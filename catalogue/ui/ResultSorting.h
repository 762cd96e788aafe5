#pragma once
#include <QString>
#include <QStringList>

#include "core/files/LineFormat.h"

namespace velmora {

// The sort key of one result: the text of field `field` as stored, or for a
// numeric column "0000000000" and the text cut to its last ten characters (so
// numbers of up to ten digits compare as text in numeric order). A record too
// short to hold the field fails with a logged-style Failure.
QString resultSortKey(const QString& record, TrackField field, bool numeric);

// `records` ordered by their keys, case-insensitively in the user's locale; equal
// keys are ordered by the whole record (so by track id as text). Key and record
// are compared one after the other, never as one joined text, so a key that is a
// prefix of another sorts first. Descending is the exact reverse of ascending.
// Fails, leaving nothing changed, on a record too short for the field.
QStringList sortedResults(const QStringList& records, TrackField field, bool numeric, bool ascending);

}  // namespace velmora
