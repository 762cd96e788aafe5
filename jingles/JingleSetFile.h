#pragma once
#include <QString>
#include <QStringList>
#include <array>

#include "core/ModuleState.h"

namespace velmora {

// A jingle set: the ten slots of the jingle pad, kept in Catalogs/Jingles/<name>.jgl
// under the data folder. The file has ten lines, slot 0 first, each the slot's
// path, start, stop and volume joined by "¦²¦" (no leading separator), written as
// UTF-8 with CR LF; a file in Windows-1252, as other programs write them, is read as it is.
inline constexpr int kJingleSlotCount = 10;
using JingleSet = std::array<JingleSlot, kJingleSlotCount>;

// The volume a slot gets when the editor assigns it.
inline constexpr quint8 kAssignedJingleVolume = 75;
// The path of a slot filled from a missing line (the box shows it).
inline const QString kEmptyJinglePath = QStringLiteral("Empty");

// A slot that plays nothing: "Empty", 0, 0, 0.
JingleSlot emptyJingleSlot();
// A slot whose Stop is 0 starts nothing when its pad is pressed.
inline bool jingleSlotIsEmpty(const JingleSlot& slot) { return slot.Stop == 0; }

// The slot's tool tip: "Path:<path> Start:<start> Stop:<stop> Vol:<vol>".
QString jingleToolTip(const JingleSlot& slot);

// The file of a set name.
QString jingleSetFilePath(const QString& name);
// Why a set name cannot name a file ("" when it can): empty after trimming,
// "." or "..", or holding "/", "\" or NUL. The name is a file name in the
// jingle folder and nothing else.
QString jingleSetNameProblem(const QString& name);

// The file's text for a set: ten lines, each ended by CR LF.
QString formatJingleSet(const JingleSet& table);

// What reading a set's text gives: all ten slots and, per slot that had to be
// corrected, a note for the log ("line 4: ...").
struct JingleSetReading {
    JingleSet table;
    QStringList corrections;
};
// Reads a set's text whole. Missing lines (fewer than ten) give "Empty" slots;
// lines after the tenth are ignored. A line with fewer than four fields, a
// number that is no number, a start or stop outside 32 bits or a volume outside
// 0..255 raises a Failure naming the line, so the caller keeps its current set.
// A volume above 100 is clamped to 100; a negative start or a stop before the
// start makes the slot empty. Both are noted in `corrections`.
JingleSetReading parseJingleSet(const QString& text);

// Writes the set file atomically (a temporary file renamed over the old one).
// Raises a Failure for a name that cannot be a file name or a failed write; the
// old file is then untouched.
void writeJingleSetFile(const QString& name, const JingleSet& table);
// Reads the set file of a name. Raises a Failure for a bad name, a missing or
// unreadable file, or a bad line (see parseJingleSet).
JingleSetReading readJingleSetFile(const QString& name);

// The names of the saved sets: every regular file of the jingle folder whose
// name ends in ".jgl" (exact case), less that ending, names starting with "."
// included, sorted without regard to case. A file called ".jgl" (no name) is
// left out: it cannot be loaded by a name. Raises a Failure when the folder
// cannot be read.
QStringList jingleSetNames();

}  // namespace velmora
