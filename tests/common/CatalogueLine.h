#pragma once
// Catalogue lines for tests, built in one place so that every suite writes the
// same line format: the line starts with the separator (field 0 is empty), then
// the track id and the fields in the catalogue's order.
#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include "core/files/LineFormat.h"

namespace velmora::test {

// Ten zero EQ bands, or ten unset cue points.
inline const QString kTenZeros = QStringLiteral("0~0~0~0~0~0~0~0~0~0");

inline QString trackId(qint64 number) { return kTrackIdPrefix + QString::number(number); }

// A line that reads in neither UTF-8 nor Windows-1252 (no end): invalid UTF-8
// with a NUL inside.
inline QByteArray unreadableLine() {
    static const char bytes[] = "\xff\xfe garbage \x00 text \xc3";
    return QByteArray(bytes, qsizetype(sizeof bytes - 1));
}

// A line whose fields after field 0 are `id` and then `rest` as given: a short or
// odd line when the test needs one.
inline QString catalogueLine(const QString& id, const QStringList& rest = {}) {
    return joinRecord(QStringList{QString(), id} + rest);
}

// A whole track's line; each field has a plain default and a test sets the ones
// it looks at: TrackRecord().id(trackId(3)).song("Night").line().
class TrackRecord {
public:
    TrackRecord& id(const QString& v) { return set(FieldTrackID, v); }
    TrackRecord& song(const QString& v) { return set(FieldSongName, v); }
    TrackRecord& artist(const QString& v) { return set(FieldArtistName, v); }
    TrackRecord& category(const QString& v) { return set(FieldCategory, v); }
    TrackRecord& year(const QString& v) { return set(FieldYear, v); }
    TrackRecord& rating(const QString& v) { return set(FieldRating, v); }
    TrackRecord& dateAdded(const QString& v) { return set(FieldDateAdded, v); }
    TrackRecord& filePath(const QString& v) { return set(FieldFilePath, v); }
    TrackRecord& volume(const QString& v) { return set(FieldVolume, v); }
    TrackRecord& bpm(const QString& v) { return set(FieldBPM, v); }
    TrackRecord& eq(const QString& v) { return set(FieldEQSettings, v); }
    TrackRecord& cues(const QString& v) { return set(FieldCuePoints, v); }

    QString line() const { return joinRecord(m_fields); }

private:
    TrackRecord& set(TrackField field, const QString& v) {
        m_fields[field] = v;
        return *this;
    }

    QStringList m_fields{QString(),
                         trackId(1),
                         QStringLiteral("Song"),
                         QStringLiteral("Artist"),
                         QStringLiteral("Test"),
                         QString(),
                         QStringLiteral("3"),
                         QStringLiteral("01/01/2026"),
                         QString(),
                         QStringLiteral("75"),
                         QStringLiteral("0"),
                         kTenZeros,
                         kTenZeros};
};

// Track `id` as the catalogue tools' tests write it: "Song <id>", category
// "Pop", unrated, added on 1/2/2024 10:11:12, its file at `path`.
inline TrackRecord cataloguedTrack(int id, const QString& path) {
    return TrackRecord()
        .id(trackId(id))
        .song(QStringLiteral("Song %1").arg(id))
        .category(QStringLiteral("Pop"))
        .rating(QStringLiteral("0"))
        .dateAdded(QStringLiteral("1/2/2024 10:11:12"))
        .filePath(path);
}

// What keeps catalogue bytes from being whole lines with unique ids: a last
// line without its CR LF, a line that does not split into the thirteen fields,
// an id that stands twice. Empty when every line is whole.
inline QStringList catalogueShapeProblems(const QByteArray& bytes) {
    QStringList problems;
    if (!bytes.isEmpty() && !bytes.endsWith("\r\n")) problems << QStringLiteral("the last line has no CR LF");
    QSet<QString> ids;
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (!line.endsWith('\r')) problems << QStringLiteral("line %1 ends without CR").arg(i + 1);
        line.chop(1);
        const QStringList fields = splitRecord(QString::fromUtf8(line));
        if (fields.size() != TrackFieldCount || !fields[0].isEmpty()) {
            problems << QStringLiteral("line %1 has %2 fields").arg(i + 1).arg(fields.size());
            continue;
        }
        if (ids.contains(fields[FieldTrackID])) problems << QStringLiteral("id %1 twice").arg(fields[FieldTrackID]);
        ids.insert(fields[FieldTrackID]);
    }
    return problems;
}

}  // namespace velmora::test
