// The catalogue's line format: split, join, the id field, a new line from
// arbitrary values, and finding a line by its id in a whole text.
#include "FuzzCheck.h"
#include "core/files/LineFormat.h"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> parts = fuzz::partsOf(fuzz::bytesOf(data, size), 2);
    const QString line = QString::fromUtf8(parts.at(0));

    // Split and join are exact inverses.
    const QStringList fields = splitRecord(line);
    FUZZ_CHECK(!fields.isEmpty());
    FUZZ_CHECK(joinRecord(fields) == line);

    // The id of a line is its field 1 exactly when the line starts with the separator.
    const QString id = trackIdOfLine(line);
    if (line.startsWith(kFieldSeparator)) FUZZ_CHECK(fields.size() >= 2 && id == fields.at(1));
    else FUZZ_CHECK(id.isEmpty());

    // A sanitised value keeps its length and holds nothing that splits a line.
    for (const QString& field : fields) {
        bool changed = true;
        const QString clean = sanitizeFieldValue(field, &changed);
        FUZZ_CHECK(clean.size() == field.size());
        FUZZ_CHECK(changed == (clean != field));
        FUZZ_CHECK(!clean.contains(QLatin1Char('\r')) && !clean.contains(QLatin1Char('\n')) &&
                   !clean.contains(QChar(0x00A6)));
    }

    // A new line built from any values has thirteen fields, its own id, one line,
    // and the path exactly as given; a path the line cannot hold gives no line.
    const qint64 number = static_cast<qint64>(size) * 7919 - 3;
    auto field = [&fields](int i) { return i < fields.size() ? fields.at(i) : QString(); };
    const QString made = makeNewTrackLine(number, field(0), field(1), field(2), field(3), field(4), field(5));
    if (!pathLineProblem(field(5)).isEmpty()) {
        FUZZ_CHECK(made.isEmpty());
    } else {
        FUZZ_CHECK(splitRecord(made).size() == TrackFieldCount);
        FUZZ_CHECK(splitRecord(made).at(FieldFilePath) == field(5));
        FUZZ_CHECK(trackIdOfLine(made) == kTrackIdPrefix + QString::number(number));
        qint64 back = 0;
        FUZZ_CHECK(trackNumberOf(trackIdOfLine(made), &back) && back == number);
        FUZZ_CHECK(!made.contains(QLatin1Char('\n')) && !made.contains(QLatin1Char('\r')));
    }

    // Looking a line up by id in a text: a hit starts a line and is that id's line.
    const QString text = QString::fromUtf8(parts.at(1));
    // An id comes from one line, so it never holds a line feed.
    QString wanted = id.isEmpty() ? field(1) : id;
    wanted.replace(QLatin1Char('\n'), QLatin1Char(' '));
    qsizetype start = -2;
    const QString found = findLineById(text, wanted, &start);
    if (start < 0) {
        FUZZ_CHECK(start == -1 && found.isEmpty());
    } else {
        FUZZ_CHECK(start == 0 || text.at(start - 1) == QLatin1Char('\n'));
        FUZZ_CHECK(text.mid(start).startsWith(found));
        FUZZ_CHECK(found.startsWith(kFieldSeparator + wanted + kFieldSeparator));
        FUZZ_CHECK(!found.contains(QLatin1Char('\n')));
    }
    return 0;
}
