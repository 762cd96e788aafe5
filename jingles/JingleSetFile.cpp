/*
 * Turns a jingle set into the text of its file and back, and reads, writes and lists those files
 * in the jingle folder. Each entry point that takes a set name checks it with jingleSetNameProblem
 * before building a path, so a name can only point at a file directly inside jinglesFolder().
 * Reading runs readTextFile, then parseJingleSet, and any Failure from parsing is raised again
 * with the file's path in front. Writing runs formatJingleSet, then writeTextFileAtomic. A bad
 * field stops the whole read, while a volume above 100 or a bad start/stop stretch is corrected
 * and noted in the reading's corrections.
 */
#include "jingles/JingleSetFile.h"

#include <QDir>
#include <QFileInfo>

#include "core/NumberText.h"
#include "core/Trap.h"
#include "core/files/DataFolder.h"
#include "core/files/LineFormat.h"
#include "core/files/TextFile.h"

namespace velmora {
namespace {
// Appended by jingleSetFilePath and stripped again by jingleSetNames, which compares it
// case-sensitively, so a file ending in ".JGL" is never listed.
const QString kExtension = QStringLiteral(".jgl");

// One field of a line as a whole number within [low, high], for the line's failure message.
qint32 fieldNumber(const QString& text, qint64 low, qint64 high, int line, const char* field) {
    // A text that does not convert keeps the conversion's own error number but gets a message
    // naming the line and field.
    qint32 v = 0;
    try {
        v = toInteger32(text);
    } catch (const Failure& f) {
        raise(f.number(), QStringLiteral("Line %1: %2 \"%3\" is not a whole number in range")
                              .arg(line).arg(QLatin1String(field), text));
    }
    if (v < low || v > high)
        raise(ErrOverflow, QStringLiteral("Line %1: %2 %3 is outside %4..%5").arg(line).arg(QLatin1String(field)).arg(v).arg(low).arg(high));
    return v;
}
}  // namespace

JingleSlot emptyJingleSlot() { return JingleSlot{kEmptyJinglePath, 0, 0, 0}; }

QString jingleToolTip(const JingleSlot& slot) {
    return QStringLiteral("Path:%1 Start:%2 Stop:%3 Vol:%4").arg(slot.Path).arg(slot.Start).arg(slot.Stop).arg(slot.Vol);
}

// The name is not checked here, and the callers in this file check it with jingleSetNameProblem
// first.
QString jingleSetFilePath(const QString& name) { return jinglesFolder() + QLatin1Char('/') + name + kExtension; }

// The checks run in order and only the first problem is returned; a name made only of spaces is
// refused although it is not empty.
QString jingleSetNameProblem(const QString& name) {
    if (name.trimmed().isEmpty()) return QStringLiteral("A jingle set needs a name");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("\"%1\" names a folder, not a jingle set").arg(name);
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QStringLiteral("A jingle set's name cannot hold \"/\" or \"\\\": \"%1\"").arg(name);
    if (name.contains(QChar(0))) return QStringLiteral("A jingle set's name cannot hold a NUL character");
    return QString();
}

// One line per slot in slot order, holding the same four fields in the same order that
// parseJingleSet reads back.
QString formatJingleSet(const JingleSet& table) {
    QStringList lines;
    for (const JingleSlot& s : table)
        lines << QStringList{s.Path, QString::number(s.Start), QString::number(s.Stop), QString::number(s.Vol)}.join(kFieldSeparator);
    return joinLinesCrLf(lines);
}

JingleSetReading parseJingleSet(const QString& text) {
    const QStringList lines = splitLines(text);
    JingleSetReading r;
    // Exactly kJingleSlotCount passes, so every slot of the table is filled and lines past the
    // tenth are never looked at.
    for (int i = 0; i < kJingleSlotCount; ++i) {
        if (i >= lines.size()) {
            r.table[size_t(i)] = emptyJingleSlot();
            continue;
        }
        const int lineNo = i + 1;
        const QStringList f = lines.at(i).split(kFieldSeparator);
        // Only the first four fields are read; any further fields are ignored.
        if (f.size() < 4) raise(ErrSubscriptOutOfRange, QStringLiteral("Line %1 holds %2 of the 4 fields of a slot").arg(lineNo).arg(f.size()));
        JingleSlot s;
        s.Path = f.at(0);
        s.Start = fieldNumber(f.at(1), INT32_MIN, INT32_MAX, lineNo, "start");
        s.Stop = fieldNumber(f.at(2), INT32_MIN, INT32_MAX, lineNo, "stop");
        // The volume is checked in two stages: outside 0..255 the whole read fails, while 101..255
        // is clamped below. Example: "180" becomes 100, with a correction note.
        qint32 vol = fieldNumber(f.at(3), 0, 255, lineNo, "volume");
        if (vol > 100) {
            r.corrections << QStringLiteral("Line %1: volume %2 clamped to 100").arg(lineNo).arg(vol);
            vol = 100;
        }
        // vol now lies in 0..100, so it fits quint8.
        s.Vol = quint8(vol);
        // Example: start 5000 and stop 3000 make the slot empty, with a note. Start 0 and stop 0
        // pass this test, but jingleSlotIsEmpty still treats the slot as empty because Stop is 0.
        if (s.Start < 0 || s.Stop < s.Start) {
            r.corrections << QStringLiteral("Line %1: the stretch %2..%3 ms is not inside a track; the slot is empty")
                                 .arg(lineNo).arg(s.Start).arg(s.Stop);
            s = emptyJingleSlot();
        }
        r.table[size_t(i)] = s;
    }
    return r;
}

void writeJingleSetFile(const QString& name, const JingleSet& table) {
    const QString problem = jingleSetNameProblem(name);
    // The name is refused before any file work, so a bad name never reaches the folder.
    if (!problem.isEmpty()) raise(ErrInvalidArgument, problem);
    const QString path = jingleSetFilePath(name);
    QString error;
    // The file layer's message already names the file and says why.
    if (!writeTextFileAtomic(path, formatJingleSet(table), &error)) raise(ErrPathFileAccess, error);
}

JingleSetReading readJingleSetFile(const QString& name) {
    const QString problem = jingleSetNameProblem(name);
    if (!problem.isEmpty()) raise(ErrInvalidArgument, problem);
    const QString path = jingleSetFilePath(name);
    const TextReadResult file = readTextFile(path);
    // exists is tested before ok, so a missing file raises ErrFileNotFound and not the general
    // access error.
    if (!file.exists) raise(ErrFileNotFound, QStringLiteral("File not found: %1").arg(path));
    if (!file.ok) raise(ErrPathFileAccess, QStringLiteral("Cannot read %1: %2").arg(path, file.error));
    try {
        return parseJingleSet(file.text);
    } catch (const Failure& f) {
        // Keeps the parser's error number and puts the file's path in front of its message.
        raise(f.number(), QStringLiteral("%1: %2").arg(path, f.description()));
    }
}

QStringList jingleSetNames() {
    const QDir folder(jinglesFolder());
    // Unlike an empty folder, a folder that is missing or unreadable raises instead of giving an
    // empty list.
    if (!folder.exists() || !QFileInfo(folder.path()).isReadable())
        raise(ErrPathNotFound, QStringLiteral("Cannot read the jingle folder %1").arg(folder.path()));
    QStringList names;
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& fi : files) {
        const QString file = fi.fileName();
        // Skips files with another ending and the bare ".jgl", whose set name would be empty.
        if (!file.endsWith(kExtension, Qt::CaseSensitive) || file.size() == kExtension.size()) continue;
        names << file.left(file.size() - kExtension.size());
    }
    // Case-insensitive order with a case-sensitive tie-break, so names that differ only in case
    // keep a fixed order. "Morning" sorts before "morning" because 'M' has the lower code.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

}  // namespace velmora
