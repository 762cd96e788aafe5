#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace velmora {

namespace {
QString runtimeFolder() {
    const QByteArray rt = qgetenv("XDG_RUNTIME_DIR");
    if (!rt.isEmpty() && QFileInfo(QString::fromLocal8Bit(rt)).isDir()) return QString::fromLocal8Bit(rt);
    return QDir::tempPath();
}
}  // namespace

QString SingleInstance::lockPathFor(const QString& dataFolderPath) {
    // The folder need not exist yet (first start); its absolute, cleaned path names it.
    QFileInfo info(dataFolderPath);
    const QString canonical = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return runtimeFolder() + QStringLiteral("/velmora-") + QString::fromLatin1(hash) + QStringLiteral(".lock");
}

SingleInstance::SingleInstance(const QString& dataFolderPath) : m_path(lockPathFor(dataFolderPath)) {}

SingleInstance::~SingleInstance() { release(); }

bool SingleInstance::acquire() {
    if (m_held) return true;
    m_lock = std::make_unique<QLockFile>(m_path);
    // Never stale by age: a running console may hold it for days. A lock whose
    // process is gone is still detected and removed by QLockFile.
    m_lock->setStaleLockTime(0);
    m_held = m_lock->tryLock(0);
    if (!m_held) m_lock.reset();
    return m_held;
}

void SingleInstance::release() {
    if (m_lock) m_lock->unlock();
    m_lock.reset();
    m_held = false;
}

}  // namespace velmora
