#pragma once
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace velmora {

// The catalogue's line format: fields joined by "¦²¦", the line starting with the
// separator so that field 0 is empty; lists inside a field joined by "~".
inline const QString kFieldSeparator = QStringLiteral("\u00A6\u00B2\u00A6");
inline const QString kListSeparator = QStringLiteral("~");
inline const QString kTrackIdPrefix = QStringLiteral("TRKID");

enum TrackField : int {
    FieldEmpty = 0,
    FieldTrackID = 1,
    FieldSongName = 2,
    FieldArtistName = 3,
    FieldCategory = 4,
    FieldYear = 5,
    FieldRating = 6,
    FieldDateAdded = 7,
    FieldFilePath = 8,
    FieldVolume = 9,
    FieldBPM = 10,
    FieldEQSettings = 11,
    FieldCuePoints = 12,
    TrackFieldCount = 13
};

inline QStringList splitRecord(const QString& line) { return line.split(kFieldSeparator); }
inline QString joinRecord(const QStringList& fields) { return fields.join(kFieldSeparator); }

// A value that holds CR, LF or "¦" would shift or split its line; those characters
// become a space. `changed` tells the caller to log the change. Titles, artists,
// categories and the like are cleaned so; a file path never is (see below).
QString sanitizeFieldValue(const QString& value, bool* changed = nullptr);

// A file path is stored exactly as the file system names it, or not at all: a
// path that reads back changed would name a file that does not exist. These say
// why a line cannot hold a path as it is, or "" when it can. The line breaks on
// CR, LF, a separator inside the value, and an end that runs into the separator
// after it ("A ¦²" + "¦²¦" reads back as "A "); a lone "¦" or "²" is harmless.
QString pathLineProblem(const QString& path);
// The same for a path as the file system's bytes: they must be UTF-8 as well,
// since the catalogue is UTF-8 text.
QString pathLineProblem(QByteArrayView nativePath);

// The track id of a line: field 1 when the line starts with the separator, else "".
QString trackIdOfLine(const QString& line);

// Whether two lines are the same track: the same id and the same file. Ids are
// meant to be unique, but a catalogue edited by hand may give two tracks one id;
// the file tells them apart, and no edit of a track ever changes its file.
bool sameTrackLine(const QString& a, const QString& b);

// The number of a track id ("TRKID12" -> 12); false when the rest is not a number.
bool trackNumberOf(const QString& trackId, qint64* number);
// The same, and false too for a number outside the 32 bits a track number has:
// no new id can ever reach such a number, so it never blocks one.
bool trackNumberInRange(const QString& trackId, qint64* number);

// Builds a new catalogue line (without its line end) from the given values; the
// values but the path are sanitised first, and `sanitized` reports whether any
// had to change. The path goes in as it is: a path the line cannot hold
// (pathLineProblem) gives no line at all, an empty text.
QString makeNewTrackLine(qint64 trackNumber, const QString& songName, const QString& artistName,
                         const QString& category, const QString& year, const QString& dateAdded,
                         const QString& filePath, bool* sanitized = nullptr);

}  // namespace velmora
