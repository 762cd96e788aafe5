#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>

#include "core/files/LineFormat.h"
#include <array>
#include <vector>

namespace velmora {

// One entry of the current playlist: the track id, its whole catalogue line and
// whether the track has been loaded onto a deck.
struct PlayListEntry {
    QString TrackID;
    QString Detail;
    bool Played = false;
};

// One jingle pad: the MP3 file ("Empty" for an empty slot), start and stop in
// milliseconds and the volume 0..100.
struct JingleSlot {
    QString Path;
    qint32 Start = 0;
    qint32 Stop = 0;
    quint8 Vol = 0;
};

// Set when the program's shut-down begins (File > Quit, the close button, a
// session end): every long loop that yields to the event loop stops at its next
// step, so the program ends at once and no loop writes on after it.
// It is read and set on the UI thread only, so it is not locked.
bool ProgramEnding();
void SetProgramEnding(bool ending);

void ResetModuleState();  // back to program-start state (tests, console load)

}  // namespace velmora
