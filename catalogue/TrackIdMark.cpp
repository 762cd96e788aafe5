/*
 * Keeps a mark file beside the catalogue (its path plus ".lastid") holding the highest track id
 * given so far as "TRKID" and a number, so that new ids can count on from it. Reading yields 0 for
 * a missing, unreadable or malformed mark, logging the case under the caller's module and
 * procedure, and the caller then counts on from the catalogue's own highest number. Raising writes
 * only when the new number is above the stored one. The lines scan finds the highest number in the
 * track-id field of catalogue lines.
 */
#include "catalogue/TrackIdMark.h"

#include <limits>

#include "catalogue/CatalogueScan.h"
#include "core/Trap.h"
#include "core/files/LineFormat.h"
#include "core/files/QuotedInput.h"
#include "core/files/RegularFile.h"
#include "core/files/TextFile.h"

namespace velmora {

QString trackIdMarkFile(const QString& catalogueFile) { return catalogueFile + QStringLiteral(".lastid"); }

namespace {

// The number a mark's text holds: "TRKID" and a number from 0 up to the
// highest track number; false for anything else.
bool markNumberOf(const QByteArray& bytes, qint64* number) {
    const QString id = QString::fromUtf8(bytes).trimmed();
    // Negative numbers are refused here even when they pass the range check.
    return id.startsWith(kTrackIdPrefix) && trackNumberInRange(id, number) && *number >= 0;
}

}  // namespace

qint64 readTrackIdMark(const QString& catalogueFile, const QString& module, const QString& proc, bool expected) {
    const QString path = trackIdMarkFile(catalogueFile);
    if (pathKind(path) == PathKind::Missing) {
        // A missing mark is logged only when the caller expected one; either way the result is 0.
        if (expected)
            LogError(module, proc, ErrFileNotFound,
                     QStringLiteral("%1 is missing: the highest track id given is unknown, and new ids count on from "
                                    "the catalogue's highest")
                         .arg(path));
        return 0;
    }
    QByteArray bytes;
    QString error;
    if (!readRegularFile(path, &bytes, &error)) {
        LogError(module, proc, ErrPathFileAccess, QStringLiteral("The highest track id given is unknown: %1").arg(error));
        return 0;
    }
    qint64 number = 0;
    if (!markNumberOf(bytes, &number)) {
        LogError(module, proc, ErrTypeMismatch,
                 QStringLiteral("%1 does not hold a track id from TRKID0 to TRKID%2: %3")
                     .arg(path)
                     .arg(std::numeric_limits<qint32>::max())
                     .arg(quotedInput(QString::fromUtf8(bytes).trimmed().left(40))));
        return 0;
    }
    return number;
}

bool raiseTrackIdMark(const QString& catalogueFile, qint64 highest, QString* error) {
    // Zero or a negative number writes nothing and still counts as success.
    if (highest <= 0) return true;
    const QString path = trackIdMarkFile(catalogueFile);
    // An unreadable mark is replaced: the caller's number already counts it as 0.
    QByteArray bytes;
    qint64 stored = 0;
    // A mark that is missing, not a regular file, unreadable or malformed counts as 0, so any
    // positive number overwrites it. Example: a stored TRKID120 with highest 118 returns true
    // unwritten; highest 125 writes "TRKID125" with CR LF.
    if (pathKind(path) == PathKind::Regular && readRegularFile(path, &bytes) && !markNumberOf(bytes, &stored))
        stored = 0;
    if (stored >= highest) return true;
    // Written beside the mark and renamed over it: the mark is never empty or cut short.
    return writeFileAtomic(path, QStringLiteral("TRKID%1\r\n").arg(highest).toUtf8(), error);
}

qint64 highestNumberAmong(const QList<QByteArray>& lines) {
    qint64 highest = 0;
    for (const QByteArray& line : lines) {
        std::string_view id;
        // Lines without a track-id field, or whose id is not a number in range, are skipped; an
        // empty list gives 0.
        if (!catscan::fieldOf(std::string_view(line.constData(), size_t(line.size())), FieldTrackID, &id)) continue;
        qint64 number = 0;
        if (trackNumberInRange(catscan::toQString(id), &number)) highest = std::max(highest, number);
    }
    return highest;
}

}  // namespace velmora
