#include "core/files/CatalogueLock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

#include "core/files/RegularFile.h"

namespace velmora {

namespace {

// How long an empty lock file may belong to a writer that is still filling it.
constexpr qint64 kEmptyLockGraceMs = 2000;

// QLockFile creates the lock file, takes an flock on it and writes its pid into
// it at once, holding the flock until it lets go. A lock file that is empty, not
// fresh and under no flock was left by a writer killed in between; QLockFile
// would take it over only once it is a minute old, and every save and append
// would wait that long. Removes it and says so.
bool removeAbandonedEmptyLock(const QString& lockPath) {
    const QByteArray path = QFile::encodeName(lockPath);
    struct stat named {};
    if (::stat(path.constData(), &named) != 0 || named.st_size != 0) return false;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool removed = false;
    struct stat held {};
    struct timespec now {};
    // Checked again through the open file under the flock: the name may have
    // been taken over by a new lock meanwhile.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && held.st_size == 0 &&
        ::stat(path.constData(), &named) == 0 && named.st_ino == held.st_ino && named.st_dev == held.st_dev &&
        ::clock_gettime(CLOCK_REALTIME, &now) == 0) {
        const qint64 ageMs = (qint64(now.tv_sec) - qint64(held.st_mtim.tv_sec)) * 1000 +
                             (qint64(now.tv_nsec) - qint64(held.st_mtim.tv_nsec)) / 1000000;
        if (ageMs > kEmptyLockGraceMs) removed = ::unlink(path.constData()) == 0;
    }
    ::close(fd);
    return removed;
}

// Why a lock file cannot be written in `folder`, found by doing what QLockFile
// does (create a file, write a line into it) with an unnamed file there; "" when
// that works now. QLockFile itself tells a full disc only as an unknown error.
QString whyNoFileCanBeWritten(const QString& folder) {
    const QByteArray dir = QFile::encodeName(folder);
    int fd = ::open(dir.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int openErrno = errno;
        // A file system without unnamed files: its free space tells a full disc.
        if (openErrno == EOPNOTSUPP || openErrno == EISDIR || openErrno == EINVAL) {
            struct statvfs fs {};
            if (::statvfs(dir.constData(), &fs) == 0 && (fs.f_bavail == 0 || fs.f_favail == 0))
                return QString::fromLocal8Bit(std::strerror(ENOSPC));
            return {};
        }
        return QString::fromLocal8Bit(std::strerror(openErrno));
    }
    // About as long as the lock's own contents (pid, program name, host name).
    const QByteArray line(128, 'x');
    const int failure = writeWhole(fd, line.constData(), line.size());
    ::close(fd);
    return failure == 0 ? QString() : QString::fromLocal8Bit(std::strerror(failure));
}

}  // namespace

CatalogueLock::CatalogueLock(const QString& catalogueFile, int timeoutMs) : m_lock(lockPathFor(catalogueFile)) {
    // A holder that died leaves its lock behind; QLockFile takes it over once the
    // owning process is gone, and after this long even if the pid was reused.
    m_lock.setStaleLockTime(60000);
    // QLockFile's own wait polls at 100 ms, doubling up to 5 s: a few tries in
    // ten seconds, so a writer that appends line after line with short gaps
    // (the add-tracks run) would keep the lock from a waiting rewrite. Trying
    // again after a short, random pause finds those gaps, and two waiters do
    // not keep trying in step.
    QDeadlineTimer deadline(timeoutMs);
    const QString lockPath = lockPathFor(catalogueFile);
    while (!m_lock.tryLock(0)) {
        if (m_lock.error() == QLockFile::UnknownError) {
            m_cause = whyNoFileCanBeWritten(QFileInfo(lockPath).absolutePath());
            m_lockPath = lockPath;
        }
        if (m_lock.error() != QLockFile::LockFailedError) return;
        if (removeAbandonedEmptyLock(lockPath)) continue;
        if (deadline.hasExpired()) return;
        qint64 pauseMs = QRandomGenerator::global()->bounded(1, 9);
        if (!deadline.isForever()) pauseMs = std::min(pauseMs, deadline.remainingTime());
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
}

QString CatalogueLock::error() const {
    switch (m_lock.error()) {
    case QLockFile::NoError: return {};
    case QLockFile::LockFailedError: return QStringLiteral("The catalogue is locked by another writer");
    case QLockFile::PermissionError: return QStringLiteral("No permission to lock the catalogue");
    default:
        // A full disc, a missing folder: the cause is what the user can act on.
        if (!m_cause.isEmpty()) return QStringLiteral("Cannot write the catalogue lock %1: %2").arg(m_lockPath, m_cause);
        return QStringLiteral("The catalogue lock could not be taken");
    }
}

}  // namespace velmora
