#include "core/ModuleState.h"

#include <QFile>

#include "core/Trap.h"
#include "core/files/DataFolder.h"
#include "core/files/LineFormat.h"
#include "core/files/QuotedInput.h"
#include "core/files/RegularFile.h"
#include "core/files/TextCodec.h"
#include "core/files/TextFile.h"

namespace velmora {

// Both lists start with their empty placeholder so that element 0 always exists.
std::vector<PlayListEntry> gPLEntries(1);
QStringList gSearchResults{QString()};
QString gCurrentPLName;
bool gSortAscending = false;
std::array<QString, 80> gGenres;
std::array<JingleSlot, 10> gJingles;
std::array<bool, 2> gDefBPMActive{};
std::array<QString, 2> gLoadedEntryIndex;

namespace {

const QString kModGeneral = QStringLiteral("modGeneral");

// The playlist index as a 32-bit number; surrounding blanks are allowed.
qint32 entryNumber(const QString& index) {
    bool ok = false;
    const qint32 n = index.trimmed().toInt(&ok, 10);
    if (!ok) raise(ErrTypeMismatch, QStringLiteral("Type mismatch: playlist index %1 is not a number").arg(quotedInput(index)));
    if (n < 0 || static_cast<size_t>(n) >= gPLEntries.size())
        raise(ErrSubscriptOutOfRange,
              QStringLiteral("Subscript out of range: playlist index %1 (entries 0 to %2)").arg(n).arg(gPLEntries.size() - 1));
    return n;
}

// An empty line has no parts at all, so every field of it is out of range.
QStringList partsOf(const QString& detail) { return detail.isEmpty() ? QStringList() : splitRecord(detail); }

void checkField(const QStringList& parts, int field, qint32 entry) {
    if (field < 0 || field >= parts.size())
        raise(ErrSubscriptOutOfRange, QStringLiteral("Subscript out of range: field %1 of playlist entry %2 (%3 fields)")
                                          .arg(field)
                                          .arg(entry)
                                          .arg(parts.size()));
}

bool isZeroOrEmpty(const QString& index) {
    const QString t = index.trimmed();
    return t.isEmpty() || t == QLatin1String("0");
}

QString fieldOfEntry(const QString& index, TrackField field) {
    const qint32 n = entryNumber(index);
    const QStringList parts = partsOf(gPLEntries[static_cast<size_t>(n)].Detail);
    checkField(parts, field, n);
    return parts.at(field);
}

// Numbers enter a line in the C locale, as every number in the project's files.
QString valueText(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double: return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::Float: return QString::number(value.toFloat(), 'g', 7);
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return value.toString();
    }
}

}  // namespace

QString GetMP3Parameters(const QString& index, TrackField field) {
    QString result;
    if (isZeroOrEmpty(index)) return result;
    trapped(kModGeneral, QStringLiteral("GetMP3Parameters"), [&] { result = fieldOfEntry(index, field); });
    return result;
}

void SetMP3Parameters(const QString& index, TrackField field, const QVariant& value, QString& newRecord) {
    if (isZeroOrEmpty(index)) return;
    const QString proc = QStringLiteral("SetMP3Parameters");
    trapped(kModGeneral, proc, [&] {
        const qint32 n = entryNumber(index);
        PlayListEntry& entry = gPLEntries[static_cast<size_t>(n)];
        QStringList parts = partsOf(entry.Detail);
        checkField(parts, field, n);
        bool changed = false;
        parts[field] = sanitizeFieldValue(valueText(value), &changed);
        if (changed)
            LogError(kModGeneral, proc, ErrInvalidArgument,
                     QStringLiteral("CR, LF or \"\u00A6\" in the value for field %1 of playlist entry %2 became a space")
                         .arg(field)
                         .arg(n));
        entry.Detail = joinRecord(parts);
        newRecord = entry.Detail;
    });
}

QString ExtractField(const QString& index, TrackField field) {
    QString result;
    trapped(kModGeneral, QStringLiteral("ExtractField"), [&] { result = fieldOfEntry(index, field); });
    return result;
}

bool ReadGenreTable() {
    return trapped(QStringLiteral("StartupProcs"), QStringLiteral("StartupProcedures"), [] {
        // A table in the data folder wins; without one, the table installed with
        // the program (built into it) is read.
        const QString path = genresFile();
        TextReadResult file;
        if (pathKind(path) == PathKind::Missing) {
            QFile builtIn(QStringLiteral(":/velmora/Genres.gnr"));
            if (!builtIn.open(QIODevice::ReadOnly)) raise(ErrFileNotFound, QStringLiteral("File not found: %1").arg(path));
            file.text = decodeText(builtIn.readAll()).text;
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
            const qint32 code = parts.at(0).trimmed().toInt(&ok, 10);
            if (!ok)
                raise(ErrTypeMismatch,
                      QStringLiteral("Genres.gnr line %1: %2 is not a genre number").arg(i + 1).arg(quotedInput(parts.at(0))));
            if (code < 0 || code >= static_cast<qint32>(gGenres.size()))
                raise(ErrSubscriptOutOfRange,
                      QStringLiteral("Genres.gnr line %1: genre number %2 is outside 0 to 79").arg(i + 1).arg(code));
            gGenres[static_cast<size_t>(code)] = parts.at(1);
        }
    });
}

void ResetModuleState() {
    gPLEntries.assign(1, PlayListEntry{});
    gSearchResults = QStringList{QString()};
    gCurrentPLName.clear();
    gSortAscending = false;
    gGenres.fill(QString());
    gJingles.fill(JingleSlot{});
    gDefBPMActive.fill(false);
    gLoadedEntryIndex.fill(QString());
}

}  // namespace velmora
