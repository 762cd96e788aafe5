#pragma once
#include <QByteArray>
#include <QString>

namespace velmora {

// Text as the project's files hold it: UTF-8, or Windows-1252 for files carried
// over from the Windows version.
struct DecodedText {
    QString text;
    bool legacy = false;  // true when the bytes were not valid UTF-8 and were read as Windows-1252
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
DecodedText decodeText(const QByteArray& bytes);

}  // namespace velmora
