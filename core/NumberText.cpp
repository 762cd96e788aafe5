/*
 * Reads numbers from text through readFiniteNumber, which the 16- and 32-bit integer conversions
 * share before rounding and range checking.
 */
#include "core/NumberText.h"

#include <QLocale>
#include <cmath>
#include <limits>

#include "core/Trap.h"
#include "core/Units.h"
#include "core/files/QuotedInput.h"

namespace velmora {

std::optional<double> readFiniteNumber(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    // The C locale first, so "1.5" reads the same on every system.
    double v = QLocale::c().toDouble(t, &ok);
    if (!ok) v = QLocale().toDouble(t, &ok);  // the user's locale (the default follows the system)
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

namespace {
template <class Int>
Int toInteger(const QString& text) {
    const std::optional<double> v = readFiniteNumber(text);
    if (!v) raise(ErrTypeMismatch, QStringLiteral("Type mismatch: %1 is not a number").arg(quotedInput(text)));
    // Half to even before the range check: "2.5" gives 2, "32767.5" gives 32768 and overflows,
    // "-32768.4" gives -32768.
    const double r = roundHalfEven(*v);
    if (r < double(std::numeric_limits<Int>::min()) || r > double(std::numeric_limits<Int>::max()))
        raise(ErrOverflow, QStringLiteral("Overflow: %1").arg(text));
    return Int(r);
}
}  // namespace

qint16 toInteger16(const QString& text) { return toInteger<qint16>(text); }
qint32 toInteger32(const QString& text) { return toInteger<qint32>(text); }

}  // namespace velmora
