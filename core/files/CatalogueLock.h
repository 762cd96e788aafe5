#pragma once
#include <QLockFile>
#include <QString>

namespace velmora {

// Guards every read-modify-write or append of the catalogue, in both programs:
// a lock file beside the catalogue ("MP3Tracks.clg.lock"), held for the scope.
// Taking it waits up to `timeoutMs` for the other writer to let go.
class CatalogueLock {
public:
    explicit CatalogueLock(const QString& catalogueFile, int timeoutMs = 10000);
    CatalogueLock(const CatalogueLock&) = delete;
    CatalogueLock& operator=(const CatalogueLock&) = delete;

    bool isLocked() const { return m_lock.isLocked(); }
    // Not taken only because another writer held it for the whole wait.
    bool busy() const { return !isLocked() && m_lock.error() == QLockFile::LockFailedError; }
    QString error() const;

    static QString lockPathFor(const QString& catalogueFile) { return catalogueFile + QStringLiteral(".lock"); }

private:
    QLockFile m_lock;
    QString m_lockPath;
    QString m_cause;  // why the lock file could not be written, when QLockFile does not say

};

}  // namespace velmora
