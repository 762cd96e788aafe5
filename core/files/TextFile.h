#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velmora {

// Line end every text file of the project is written with.
inline constexpr char kCrLf[] = "\r\n";

struct TextReadResult {
    bool ok = false;       // the file was read
    bool exists = false;   // a regular file stood at the path
    bool legacy = false;   // read as Windows-1252
    QString text;
    QString error;
};

// Reads a whole text file (UTF-8, else Windows-1252). A missing file is not ok
// and not existing; an unreadable one is existing but not ok.
TextReadResult readTextFile(const QString& path);

// Splits text into lines, accepting CR LF or a lone LF; the empty piece after a
// final line end is not a line.
QStringList splitLines(const QString& text);

// Joins lines with CR LF after every line, the last included.
QString joinLinesCrLf(const QStringList& lines);

// Writes the whole file atomically (temporary file in the same folder, flush,
// rename). The old file stays intact when anything fails. Temporaries that a
// killed writer left beside the file are removed first (see below).
bool writeFileAtomic(const QString& path, const QByteArray& bytes, QString* error = nullptr);
bool writeTextFileAtomic(const QString& path, const QString& text, QString* error = nullptr);

// Makes sure a text file is UTF-8 before it is appended to or rewritten: a file
// that is Windows-1252 throughout is converted whole, one that mixes the two is
// converted line by line, keeping lines that read in neither byte for byte
// (utf8KeepingUnreadableLines); atomically. The caller holds whatever lock
// guards the file. Missing files are left missing.
bool ensureUtf8File(const QString& path, QString* error = nullptr);

// Appends text to a file (created when missing), converting a legacy file first
// and adding a CR LF before the text when the file does not end in LF.
bool appendText(const QString& path, const QString& text, QString* error = nullptr);

// Copies a file to a new target atomically: the target is replaced only once the
// complete copy exists beside it.
bool copyFileAtomic(const QString& source, const QString& target, QString* error = nullptr);

// Where the file system has no unnamed temporary files, a writer killed between
// creating its temporary ("<name>.XXXXXX" beside the target) and renaming it
// leaves that file behind. Removes such regular files that have not been
// written for `minAgeSeconds` (no live writer takes that long) and returns how
// many went.
inline constexpr qint64 kStaleTemporaryAgeSeconds = 300;
int removeStaleTemporaries(const QString& path, qint64 minAgeSeconds = kStaleTemporaryAgeSeconds);

// Creates an empty file when none exists (the folder must exist).
bool createEmptyFileIfMissing(const QString& path, QString* error = nullptr);

}  // namespace velmora
