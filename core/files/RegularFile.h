#pragma once
#include <QFile>
#include <QString>

namespace velmora {

// Opening a named pipe, a socket or a device by name can wait for ever (a pipe
// with no writer) or never end (a device that reads endlessly). Every file the
// program opens by name goes through these: the file is opened without
// blocking, checked to be a regular file, and only then handed over for use.

enum class PathKind { Missing, Regular, Folder, Other };
// What stands at `path` (links followed), found without opening it.
PathKind pathKind(const QString& path);

// Opens `path` for reading into `file` when it is a regular file. On failure
// `error` says why ("Not a regular file: …" for a pipe or device).
bool openRegularForRead(QFile& file, const QString& path, QString* error = nullptr);

// Opens `path` for reading and appending, creating it when missing, when it is
// (or becomes) a regular file.
bool openRegularForAppend(QFile& file, const QString& path, QString* error = nullptr);

// Reads a whole regular file; false with `error` set when it is missing, not a
// regular file or unreadable.
bool readRegularFile(const QString& path, QByteArray* bytes, QString* error = nullptr);

// Writes all `size` bytes to the open file `fd`, trying on after a write cut
// short, so a failure comes with the system's own reason: 0 when all went in,
// else the error number (ENOSPC for a full disc, EFBIG past a size limit).
// `written` says how many bytes did go in.
int writeWhole(int fd, const char* data, qint64 size, qint64* written = nullptr);

// Which file stands at a path and how far it has been written: a writer that
// remembers the stamp after its own write can tell whether anyone else wrote
// since (an append grows the file; an atomic rewrite gives a new inode).
struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;  // -1: no file seen
    qint64 modifiedNs = 0;
    bool valid() const { return size >= 0; }
    bool sameFile(const FileStamp& o) const { return valid() && o.valid() && device == o.device && inode == o.inode; }
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
FileStamp fileStampOf(const QString& path);
FileStamp fileStampOf(const QFile& openFile);

}  // namespace velmora
