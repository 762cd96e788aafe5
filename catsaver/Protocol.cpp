/*
 * Encodes and decodes the JSON-lines messages passed between the console and the save server.
 * parseCommand turns a line read by the server into an init, save or invalid command, and
 * parseEvent turns a line written by the server into an event. Each builder writes one compact
 * JSON object ended by LF. Both parsers rely on parseObject, which strips trailing line ends and
 * accepts only an object, and on readInt32 for integers. Invalid input keeps whatever fields it
 * could read, so a failure can echo them back.
 */
#include "catsaver/Protocol.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>
#include <limits>

#include "core/files/QuotedInput.h"

namespace velmora::pellwick {

namespace {

QByteArray lineOf(const QJsonObject& object) {
    // Compact JSON escapes any newline inside a string, so each message stays on one physical line
    // and the added LF is the only frame delimiter readers split on.
    QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    bytes += '\n';
    return bytes;
}

// A JSON number that is a whole 32-bit integer.
bool readInt32(const QJsonValue& value, qint32* out) {
    // QJson keeps every number as a double, so checks here admit only finite, whole values inside
    // the qint32 range: 3.0 gives 3, while 2.5 and 2147483648 are refused.
    if (!value.isDouble()) return false;
    const double d = value.toDouble();
    if (!std::isfinite(d) || d != std::trunc(d)) return false;
    if (d < std::numeric_limits<qint32>::min() || d > std::numeric_limits<qint32>::max()) return false;
    *out = static_cast<qint32>(d);
    return true;
}

bool parseObject(QByteArrayView line, QJsonObject* object, QString* error) {
    QByteArrayView trimmed = line;
    while (!trimmed.isEmpty() && (trimmed.back() == '\r' || trimmed.back() == '\n')) trimmed.chop(1);
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(trimmed.toByteArray(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("Malformed message: %1").arg(parseError.errorString());
        return false;
    }
    // Valid JSON that is an array or a bare value such as 5 is still refused.
    if (!doc.isObject()) {
        *error = QStringLiteral("Malformed message: not a JSON object");
        return false;
    }
    *object = doc.object();
    return true;
}

}  // namespace

Command parseCommand(QByteArrayView line) {
    Command command;
    QJsonObject object;
    if (!parseObject(line, &object, &command.error)) return command;
    // A missing or non-string op reads as empty and falls through to the "no op" error.
    const QString op = object.value(QLatin1String("op")).toString();
    if (op == QLatin1String("init")) {
        const QJsonValue file = object.value(QLatin1String("catalogFile"));
        // An empty path is refused, so an init never sets the catalogue file to empty.
        if (!file.isString() || file.toString().isEmpty()) {
            command.error = QStringLiteral("Malformed message: init needs a catalogFile");
            return command;
        }
        command.kind = Command::Init;
        command.catalogFile = file.toString();
        return command;
    }
    if (op == QLatin1String("save")) {
        const QJsonValue index = object.value(QLatin1String("index"));
        const QJsonValue trackId = object.value(QLatin1String("trackId"));
        const QJsonValue detail = object.value(QLatin1String("detail"));
        // hasIndex and hasTrackId are kept even when the command turns out invalid, so
        // failureEventLine(reason, partial) can echo the fields that were valid. Problems are
        // reported in the order index, trackId, detail, and only the first one found is named.
        command.hasIndex = readInt32(index, &command.request.index);
        command.hasTrackId = trackId.isString();
        command.request.trackId = trackId.toString();
        // A non-string detail reads as empty here; the isString check below is what refuses it.
        command.request.detail = detail.toString();
        if (!command.hasIndex) {
            command.error = QStringLiteral("Malformed message: save needs an integer index");
        } else if (!command.hasTrackId) {
            command.error = QStringLiteral("Malformed message: save needs a trackId text");
        } else if (!detail.isString()) {
            command.error = QStringLiteral("Malformed message: save needs a detail text");
        } else {
            command.kind = Command::Save;
        }
        return command;
    }
    command.error = op.isEmpty() ? QStringLiteral("Malformed message: no op")
                                 : QStringLiteral("Malformed message: unknown op %1").arg(quotedInput(op));
    return command;
}

Event parseEvent(QByteArrayView line) {
    Event event;
    QJsonObject object;
    QString error;
    if (!parseObject(line, &object, &error)) {
        event.reason = error;
        return event;
    }
    // Every field is read up front whatever the event kind, so absent ones stay empty or false.
    const QString ev = object.value(QLatin1String("ev")).toString();
    event.hasIndex = readInt32(object.value(QLatin1String("index")), &event.index);
    event.trackId = object.value(QLatin1String("trackId")).toString();
    event.hasDetail = object.value(QLatin1String("detail")).isString();
    event.detail = object.value(QLatin1String("detail")).toString();
    event.reason = object.value(QLatin1String("reason")).toString();
    if (ev == QLatin1String("ready")) {
        event.kind = Event::Ready;
    } else if (ev == QLatin1String("saved") && event.hasIndex && event.hasDetail) {
        event.kind = Event::Saved;
    } else if (ev == QLatin1String("failure")) {
        event.kind = Event::Failure;
    } else if (ev == QLatin1String("waiting") && readInt32(object.value(QLatin1String("ms")), &event.waitMs) &&
               event.waitMs >= 0) {
        event.kind = Event::Waiting;
    } else {
        // The whole raw line goes into the reason, so the unreadable event can be shown as
        // received.
        event.reason = QStringLiteral("Unknown event: %1").arg(QString::fromUtf8(line));
    }
    return event;
}

QByteArray initCommandLine(const QString& catalogFile) {
    return lineOf(QJsonObject{{QStringLiteral("op"), QStringLiteral("init")}, {QStringLiteral("catalogFile"), catalogFile}});
}

QByteArray saveCommandLine(const SaveRequest& request) {
    return lineOf(QJsonObject{{QStringLiteral("op"), QStringLiteral("save")},
                              {QStringLiteral("index"), request.index},
                              {QStringLiteral("trackId"), request.trackId},
                              {QStringLiteral("detail"), request.detail}});
}

QByteArray readyEventLine() { return lineOf(QJsonObject{{QStringLiteral("ev"), QStringLiteral("ready")}}); }

QByteArray savedEventLine(qint32 index, const QString& detail) {
    return lineOf(QJsonObject{{QStringLiteral("ev"), QStringLiteral("saved")},
                              {QStringLiteral("index"), index},
                              {QStringLiteral("detail"), detail}});
}

QByteArray failureEventLine(const QString& reason) {
    return lineOf(QJsonObject{{QStringLiteral("ev"), QStringLiteral("failure")}, {QStringLiteral("reason"), reason}});
}

// Used when a request is refused: the whole request is echoed, so the console can tell which save
// failed.
QByteArray failureEventLine(const QString& reason, const SaveRequest& request) {
    return lineOf(QJsonObject{{QStringLiteral("ev"), QStringLiteral("failure")},
                              {QStringLiteral("index"), request.index},
                              {QStringLiteral("trackId"), request.trackId},
                              {QStringLiteral("detail"), request.detail},
                              {QStringLiteral("reason"), reason}});
}

// Used for lines that failed parsing: index and trackId appear only when they were read validly,
// and detail is never echoed.
QByteArray failureEventLine(const QString& reason, const Command& partial) {
    QJsonObject object{{QStringLiteral("ev"), QStringLiteral("failure")}, {QStringLiteral("reason"), reason}};
    if (partial.hasIndex) object.insert(QStringLiteral("index"), partial.request.index);
    if (partial.hasTrackId) object.insert(QStringLiteral("trackId"), partial.request.trackId);
    return lineOf(object);
}

QByteArray waitingEventLine(qint32 ms, const QString& reason) {
    return lineOf(QJsonObject{{QStringLiteral("ev"), QStringLiteral("waiting")},
                              {QStringLiteral("ms"), ms},
                              {QStringLiteral("reason"), reason}});
}

}  // namespace velmora::pellwick
