/*
 * Converts equaliser values between fader positions, stored dB gains and the track's
 * tilde-separated EQ field, and builds the band tooltips. A bad item in a stored field is logged
 * in `problems` and read as 0, so one bad band never costs the other bands their values.
 */
#include "decks/EqValues.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "core/Units.h"
#include "core/NumberText.h"

namespace velmora::eq {

// Example: fader 50 gives 50 / 100 x 15 = 7.5, which rounds to 8; fader -10 gives -1.5, which
// rounds to -2.
qint16 dbFromFader(qint16 faderGain) { return qint16(roundHalfEven(double(faderGain) / 100.0 * kMaxDb)); }

qint16 faderFromDb(int db) {
    const int v = std::clamp(db, -kMaxDb, kMaxDb);
    // A zero gain returns 0 at once, so a flat band always shows its fader centred.
    if (v == 0) return 0;
    const float ratio = float(v) / float(kMaxDb);
    // Example: 5 dB gives 5 / 15 = 0.3333 as a single, times 100 = 33.33, which rounds to 33.
    // Going back, dbFromFader(33) = 4.95, which rounds to 5, so a stored gain survives the round
    // trip.
    return qint16(roundHalfEven(double(ratio) * 100.0));
}

StoredGains readEqField(const QString& field) {
    StoredGains out;
    const QStringList items = field.split(QLatin1Char('~'));
    for (int i = 0; i < kBands; ++i) {
        // A band with no item keeps the 0 from `StoredGains`' default; items past the tenth are
        // ignored.
        if (i >= items.size()) {
            out.problems << QStringLiteral("band %1 missing, read as 0").arg(i + 1);
            continue;
        }
        const std::optional<double> v = readFiniteNumber(items[i]);
        if (!v) {
            out.problems << QStringLiteral("band %1 \"%2\" is not a number, read as 0").arg(i + 1).arg(items[i]);
            continue;
        }
        // The value is rounded before it is clamped, so "15.4" reads as 15 with no problem logged,
        // while "16" is clamped to 15 and logged.
        const double r = roundHalfEven(*v);
        const double c = std::clamp(r, -double(kMaxDb), double(kMaxDb));
        if (c != r) out.problems << QStringLiteral("band %1 %2 dB clamped to %3").arg(i + 1).arg(items[i].trimmed()).arg(c);
        out.db[size_t(i)] = qint16(c);
    }
    return out;
}

QString eqField(const Gains& db) {
    return joinTildeList(db);
}

QString bandToolTip(int frequencyHz) {
    if (frequencyHz < 1000) return QString::number(frequencyHz) + QStringLiteral("Hz");
    // Example: 1250 Hz gives 12.5 tenths, which rounds half to even to 12, so the tooltip is
    // "1.2kHz". For 1000 Hz the 'g' format drops the trailing zero and gives "1kHz".
    const double tenths = roundHalfEven(double(frequencyHz) / 100.0);
    return QLocale().toString(tenths / 10.0, 'g', 12) + QStringLiteral("kHz");
}

}  // namespace velmora::eq
