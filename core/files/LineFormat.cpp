/*
 * Writes and reads single catalogue lines. Free-text values are cleaned of characters that would
 * break a line, and file paths are either accepted unchanged or refused. Ids are read from the
 * first field and turned into numbers, and complete new lines are assembled. makeNewTrackLine
 * relies on pathLineProblem and sanitizeFieldValue, while sameTrackLine relies on splitRecord.
 */
#include "core/files/LineFormat.h"

#include <QStringDecoder>
#include <limits>

namespace velmora {

QString sanitizeFieldValue(const QString& value, bool* changed) {
    QString out = value;
    bool any = false;
    for (QChar& c : out) {
        // Each offending character is replaced by one space, so the value keeps its length. U+00A6
        // is the separator's first and last character.
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0x00A6)) {
            c = QLatin1Char(' ');
            any = true;
        }
    }
    if (changed) *changed = any;
    return out;
}

// For example, "A¦²¦B" gives a first separator at index 1, not 5, and is refused.
QString pathLineProblem(const QString& path) {
    if (path.contains(QLatin1Char('\r')) || path.contains(QLatin1Char('\n')))
        return QStringLiteral("it holds a line break");
    // Read back as the line's readers do: the value runs to the first separator.
    if ((path + kFieldSeparator).indexOf(kFieldSeparator) != path.size())
        return QStringLiteral("it holds the catalogue's field separator \"%1\"").arg(kFieldSeparator);
    return {};
}

QString pathLineProblem(QByteArrayView nativePath) {
    // The whole view is decoded in one call, so hasError covers every byte, including a sequence
    // cut off at the end.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(nativePath);
    if (decoder.hasError()) return QStringLiteral("its name is not valid UTF-8");
    return pathLineProblem(text);
}

QString trackIdOfLine(const QString& line) {
    // A blank line or one without the leading separator has no id.
    if (!line.startsWith(kFieldSeparator)) return {};
    const qsizetype from = kFieldSeparator.size();
    const qsizetype end = line.indexOf(kFieldSeparator, from);
    // With no second separator, the rest of the line is the id, as in "¦²¦TRKID7" giving "TRKID7".
    return end < 0 ? line.mid(from) : line.mid(from, end - from);
}

bool sameTrackLine(const QString& a, const QString& b) {
    // Identical lines match even when they lack the separator.
    if (a == b) return true;
    if (!a.startsWith(kFieldSeparator) || !b.startsWith(kFieldSeparator)) return false;
    const QStringList x = splitRecord(a);
    const QStringList y = splitRecord(b);
    // value() yields "" for a missing field, so two short lines without a path field match on id
    // alone.
    return x.value(FieldTrackID) == y.value(FieldTrackID) && x.value(FieldFilePath) == y.value(FieldFilePath);
}

bool trackNumberOf(const QString& trackId, qint64* number) {
    QString digits = trackId;
    // Every occurrence of the prefix is removed, not only a leading one. Then surrounding spaces
    // are trimmed, so "TRKID 12 " gives 12, while "TRKID" alone leaves "" and fails.
    digits.remove(kTrackIdPrefix);
    bool ok = false;
    const qint64 n = digits.trimmed().toLongLong(&ok);
    if (ok && number) *number = n;
    return ok;
}

bool trackNumberInRange(const QString& trackId, qint64* number) {
    qint64 n = 0;
    // "TRKID3000000000" parses but exceeds 2147483647, so it returns false and leaves `number`
    // untouched.
    if (!trackNumberOf(trackId, &n) || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
        return false;
    if (number) *number = n;
    return true;
}

QString makeNewTrackLine(qint64 trackNumber, const QString& songName, const QString& artistName,
                         const QString& category, const QString& year, const QString& dateAdded,
                         const QString& filePath, bool* sanitized) {
    if (sanitized) *sanitized = false;
    // A refused path returns "" with `sanitized` already false.
    if (!pathLineProblem(filePath).isEmpty()) return {};
    bool any = false;
    auto clean = [&any](const QString& v) {
        bool changed = false;
        QString out = sanitizeFieldValue(v, &changed);
        any = any || changed;
        return out;
    };
    // Ten zeros joined by "~" fill the EQ and cue-point fields. With the leading empty field,
    // rating 0, volume 75 and BPM 0, the list has TrackFieldCount entries.
    const QString zeros = QStringLiteral("0~0~0~0~0~0~0~0~0~0");
    const QStringList fields{QString(),
                             kTrackIdPrefix + QString::number(trackNumber),
                             clean(songName),
                             clean(artistName),
                             clean(category),
                             clean(year),
                             QStringLiteral("0"),
                             clean(dateAdded),
                             filePath,
                             QStringLiteral("75"),
                             QStringLiteral("0"),
                             zeros,
                             zeros};
    // This is set only after every value has been cleaned, so it reports whether any of them
    // changed.
    if (sanitized) *sanitized = any;
    return joinRecord(fields);
}

}  // namespace velmora
