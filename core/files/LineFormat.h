#pragma once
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
// become a space. `changed` tells the caller to log the change.
QString sanitizeFieldValue(const QString& value, bool* changed = nullptr);

// The track id of a line: field 1 when the line starts with the separator, else "".
QString trackIdOfLine(const QString& line);

// The number of a track id ("TRKID12" -> 12); false when the rest is not a number.
bool trackNumberOf(const QString& trackId, qint64* number);

// Builds a new catalogue line (without its line end) from the given values, which
// are sanitised first; `sanitized` reports whether any had to change.
QString makeNewTrackLine(qint64 trackNumber, const QString& songName, const QString& artistName,
                         const QString& category, const QString& year, const QString& dateAdded,
                         const QString& filePath, bool* sanitized = nullptr);

// Finds the line whose id field equals `trackId` in a whole catalogue text: the
// first occurrence of separator + id + separator that starts a line. Returns the
// line without its line end, and its start offset (or -1).
QString findLineById(const QString& catalogueText, const QString& trackId, qsizetype* start = nullptr);

}  // namespace velmora
