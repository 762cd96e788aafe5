#include "catalogue/CatalogueScan.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "core/Trap.h"
#include "core/files/RegularFile.h"
#include "core/files/TextCodec.h"
#include "core/files/TextFile.h"

namespace velmora::catscan {

bool isWellFormedUtf8(const char* data, qsizetype size) { return isValidUtf8(data, size); }

bool isMixedEncoding(const QByteArray& bytes) { return velmora::isMixedEncoding(bytes); }

QByteArray decodeMixedLines(const QByteArray& bytes) { return velmora::decodeMixedLines(bytes); }

void readRawFile(const QString& path, QByteArray& buffer) {
    QFile file;
    QString error;
    if (!openRegularForRead(file, path, &error)) raise(ErrPathFileAccess, error);
    // Read straight into the caller's buffer, reusing its memory from an earlier read.
    qsizetype filled = 0;
    buffer.resize(std::max<qsizetype>(file.size(), 1) + 1);
    for (;;) {
        if (filled == buffer.size()) buffer.resize(buffer.size() * 2);  // the file grew meanwhile
        const qint64 got = file.read(buffer.data() + filled, buffer.size() - filled);
        if (got < 0) raise(ErrPathFileAccess, QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
        if (got == 0) break;
        filled += got;
    }
    buffer.resize(filled);
}

QByteArray readRawFile(const QString& path) {
    QByteArray bytes;
    readRawFile(path, bytes);
    return bytes;
}

void loadCatalogue(const QString& path, QByteArray& buffer) {
    QString error;
    if (!createEmptyFileIfMissing(path, &error)) raise(ErrPathNotFound, error);
    readRawFile(path, buffer);
    // A byte-order mark goes before the encoding is decided, in either encoding.
    if (withoutByteOrderMark(buffer).size() != buffer.size()) buffer.remove(0, 3);
    if (isWellFormedUtf8(buffer.constData(), buffer.size())) return;
    // A file in Windows-1252 is decoded whole; one that mixes the two, line by line.
    buffer = isMixedEncoding(buffer) ? decodeMixedLines(buffer) : decodeWindows1252(buffer).toUtf8();
}

QByteArray loadCatalogue(const QString& path) {
    QByteArray bytes;
    loadCatalogue(path, bytes);
    return bytes;
}

}  // namespace velmora::catscan
