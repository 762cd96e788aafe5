#pragma once
#include <QString>
#include <QtGlobal>

namespace velmora::audiotext {

// Parts of a track time in milliseconds: hours, minutes, seconds and the
// fraction in tenths of a second (what the deck clock shows).
struct TimeParts {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int tenths = 0;
    int millis = 0;
};

inline TimeParts splitTime(qint64 ms) {
    if (ms < 0) ms = 0;
    TimeParts p;
    p.millis = int(ms % 1000);
    p.tenths = p.millis / 100;
    const qint64 totalSeconds = ms / 1000;
    p.seconds = int(totalSeconds % 60);
    p.minutes = int((totalSeconds / 60) % 60);
    p.hours = int(totalSeconds / 3600);
    return p;
}

inline QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }
inline QString three(int v) { return QStringLiteral("%1").arg(v, 3, 10, QLatin1Char('0')); }

// A track length: "mm:ss:fff" under an hour, "h:mm:ss:fff" from an hour,
// "00:00:000" when nothing is loaded.
inline QString durationText(qint64 ms) {
    const TimeParts p = splitTime(ms);
    const QString tail = two(p.minutes) + QLatin1Char(':') + two(p.seconds) + QLatin1Char(':') + three(p.millis);
    if (p.hours > 0) return QString::number(p.hours) + QLatin1Char(':') + tail;
    return tail;
}

// A position as "hh:mm:ss:fff", every part zero-padded.
inline QString positionText(qint64 ms) {
    const TimeParts p = splitTime(ms);
    return two(p.hours) + QLatin1Char(':') + two(p.minutes) + QLatin1Char(':') + two(p.seconds) + QLatin1Char(':') +
           three(p.millis);
}

}  // namespace velmora::audiotext
