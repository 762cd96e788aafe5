/*
 * Fills the fixed array of genre names by number from a text table, preferring the file in the
 * data folder and falling back to a copy built into the program as a resource. All the work runs
 * inside trapped under a module and procedure name, so any raised failure is logged and the
 * function returns false, while names stored before the failing line stay in the array. Each line
 * is split into a record whose first part must be a decimal number inside the array's bounds; a
 * later line for the same number overwrites an earlier one.
 */
#include "catalogue/GenreTable.h"

#include <QFile>

#include "core/Trap.h"
#include "core/files/DataFolder.h"
#include "core/files/LineFormat.h"
#include "core/files/QuotedInput.h"
#include "core/files/RegularFile.h"
#include "core/files/TextCodec.h"
#include "core/files/TextFile.h"

namespace velmora {

bool ReadGenreTable(GenreNames& names) {
    return trapped(QStringLiteral("StartupProcs"), QStringLiteral("StartupProcedures"), [&names] {
        // A table in the data folder wins; without one, the table installed with
        // the program (built into it) is read.
        const QString path = genresFile();
        TextReadResult file;
        if (pathKind(path) == PathKind::Missing) {
            QFile builtIn(QStringLiteral(":/velmora/Genres.gnr"));
            // A missing resource is reported as the data-folder path not being found.
            if (!builtIn.open(QIODevice::ReadOnly)) raise(ErrFileNotFound, QStringLiteral("File not found: %1").arg(path));
            file.text = decodeText(builtIn.readAll()).text;
            // Marked readable by hand so that the check after the branch lets the built-in text
            // through.
            file.ok = true;
        } else {
            file = readTextFile(path);
        }
        if (!file.ok) raise(file.exists ? ErrPathFileAccess : ErrFileNotFound, file.error);
        const QStringList lines = splitLines(file.text);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QStringList parts = splitRecord(lines.at(i));
            if (parts.size() < 2)
                raise(ErrSubscriptOutOfRange,
                      QStringLiteral("Genres.gnr line %1 has no separator: %2").arg(i + 1).arg(quotedInput(lines.at(i))));
            bool ok = false;
            // Surrounding spaces are trimmed first, so " 7 " gives 7, while "7a" or an empty part
            // fails.
            const qint32 code = parts.at(0).trimmed().toInt(&ok, 10);
            if (!ok)
                raise(ErrTypeMismatch,
                      QStringLiteral("Genres.gnr line %1: %2 is not a genre number").arg(i + 1).arg(quotedInput(parts.at(0))));
            // The bound is the array's size (80), so code 80 or -1 is refused, matching the
            // message's range.
            if (code < 0 || code >= static_cast<qint32>(names.size()))
                raise(ErrSubscriptOutOfRange,
                      QStringLiteral("Genres.gnr line %1: genre number %2 is outside 0 to 79").arg(i + 1).arg(code));
            // Parts after the second are ignored.
            names[static_cast<size_t>(code)] = parts.at(1);
        }
    });
}

}  // namespace velmora
