#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "common/CatalogueLine.h"
#include "common/ErrorLog.h"
#include "common/TestEnv.h"
#include "core/files/DataFolder.h"
#include "core/files/LineFormat.h"

namespace velmora::test {

// The separator as UTF-8 bytes and as Windows-1252 bytes.
inline const QByteArray kSepUtf8("\xC2\xA6\xC2\xB2\xC2\xA6");
inline const QByteArray kSep1252("\xA6\xB2\xA6");

// A full catalogue line (UTF-8, no line end) with the given id number, title,
// artist and category.
inline QByteArray catLine(int id, const QString& song, const QString& artist, const QString& category) {
    return TrackRecord().id(trackId(id)).song(song).artist(artist).category(category).rating(QStringLiteral("0"))
        .dateAdded(QStringLiteral("1/2/2024 10:11:12")).filePath(QStringLiteral("/music/%1.mp3").arg(id)).line()
        .toUtf8();
}

inline QByteArray crlfJoined(const QList<QByteArray>& lines) {
    QByteArray out;
    for (const QByteArray& l : lines) out += l + "\r\n";
    return out;
}

}  // namespace velmora::test
