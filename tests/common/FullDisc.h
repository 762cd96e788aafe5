#pragma once
// Writers that run out of room, for tests that run as root (a read-only file
// does not stop root, a full disc and a file-size limit do).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>

namespace velmora::test {

// While it lives, a write past `bytes` into any file of this process fails with
// "File too large" (EFBIG), as a full disc fails a writer: needs no mount, so it
// holds wherever the tests run. Whatever is logged meanwhile may be lost too, as
// the error log is a file like any other.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // else the write past the limit kills the process
        const rlimit limit{bytes, m_old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = SIG_DFL;
};

// A small file system of its own (tmpfs, `kib` KiB) mounted on `folder` for
// the object's life, so writes there run out of space as on a full disc.
// Mounting needs the right to (root in the test container): without it
// mounted() is false and whyNot() says why, for the test to skip with.
class SmallFileSystem {
public:
    SmallFileSystem(const QString& folder, int kib) : m_folder(folder) {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(kib) + "k";
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0)
            m_mounted = true;
        else
            m_whyNot = QStringLiteral("cannot mount a small file system on %1 (%2): the full-disc case is held by the "
                                      "file-size-limit tests instead")
                           .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    }
    ~SmallFileSystem() {
        if (m_mounted) ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return m_mounted; }
    const QString& whyNot() const { return m_whyNot; }

    // Takes every byte left with a filler file; freeSpace() gives them back.
    void fill() {
        QFile filler(fillerPath());
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return;
        const QByteArray block(1024, 'f');
        while (filler.write(block) == block.size()) {
        }
        // The last page may take a part of a block.
        while (filler.write(block.constData(), 1) == 1) {
        }
    }
    void freeSpace() { QFile::remove(fillerPath()); }

private:
    QString fillerPath() const { return m_folder + QStringLiteral("/filler"); }

    QString m_folder;
    bool m_mounted = false;
    QString m_whyNot;
};

}  // namespace velmora::test
