#include "core/files/CatalogueLock.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <algorithm>
#include <chrono>
#include <thread>

namespace velmora {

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
    while (!m_lock.tryLock(0)) {
        if (m_lock.error() != QLockFile::LockFailedError || deadline.hasExpired()) return;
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
