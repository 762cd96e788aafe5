// The catalogue's line format: split, join, the id field and a new line from
// arbitrary values. (Finding a line by its id is the rewrite's target.)
#include "FuzzCheck.h"
#include "core/files/LineFormat.h"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString line = QString::fromUtf8(fuzz::bytesOf(data, size));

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
    return 0;
}
