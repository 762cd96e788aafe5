#include "core/files/CatalogueLock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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
    default: return QStringLiteral("The catalogue lock could not be taken");
    }
}

}  // namespace velmora
