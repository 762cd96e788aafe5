#pragma once
#include <QByteArray>
#include <QString>

namespace velmora {

// Text as the project's files hold it: UTF-8, or Windows-1252 for files that
// other programs wrote.
struct DecodedText {
    QString text;
    bool legacy = false;  // true when the bytes were not valid UTF-8 and were read as Windows-1252
    bool mixed = false;   // lines of both encodings: each line was read by its own
};

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates, nothing
// past U+10FFFF). Vectorised where the processor allows: it runs on every read
// and every append of the catalogue and the error log.
bool isValidUtf8(const char* data, qsizetype size);
bool isValidUtf8(const QByteArray& bytes);
// The same check without vector instructions: what processors without them
// run. Public so that the tests cover it on every machine.
bool isValidUtf8Portable(const char* data, qsizetype size);
QString decodeWindows1252(const QByteArray& bytes);

// A file that is not UTF-8 as a whole but holds the UTF-8 form of the field
// separator: lines this program wrote beside Windows-1252 lines that another
// program (an editor, a tool) added. Read whole as Windows-1252, its UTF-8
// lines would turn into garbage; each line has to be read by its own encoding.
bool isMixedEncoding(const QByteArray& bytes);
// Each line (up to and including its LF) as UTF-8 when it is valid UTF-8, else
// as Windows-1252; the result is UTF-8.
QByteArray decodeMixedLines(const QByteArray& bytes);

// A line (without its line end) that reads as text in neither encoding: not
// UTF-8, and holding the UTF-8 form of the separator (a UTF-8 line with stray
// bytes) or bytes that are no text in Windows-1252 (control bytes other than
// tab and CR, and the five codes it leaves undefined). Writes keep such a line
// as it is. Readers decode it as Windows-1252 like any other non-UTF-8 line:
// one with UTF-8 separators then has no fields and is skipped by searches and
// the catalogue check; one with Windows-1252 separators reads as a track.
bool isUnreadableLine(QByteArrayView line);
// A file's bytes made UTF-8 for a write, line by line: UTF-8 lines stay,
// Windows-1252 lines are converted, and unreadable lines are kept byte for
// byte, so one such line never blocks a write nor is changed by one. A leading
// byte-order mark is dropped.
QByteArray utf8KeepingUnreadableLines(QByteArrayView bytes);

// The bytes after a UTF-8 byte-order mark at their start (all of them when there
// is none). Every reader of the project's text files drops the mark this way,
// before deciding the encoding, so a file from another editor that also holds
// Windows-1252 bytes does not get the mark as "ï»¿" in its first line.
QByteArrayView withoutByteOrderMark(QByteArrayView bytes);

// Decodes a file's bytes: the byte-order mark dropped, then UTF-8, or each line
// by its own encoding when the file mixes them, else Windows-1252.
DecodedText decodeText(const QByteArray& bytes);

}  // namespace velmora
