/*
 * Turns fixture tracks into catalogue lines and writes them as the catalogue file: trackLine
 * builds one whole line per Track through TrackRecord, writeCatalogue joins lines with CR LF, and
 * writeTracks does both and returns the lines, so a test can compare what it reads with them.
 */
#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include "common/CatalogueLine.h"
#include "common/TestEnv.h"
#include "core/files/DataFolder.h"

namespace velmora::test {

// One fixture track: the fields the search and the sort look at.
struct Track {
    int id;
    QString song;
    QString artist = QStringLiteral("Artist");
    QString category = QStringLiteral("House");
    QString rating = QStringLiteral("5");
    QString bpm = QStringLiteral("120");
};

inline QString trackLine(const Track& t) {
    // Every track gets the same added date and a path from its id: id 7 gives /music/7.mp3.
    return TrackRecord().id(trackId(t.id)).song(t.song).artist(t.artist).category(t.category).rating(t.rating)
        .dateAdded(QStringLiteral("1/2/2024 10:11:12")).filePath(QStringLiteral("/music/%1.mp3").arg(t.id)).bpm(t.bpm)
        .line();
}

inline void writeCatalogue(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& l : lines) bytes += l.toUtf8() + "\r\n";
    writeBytes(catalogueFile(), bytes);
}

inline QStringList writeTracks(const QList<Track>& tracks) {
    QStringList lines;
    for (const Track& t : tracks) lines << trackLine(t);
    writeCatalogue(lines);
    return lines;
}

}  // namespace velmora::test
