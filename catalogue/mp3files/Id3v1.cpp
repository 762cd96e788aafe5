#include "catalogue/mp3files/Id3v1.h"

#include <QByteArray>
#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files/TextCodec.h"

namespace velmora {

namespace {

// A tag field as the cleaning leaves it: NULs dropped, blanks trimmed at both
// ends, read as Windows-1252, padded to its width. Works on the bytes, so a
// scan of thousands of files does not build each field several times.
QString cleanField(const char* record, int offset, int width) {
    char bytes[32];
    int n = 0;
    for (int i = 0; i < width; ++i)
        if (record[offset + i] != 0) bytes[n++] = record[offset + i];
    int start = 0;
    while (start < n && bytes[start] == ' ') ++start;
    while (n > start && bytes[n - 1] == ' ') --n;
    return fixedWidth(decodeWindows1252(QByteArray::fromRawData(bytes + start, n - start)), width);
}

void clean(QString& text, int width) {
    QString s = text;
    s.remove(QChar(0));
    text = fixedWidth(trimBlanks(s), width);
}

struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

QString fixedWidth(const QString& value, int width) {
    if (value.size() >= width) return value.left(width);
    return value + QString(width - value.size(), QLatin1Char(' '));
}

QString trimBlanks(const QString& text) {
    qsizetype start = 0, end = text.size();
    while (start < end && text[start] == QLatin1Char(' ')) ++start;
    while (end > start && text[end - 1] == QLatin1Char(' ')) --end;
    return text.mid(start, end - start);
}

namespace {

bool readTag(int fd, Id3v1Tag& Tag) {
    const FdCloser file{fd};
    if (file.fd < 0) return false;
    struct stat st {};
    if (fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (st.st_size < Id3v1Tag::kSize) return false;
    char record[Id3v1Tag::kSize];
    qsizetype got = 0;
    while (got < Id3v1Tag::kSize) {
        const ssize_t n = ::pread(file.fd, record + got, size_t(Id3v1Tag::kSize - got),
                                  off_t(st.st_size - Id3v1Tag::kSize + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;  // shrunk or unreadable: the tag stays as it was
        got += n;
    }
    const bool tagged = record[0] == 'T' && record[1] == 'A' && record[2] == 'G';
    if (tagged) {
        // Copied and cleaned in one step.
        Tag.Marker = cleanField(record, 0, Id3v1Tag::kMarkerWidth);
        Tag.Title = cleanField(record, 3, Id3v1Tag::kTitleWidth);
        Tag.Artist = cleanField(record, 33, Id3v1Tag::kArtistWidth);
        Tag.Album = cleanField(record, 63, Id3v1Tag::kAlbumWidth);
        Tag.Year = cleanField(record, 93, Id3v1Tag::kYearWidth);
        Tag.Comment = cleanField(record, 97, Id3v1Tag::kCommentWidth);
        Tag.Genre = static_cast<quint8>(record[127]);
        return true;
    }
    // Without a tag the caller's record is cleaned all the same.
    clean(Tag.Album, Id3v1Tag::kAlbumWidth);
    clean(Tag.Artist, Id3v1Tag::kArtistWidth);
    clean(Tag.Comment, Id3v1Tag::kCommentWidth);
    clean(Tag.Marker, Id3v1Tag::kMarkerWidth);
    clean(Tag.Title, Id3v1Tag::kTitleWidth);
    clean(Tag.Year, Id3v1Tag::kYearWidth);
    return false;
}

}  // namespace

bool ReadID3Tag(const QString& FileName, Id3v1Tag& Tag) {
    // Non-blocking open: a pipe named like an MP3 must not hold the window.
    return readTag(::open(QFile::encodeName(FileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC), Tag);
}

bool ReadID3TagAt(int folderFd, const char* name, Id3v1Tag& Tag) {
    return readTag(::openat(folderFd, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC), Tag);
}

}  // namespace velmora
