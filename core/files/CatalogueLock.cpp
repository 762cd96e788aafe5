#include "core/files/CatalogueLock.h"

namespace velmora {

CatalogueLock::CatalogueLock(const QString& catalogueFile, int timeoutMs) : m_lock(lockPathFor(catalogueFile)) {
    // A holder that died leaves its lock behind; QLockFile takes it over once the
    // owning process is gone, and after this long even if the pid was reused.
    m_lock.setStaleLockTime(60000);
    m_lock.tryLock(timeoutMs);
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
