#pragma once
#include <QByteArray>
#include <QString>
#include <cstring>
#include <string_view>

namespace velmora {

// Fast, allocation-free reading of a catalogue held as UTF-8 bytes: lines are
// walked in place and fields are located by the separator's bytes, so a search
// touches only the field it reads.
namespace catscan {

// "¦²¦" in UTF-8.
inline constexpr std::string_view kSeparatorUtf8{"\xC2\xA6\xC2\xB2\xC2\xA6", 6};

// Reads a catalogue file as UTF-8 bytes: created empty when missing, and a file
// that is not valid UTF-8 (Windows-1252, as other programs write them) is
// decoded in memory. Raises a Failure when the file cannot be created or read.
QByteArray loadCatalogue(const QString& path);
// The same, reading into `buffer` and reusing its memory.
void loadCatalogue(const QString& path, QByteArray& buffer);

// The file's bytes as they stand (no decoding, nothing created). Raises a
// Failure when it is not a file or cannot be read.
QByteArray readRawFile(const QString& path);
void readRawFile(const QString& path, QByteArray& buffer);

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool isWellFormedUtf8(const char* data, qsizetype size);

// True when the bytes are not UTF-8 as a whole yet hold the separator in UTF-8:
// lines in UTF-8 mixed with lines in Windows-1252 (an outside tool's append).
// Read as Windows-1252 whole, every UTF-8 separator would turn into other
// characters, and a conversion would break every UTF-8 line for good.
bool isMixedEncoding(const QByteArray& bytes);

// Decodes mixed bytes line by line: a line that is valid UTF-8 stays as it is,
// any other is read as Windows-1252. The result is UTF-8.
QByteArray decodeMixedLines(const QByteArray& bytes);

inline bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// Field `field` of one line (the text before the first separator is field 0).
// False when the line has fewer separators than `field`.
inline bool fieldOf(std::string_view line, int field, std::string_view* out) {
    size_t start = 0;
    for (int i = 0; i < field; ++i) {
        const size_t sep = line.find(kSeparatorUtf8, start);
        if (sep == std::string_view::npos) return false;
        start = sep + kSeparatorUtf8.size();
    }
    const size_t end = line.find(kSeparatorUtf8, start);
    *out = line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    return true;
}

// Calls fn(lineNumber, line) for every line, 1-based, without the CR LF (or LF);
// the empty piece after a final line end is not a line. fn returns false to stop.
template <class Fn>
void forEachLine(const QByteArray& bytes, Fn&& fn) {
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    qint64 number = 0;
    while (p < end) {
        const void* nl = std::memchr(p, '\n', static_cast<size_t>(end - p));
        const char* lineEnd = nl ? static_cast<const char*>(nl) : end;
        const char* contentEnd = lineEnd;
        if (contentEnd > p && contentEnd[-1] == '\r') --contentEnd;
        if (!fn(++number, std::string_view(p, static_cast<size_t>(contentEnd - p)))) return;
        p = nl ? lineEnd + 1 : end;
    }
}

inline QString toQString(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace catscan
}  // namespace velmora
