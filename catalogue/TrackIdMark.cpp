#include "catalogue/TrackIdMark.h"

#include <QFileInfo>

#include "catalogue/CatalogueScan.h"
#include "core/Trap.h"
#include "core/files/LineFormat.h"
#include "core/files/QuotedInput.h"
#include "core/files/RegularFile.h"
#include "core/files/TextFile.h"

namespace velmora {

QString trackIdMarkFile(const QString& catalogueFile) { return catalogueFile + QStringLiteral(".lastid"); }

qint64 readTrackIdMark(const QString& catalogueFile, const QString& module, const QString& proc) {
    const QString path = trackIdMarkFile(catalogueFile);
    if (!QFileInfo::exists(path)) return 0;
    QByteArray bytes;
    QString error;
    if (!readRegularFile(path, &bytes, &error)) {
        LogError(module, proc, ErrPathFileAccess, QStringLiteral("The highest track id given is unknown: %1").arg(error));
        return 0;
    }
    const QString id = QString::fromUtf8(bytes).trimmed();
    qint64 number = 0;
    if (!id.startsWith(QLatin1String("TRKID")) || !trackNumberOf(id, &number) || number < 0) {
        LogError(module, proc, ErrTypeMismatch,
                 QStringLiteral("%1 does not hold a track id: %2").arg(path, quotedInput(id.left(40))));
        return 0;
    }
    return number;
}

bool raiseTrackIdMark(const QString& catalogueFile, qint64 highest, QString* error) {
    if (highest <= 0) return true;
    const QString path = trackIdMarkFile(catalogueFile);
    // An unreadable mark is replaced: the caller's number already counts it as 0.
    QByteArray bytes;
    qint64 stored = 0;
    if (QFileInfo::exists(path) && readRegularFile(path, &bytes)) {
        const QString id = QString::fromUtf8(bytes).trimmed();
        if (!id.startsWith(QLatin1String("TRKID")) || !trackNumberOf(id, &stored)) stored = 0;
    }
    if (stored >= highest) return true;
    return writeFileAtomic(path, QStringLiteral("TRKID%1\r\n").arg(highest).toUtf8(), error);
}

qint64 highestNumberAmong(const QList<QByteArray>& lines) {
    qint64 highest = 0;
    for (const QByteArray& line : lines) {
        std::string_view id;
        if (!catscan::fieldOf(std::string_view(line.constData(), size_t(line.size())), FieldTrackID, &id)) continue;
        qint64 number = 0;
        if (trackNumberOf(catscan::toQString(id), &number)) highest = std::max(highest, number);
    }
    return highest;
}

}  // namespace velmora
