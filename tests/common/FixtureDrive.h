#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "common/Id3Fixture.h"

namespace velmora::test {

// A folder the add-tracks wizard scans as the machine's only drive: the scan
// reads its mount table from VELMORA_MOUNT_TABLE, which lists this folder as a
// fixed disc, so no real disc is ever walked (where a bind mount or a test name
// space is not available, which is the case on CI machines).
class FixtureDrive {
public:
    explicit FixtureDrive(const QByteArray& fsType = "ext4") : m_old(qgetenv("VELMORA_MOUNT_TABLE")) {
        QDir().mkpath(root());
        QFile table(m_dir.path() + QStringLiteral("/mounts"));
        if (table.open(QIODevice::WriteOnly))
            table.write("proc /proc proc rw 0 0\n/dev/fixture " + QFile::encodeName(root()) + ' ' + fsType +
                        " rw 0 0\n");
        qputenv("VELMORA_MOUNT_TABLE", QFile::encodeName(table.fileName()));
    }
    ~FixtureDrive() {
        if (m_old.isEmpty()) qunsetenv("VELMORA_MOUNT_TABLE");
        else qputenv("VELMORA_MOUNT_TABLE", m_old);
    }
    QString root() const { return m_dir.path() + QStringLiteral("/drive"); }
    QString file(const QString& relative) const { return root() + QLatin1Char('/') + relative; }

    // An MP3 stand-in with an ID3v1 tag (genre 0), or without one when `title` is empty.
    QString addTrack(const QString& relative, const QByteArray& title = {}, const QByteArray& artist = {},
                     quint8 genre = 0) {
        const QString path = file(relative);
        writeMp3Stub(path, title.isEmpty() ? QByteArray() : id3v1Record(title, artist, genre));
        return path;
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

}  // namespace velmora::test
