#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace velmora {

// A finite number read from text, trimmed, in the C locale or else in the
// user's locale; nothing for an empty text, a word, "inf" or "nan".
std::optional<double> readFiniteNumber(const QString& text);

// The text as a 16-bit integer, rounded half to even; raises a type mismatch for
// a text that is no number and an overflow outside -32768..32767.
qint16 toInteger16(const QString& text);
// The same for 32-bit integers.
qint32 toInteger32(const QString& text);

// Whole numbers as a "~" list, the way a track's line keeps its EQ gains and cue points.
template <class Numbers>
QString joinTildeList(const Numbers& numbers) {
    QStringList parts;
    for (auto v : numbers) parts << QString::number(v);
    return parts.join(QLatin1Char('~'));
}

}  // namespace velmora
