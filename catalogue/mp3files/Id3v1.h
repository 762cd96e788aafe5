#pragma once
#include <QString>

namespace velmora {

// The ID3v1 tag: the 128-byte record at the very end of an MP3 file. In memory
// every text field keeps its full width: a value is padded with blanks on the
// right or cut at the width. A blank record has every text all blanks, genre 0.
struct Id3v1Tag {
    static constexpr int kMarkerWidth = 3, kTitleWidth = 30, kArtistWidth = 30, kAlbumWidth = 30, kYearWidth = 4,
                         kCommentWidth = 30;
    static constexpr int kSize = 128;

    QString Marker = QString(kMarkerWidth, QLatin1Char(' '));
    QString Title = QString(kTitleWidth, QLatin1Char(' '));
    QString Artist = QString(kArtistWidth, QLatin1Char(' '));
    QString Album = QString(kAlbumWidth, QLatin1Char(' '));
    QString Year = QString(kYearWidth, QLatin1Char(' '));
    QString Comment = QString(kCommentWidth, QLatin1Char(' '));
    quint8 Genre = 0;  // 0..255; 255 means no genre
};

// A value stored into a fixed-width text: padded with blanks or cut at `width`.
QString fixedWidth(const QString& value, int width);

// Reads the tag at the end of `FileName` into `Tag`. True when the last 128
// bytes start with "TAG" (exactly, upper case): the record is copied into `Tag`.
// Without a tag `Tag` keeps its values. After a completed read, every text field
// of `Tag` is cleaned: NULs removed wherever they stand, blanks trimmed at both
// ends, stored back at its width. A missing file, a file that is not a regular
// file, one shorter than 128 bytes or one that cannot be read gives false and
// leaves `Tag` as it was. The bytes are read as Windows-1252 (what taggers on
// Windows wrote). Never blocks: a pipe or device is refused before it is read.
bool ReadID3Tag(const QString& FileName, Id3v1Tag& Tag);
// The same for the file `name` in the open folder `folderFd` (what the file
// finder hands its handlers), without walking the whole path again.
bool ReadID3TagAt(int folderFd, const char* name, Id3v1Tag& Tag);

// Trim as the wizard uses it: blanks (spaces) at both ends, nothing else.
QString trimBlanks(const QString& text);

}  // namespace velmora
