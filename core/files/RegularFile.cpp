/*
 * Opens files by name without the risk of hanging. A raw POSIX descriptor is opened without
 * blocking, fstat confirms it is a regular file, and only then is it handed to a QFile that owns
 * it from there on. Both open functions share openChecked, and readRegularFile builds on the read
 * variant. The remaining helpers describe what stands at a path and write buffers to the end.
 */
#include "core/files/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {
// A null `error` means the caller does not want the text.
void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

// This must run before any other call can overwrite errno.
QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Opens with O_NONBLOCK (a pipe then opens at once), refuses anything that is not
// a regular file, and turns blocking back on for the reads and writes that follow.
bool openChecked(QFile& file, const QString& path, int flags, QIODevice::OpenMode mode, QString* error) {
    const QByteArray native = QFile::encodeName(path);
    // The 0666 mode matters only with O_CREAT, and the process umask reduces it.
    const int fd = ::open(native.constData(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        const bool missing = errno == ENOENT;
        // ENXIO is what a non-blocking write-open of a FIFO with no reader reports.
        const bool fifoWithoutReader = errno == ENXIO;
        setError(error, missing ? QStringLiteral("File not found: %1").arg(path)
                        : fifoWithoutReader ? QStringLiteral("Not a regular file: %1").arg(path)
                                            : QStringLiteral("Cannot open %1: %2").arg(path, systemError()));
        return false;
    }
    struct stat st {};
    // fstat checks the descriptor itself, so a name swapped after the open cannot pass the test.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        setError(error, QStringLiteral("Not a regular file: %1").arg(path));
        return false;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    // From here on the QFile closes the descriptor, and only the failure path below closes it by
    // hand.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        setError(error, QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}
FileStamp stampOf(const struct stat& st) {
    FileStamp s;
    s.device = quint64(st.st_dev);
    s.inode = quint64(st.st_ino);
    s.size = qint64(st.st_size);
    // For example, 2 seconds and 5 nanoseconds give 2000000005.
    s.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}
}  // namespace

FileStamp fileStampOf(const QString& path) {
    struct stat st {};
    // Anything other than a regular file returns the default stamp with size -1, which is not
    // valid().
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return stampOf(st);
}

FileStamp fileStampOf(const QFile& openFile) {
    struct stat st {};
    // handle() is negative when the QFile is not open.
    if (openFile.handle() < 0 || ::fstat(openFile.handle(), &st) != 0) return {};
    return stampOf(st);
}

PathKind pathKind(const QString& path) {
    struct stat st {};
    // stat follows links, so a dangling link counts as Missing.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return PathKind::Missing;
    if (S_ISREG(st.st_mode)) return PathKind::Regular;
    if (S_ISDIR(st.st_mode)) return PathKind::Folder;
    return PathKind::Other;
}

bool openRegularForRead(QFile& file, const QString& path, QString* error) {
    return openChecked(file, path, O_RDONLY, QIODevice::ReadOnly, error);
}

bool openRegularForAppend(QFile& file, const QString& path, QString* error) {
    return openChecked(file, path, O_RDWR | O_APPEND | O_CREAT, QIODevice::ReadWrite | QIODevice::Append, error);
}

int writeWhole(int fd, const char* data, qint64 size, qint64* written) {
    qint64 done = 0;
    int failure = 0;
    while (done < size) {
        // A signal interruption retries the same write.
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 bytes counts as EIO, so the loop cannot spin forever.
            failure = n < 0 ? errno : EIO;
            break;
        }
        done += n;
    }
    // `written` is set even after a failure, giving the bytes that did go in.
    if (written) *written = done;
    return failure;
}

bool readRegularFile(const QString& path, QByteArray* bytes, QString* error) {
    QFile file;
    if (!openRegularForRead(file, path, error)) return false;
    *bytes = file.readAll();
    // readAll returns whatever it got, so the device's error state decides whether the read
    // succeeded.
    if (file.error() != QFileDevice::NoError) {
        setError(error, QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

}  // namespace velmora
