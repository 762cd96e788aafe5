#include "app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace velmora {

QString SingleInstance::lockPathFor(const QString& dataFolderPath) {
    return QDir::cleanPath(dataFolderPath) + QStringLiteral("/Velmora.lock");
}

SingleInstance::SingleInstance(const QString& dataFolderPath)
    : m_folder(dataFolderPath), m_path(lockPathFor(dataFolderPath)) {}

SingleInstance::~SingleInstance() { release(); }

bool SingleInstance::acquire() {
    if (m_held) return true;
    // The first start makes the data folder here; the folder check comes later.
    if (!QDir().mkpath(m_folder)) {
        m_held = true;
        return true;
    }
    const QByteArray native = QFile::encodeName(m_path);
    m_fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (m_fd < 0) {
        // Not a file we can open (a read-only folder, something else at the
        // name): no other console is seen, and the folder check speaks for it.
        m_held = true;
        return true;
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(m_fd);
        m_fd = -1;
        if (busy) return false;
        m_held = true;
        return true;
    }
    m_held = true;
    return true;
}

void SingleInstance::release() {
    // The file stays: removing it could let a third console lock a new file
    // while a second still waits on the old one.
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_held = false;
}

}  // namespace velmora
