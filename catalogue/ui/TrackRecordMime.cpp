/*
 * Packs a catalogue line into drag data under the private type as UTF-8 and reads it back,
 * refusing foreign data.
 */
#include "catalogue/ui/TrackRecordMime.h"

#include <QMimeData>

namespace velmora {

QMimeData* makeTrackRecordMime(const QString& record) {
    auto* data = new QMimeData;
    data->setData(kTrackRecordMimeType, record.toUtf8());
    return data;
}

bool trackRecordFromMime(const QMimeData* data, QString* record) {
    if (!data || !data->hasFormat(kTrackRecordMimeType)) return false;
    const QString text = QString::fromUtf8(data->data(kTrackRecordMimeType));
    // An empty payload counts as no record.
    if (text.isEmpty()) return false;
    if (record) *record = text;
    return true;
}

}  // namespace velmora
