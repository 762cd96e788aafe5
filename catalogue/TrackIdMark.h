#pragma once
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace velmora {

// The highest track number ever given, kept beside the catalogue in
// "MP3Tracks.clg.lastid" as one line ("TRKID57"). New ids count on from the
// higher of this mark and the highest id in the file, so a track deleted from
// the top of the catalogue never lends its id to a new one: a deck, a playlist
// or a result row that still names the old id would reach the new track. The
// catalogue's own line format stays as it is.
QString trackIdMarkFile(const QString& catalogueFile);

// The number the mark holds: 0 when there is no mark yet. A mark that cannot be
// read, or does not hold an id from TRKID0 to the highest 32-bit number, is
// logged under `module` and `proc` and counts as 0; so is a missing mark when
// `expected` (the catalogue holds ids, so they were given), while a fresh
// catalogue without one is normal and not logged.
qint64 readTrackIdMark(const QString& catalogueFile, const QString& module, const QString& proc, bool expected);

// Raises the mark to `highest` (a lower number leaves it as it is), atomically.
// Call it holding the catalogue lock. False with `error` set when it cannot be
// written.
bool raiseTrackIdMark(const QString& catalogueFile, qint64 highest, QString* error);

// The highest track number among the given catalogue lines (0 when none reads
// as one); lines whose id is not a 32-bit number are passed over.
qint64 highestNumberAmong(const QList<QByteArray>& lines);

}  // namespace velmora
