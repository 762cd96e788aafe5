#include "core/files/TextFile.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "core/files/RegularFile.h"
#include "core/files/TextCodec.h"

namespace velmora {

namespace {
void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

QString systemError(int number) { return QString::fromLocal8Bit(std::strerror(number)); }

// The name QSaveFile gives its temporary: the target's name, a dot and six
// random letters. A user's own file beside it ("MP3Tracks.clg.backup") must not
// be taken for one, so all-lower, all-upper and capitalised words do not count.
bool isTemporaryNameOf(const QString& name, const QString& targetName) {
    constexpr qsizetype kRandomChars = 6;
    if (name.size() != targetName.size() + 1 + kRandomChars || !name.startsWith(targetName) ||
        name.at(targetName.size()) != QLatin1Char('.'))
        return false;
    int upper = 0;
    bool upperAfterFirst = false;
    for (qsizetype i = targetName.size() + 1; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        if (c >= u'A' && c <= u'Z') {
            ++upper;
            if (i > targetName.size() + 1) upperAfterFirst = true;
        } else if (c < u'a' || c > u'z') {
            return false;
        }
    }
    return upper < kRandomChars && upperAfterFirst;
}

}  // namespace

TextReadResult readTextFile(const QString& path) {
    TextReadResult result;
    const PathKind kind = pathKind(path);
    if (kind == PathKind::Missing) {
        result.error = QStringLiteral("File not found: %1").arg(path);
        return result;
    }
    result.exists = kind == PathKind::Regular;
    if (!result.exists) {
        result.error = QStringLiteral("Not a regular file: %1").arg(path);
        return result;
    }
    QByteArray bytes;
    if (!readRegularFile(path, &bytes, &result.error)) {
        result.exists = pathKind(path) == PathKind::Regular;
        return result;
    }
    DecodedText decoded = decodeText(bytes);
    result.text = std::move(decoded.text);
    result.legacy = decoded.legacy;
    result.ok = true;
    return result;
}

QStringList splitLines(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    }
    return lines;
}

QString joinLinesCrLf(const QStringList& lines) {
    QString text;
    for (const QString& line : lines) {
        text += line;
        text += QLatin1String(kCrLf);
    }
    return text;
}

int removeStaleTemporaries(const QString& path, qint64 minAgeSeconds) {
    const QFileInfo target(path);
    const QString targetName = target.fileName();
    if (targetName.isEmpty()) return 0;
    const QDateTime cutOff = QDateTime::currentDateTimeUtc().addSecs(-minAgeSeconds);
    int removed = 0;
    QDirIterator it(target.absolutePath(), QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!isTemporaryNameOf(info.fileName(), targetName)) continue;
        if (info.lastModified().toUTC() > cutOff) continue;  // may belong to a writer at work
        if (QFile::remove(info.filePath())) ++removed;
    }
    return removed;
}

bool writeFileAtomic(const QString& path, const QByteArray& bytes, QString* error) {
    removeStaleTemporaries(path);
    QSaveFile file(path);
    auto fail = [&](const QString& why) {
        setError(error, QStringLiteral("Cannot write %1: %2").arg(path, why));
        return false;
    };
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
    // QSaveFile keeps a short text in its buffer and renames its temporary over
    // the target even when writing that buffer out fails, and a write cut short
    // comes back as an unknown error: a full disc would leave the file empty or
    // cut short. So the text goes straight into the temporary and onto the disc,
    // each step checked with the system's own reason, before the rename.
    int failure = writeWhole(file.handle(), bytes.constData(), bytes.size());
    if (failure == 0 && ::fsync(file.handle()) != 0 && errno != EINVAL && errno != EROFS) failure = errno;
    if (failure != 0) {
        file.cancelWriting();
        return fail(systemError(failure));
    }
    if (!file.commit()) return fail(file.errorString());
    return true;
}

bool writeTextFileAtomic(const QString& path, const QString& text, QString* error) {
    return writeFileAtomic(path, text.toUtf8(), error);
}

bool ensureUtf8File(const QString& path, QString* error) {
    if (pathKind(path) == PathKind::Missing) return true;
    QByteArray bytes;
    if (!readRegularFile(path, &bytes, error)) return false;
    if (isValidUtf8(bytes)) return true;
    // Only a file that is Windows-1252 throughout is converted whole; in one
    // that holds UTF-8 lines each line keeps its own reading, and a line that
    // reads in neither encoding stays as it is.
    const QByteArray utf8 = isMixedEncoding(bytes) ? utf8KeepingUnreadableLines(bytes) : decodeText(bytes).text.toUtf8();
    if (utf8 == bytes) return true;
    return writeFileAtomic(path, utf8, error);
}

bool appendText(const QString& path, const QString& text, QString* error) {
    if (!ensureUtf8File(path, error)) return false;
    QFile file;
    if (!openRegularForAppend(file, path, error)) return false;
    QByteArray bytes;
    if (file.size() > 0) {
        // Reading needs its own handle position; an append handle always writes at the end.
        QFile reader;
        if (openRegularForRead(reader, path) && reader.seek(reader.size() - 1)) {
            char last = 0;
            if (reader.getChar(&last) && last != '\n') bytes = kCrLf;
        }
    }
    bytes += text.toUtf8();
    const qint64 sizeBefore = file.size();
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        setError(error, QStringLiteral("Cannot append to %1: %2").arg(path, file.errorString()));
        // A half-written line would merge with the next append: cut it off again.
        file.resize(sizeBefore);
        return false;
    }
    return true;
}

bool copyFileAtomic(const QString& source, const QString& target, QString* error) {
    QByteArray bytes;
    if (!readRegularFile(source, &bytes, error)) return false;
    return writeFileAtomic(target, bytes, error);
}

bool createEmptyFileIfMissing(const QString& path, QString* error) {
    if (QFileInfo::exists(path)) return true;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (QFileInfo::exists(path)) return true;  // another writer made it meanwhile
        setError(error, QStringLiteral("Cannot create %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

}  // namespace velmora
