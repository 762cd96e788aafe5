/*
 * Reads and writes a track's cue field. readCueField splits the tilde-separated text into ten
 * millisecond slots and leaves a slot at 0 when it is missing or unusable, noting each such case
 * in problems. cueField joins the slots back with tildes.
 */
#include "decks/CueList.h"

#include <limits>

#include "core/Units.h"
#include "core/NumberText.h"

namespace velmora::cues {

Field readCueField(const QString& field) {
    Field out;
    const QStringList items = field.split(QLatin1Char('~'));
    // An empty or blank field returns all ten zeros with a single problem, not one per slot.
    if (field.trimmed().isEmpty()) {
        out.problems << QStringLiteral("no cue points stored, all read as 0");
        return out;
    }
    if (items.size() < kSlots)
        out.problems << QStringLiteral("%1 cue points stored, the rest read as 0").arg(items.size());
    // Items past the tenth are ignored without a problem.
    for (int i = 0; i < kSlots && i < items.size(); ++i) {
        const std::optional<double> v = readFiniteNumber(items[i]);
        const double r = v ? roundHalfEven(*v) : 0.0;
        // The rounded value is range-checked before the cast, so a huge number reads as 0 rather
        // than wrapping. For example, "1500.5" rounds half to even to 1500.
        if (!v || r < double(std::numeric_limits<qint32>::min()) || r > double(std::numeric_limits<qint32>::max())) {
            out.problems << QStringLiteral("cue %1 \"%2\" is not a position, read as 0").arg(i).arg(items[i]);
            continue;
        }
        out.ms[size_t(i)] = qint32(r);
    }
    return out;
}

QString cueField(const Slots& ms) {
    return joinTildeList(ms);
}

}  // namespace velmora::cues
