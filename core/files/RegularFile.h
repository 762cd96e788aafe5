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

}  // namespace velmora
