/*
 * Turns result lines into sort keys and sorted lists: resultSortKey picks one field of a split
 * record and pads it when numeric, and sortedResults builds collator keys for that field and for
 * the whole record once per record, sorts lightweight index items, then copies the records out in
 * either direction.
 */
#include "catalogue/ui/ResultSorting.h"

#include <QCollator>
#include <algorithm>
#include <numeric>
#include <vector>

#include "core/Clock.h"
#include "core/Trap.h"
#include "core/files/LineFormat.h"

namespace velmora {

QString resultSortKey(const QString& record, TrackField field, bool numeric) {
    const QStringList fields = splitRecord(record);
    if (field < 0 || field >= fields.size())
        raise(ErrSubscriptOutOfRange,
              QStringLiteral("Subscript out of range: a result has no field %1 to sort by").arg(field));
    const QString& text = fields.at(field);
    if (!numeric) return text;
    // Example: "42" becomes "0000000000" + "42" cut to "0000000042"; a field longer than ten
    // characters keeps only its last ten.
    return (QStringLiteral("0000000000") + text).right(10);
}

QStringList sortedResults(const QStringList& records, TrackField field, bool numeric, bool ascending) {
    QCollator collator(regionalLocale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    struct Item {
        QCollatorSortKey key;
        QCollatorSortKey record;
        qsizetype index;
    };
    std::vector<Item> items;
    items.reserve(static_cast<size_t>(records.size()));
    // Every key is built before sorting starts, so a short record raises here and no partial list
    // is returned.
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QString& r = records.at(i);
        // Folded first: the plain C locale's sort keys would otherwise keep case apart.
        items.push_back({collator.sortKey(resultSortKey(r, field, numeric).toCaseFolded()),
                         collator.sortKey(r.toCaseFolded()), i});
    }
    std::sort(items.begin(), items.end(), [&records](const Item& a, const Item& b) {
        if (const int k = a.key.compare(b.key)) return k < 0;
        if (const int r = a.record.compare(b.record)) return r < 0;
        // Records equal apart from case: exact text, then file order, so the
        // order is total and a descending sort is its exact reverse.
        if (const int x = records.at(a.index).compare(records.at(b.index))) return x < 0;
        // The final index tie-break keeps the comparator a strict ordering that std::sort can rely
        // on.
        return a.index < b.index;
    });
    QStringList out;
    out.reserve(records.size());
    if (ascending) {
        for (const Item& it : items) out.append(records.at(it.index));
    } else {
        // Walking the sorted items backwards, rather than sorting again with the comparison
        // flipped, keeps tied records in exactly reversed order.
        for (auto it = items.rbegin(); it != items.rend(); ++it) out.append(records.at(it->index));
    }
    return out;
}

}  // namespace velmora
