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

bool isValidUtf8(const QByteArray& bytes);
QString decodeWindows1252(const QByteArray& bytes);
DecodedText decodeText(const QByteArray& bytes);

}  // namespace velmora
