#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace velmora::pellwick {

// The JSON-lines conversation between the console and Pellwick: one object per
// line on Pellwick's standard input (commands) and standard output (events).

// The failure reason of a save whose track id is in no catalogue line: the
// console does not tell the user of it (the track was deleted meanwhile).
inline const QString kEntryNotFound = QStringLiteral("Entry Not Found");

// One request to replace a track's catalogue line.
struct SaveRequest {
    qint32 index = 0;  // the console's playlist index, handed back untouched
    QString trackId;
    QString detail;    // the complete new catalogue line, without a line end
};

struct Command {
    enum Kind { Init, Save, Invalid };
    Kind kind = Invalid;
    QString catalogFile;   // Init
    SaveRequest request;   // Save; for Invalid, whatever could be read of it
    bool hasIndex = false;
    bool hasTrackId = false;
    QString error;         // Invalid: why the line was not understood
};

struct Event {
    enum Kind { Ready, Saved, Failure, Waiting, Invalid };
    Kind kind = Invalid;
    qint32 index = 0;
    bool hasIndex = false;
    qint32 waitMs = 0;    // Waiting: how long Pellwick may now be silent (a lock wait)
    QString trackId;      // Failure about a request
    QString detail;       // Saved; Failure about a request (to tell it from a newer one of the same track)
    bool hasDetail = false;
    QString reason;       // Failure
};

Command parseCommand(QByteArrayView line);
Event parseEvent(QByteArrayView line);

// Each returns one line, ended by LF.
QByteArray initCommandLine(const QString& catalogFile);
QByteArray saveCommandLine(const SaveRequest& request);
QByteArray readyEventLine();
QByteArray savedEventLine(qint32 index, const QString& detail);
QByteArray failureEventLine(const QString& reason);
QByteArray failureEventLine(const QString& reason, const SaveRequest& request);
// A failure about a request of which only some fields were readable.
QByteArray failureEventLine(const QString& reason, const Command& partial);
// Pellwick waits up to `ms` for the catalogue lock, which another writer holds:
// it may say nothing for that long, and the waiting requests are still its own.
QByteArray waitingEventLine(qint32 ms, const QString& reason);

}  // namespace velmora::pellwick
