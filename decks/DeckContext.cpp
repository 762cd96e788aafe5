#include "decks/DeckContext.h"

#include "core/ModuleState.h"
#include "core/files/LineFormat.h"
#include "core/Trap.h"
#include "core/NumberText.h"
#include "playlists/PlaylistModel.h"

namespace velmora {

void checkDeck(int deck) {
    if (deck != 0 && deck != 1) raise(ErrSubscriptOutOfRange, QStringLiteral("Subscript out of range: deck %1").arg(deck));
}

AudioEngineInterface& DeckContext::dj() const {
    if (!engine) raise(ErrObjectNotSet, QStringLiteral("Object variable not set: the audio engine"));
    return *engine;
}

DeckState& DeckContext::deck(int d) {
    checkDeck(d);
    return decks[size_t(d)];
}

DeckDisplay& DeckContext::show(int d) const {
    checkDeck(d);
    return *display[size_t(d)];
}

const DeckControlSet& DeckContext::deckControls(int d) const {
    checkDeck(d);
    return controls.deck[size_t(d)];
}

bool DeckContext::holdsTrack(int d) { return !deck(d).loadedRecord.isEmpty(); }

QString DeckContext::loadedField(int d, TrackField field) { return splitRecord(deck(d).loadedRecord).value(field); }

QString DeckContext::linkedEntry(int d) {
    const QString index = gLoadedEntryIndex[size_t(d)].trimmed();
    bool ok = false;
    const int n = index.toInt(&ok);
    if (!ok || n < 1 || n > PlaylistEntryCount()) return QString();
    const QString id = loadedField(d, FieldTrackID).trimmed();
    return !id.isEmpty() && PlaylistEntryAt(n).TrackID.trimmed() == id ? index : QString();
}

void DeckContext::setLoadedField(int d, TrackField field, const QVariant& value) {
    if (!holdsTrack(d)) raise(ErrInvalidArgument, QStringLiteral("Deck %1 holds no track; nothing changed").arg(d + 1));
    const QString id = loadedField(d, FieldTrackID);
    bool sanitized = false;
    const QString changed = SetRecordField(deck(d).loadedRecord, field, value, &sanitized);
    if (sanitized)
        LogError(QStringLiteral("frmMain"), QStringLiteral("SetMP3Parameters"), ErrInvalidArgument,
                 QStringLiteral("CR, LF or \"\u00A6\" in the value for field %1 of %2 became a space").arg(field).arg(id));
    // Both decks may hold the track; each keeps every edit of it.
    for (int other = 0; other < kDeckCount; ++other) {
        if (!holdsTrack(other) || loadedField(other, FieldTrackID) != id) continue;
        const QString link = linkedEntry(other);
        deck(other).loadedRecord = other == d ? changed : SetRecordField(deck(other).loadedRecord, field, value);
        if (link.isEmpty()) continue;
        PlayListEntry entry = PlaylistEntryAt(link.toInt());
        entry.Detail = SetRecordField(entry.Detail, field, value);
        SetPlaylistEntry(link.toInt(), entry);
    }
}

void DeckContext::saveLoaded(int d) {
    const QString trackId = loadedField(d, FieldTrackID).trimmed();
    if (trackId.isEmpty()) raise(ErrInvalidArgument, QStringLiteral("Deck %1 holds no track; nothing saved").arg(d + 1));
    if (!hooks.SaveCatalog) raise(ErrObjectNotSet, QStringLiteral("Object variable not set: the save server"));
    const QString link = linkedEntry(d);
    hooks.SaveCatalog(link.isEmpty() ? 0 : toInteger32(link), trackId, deck(d).loadedRecord);
}

}  // namespace velmora
