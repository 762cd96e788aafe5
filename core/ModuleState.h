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

// The console's shared state. Everything runs on the UI thread, so none of it is locked.
extern std::array<bool, 2> gDefBPMActive;
extern std::array<QString, 2> gLoadedEntryIndex;  // a deck's LoadedEntryIndex: decimal text, "" none

void ResetModuleState();  // back to program-start state (tests, console load)

}  // namespace velmora
