#include "decks/DeckContext.h"

#include "core/ModuleState.h"
#include "core/files/LineFormat.h"
#include "core/Trap.h"
#include "core/NumberText.h"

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

void DeckContext::saveEntry(const QString& loadedEntryIndex, const QString& newRecord) const {
    const qint32 index = toInteger32(loadedEntryIndex);
    const QString trackId = playlist().ExtractField(loadedEntryIndex, FieldTrackID).trimmed();
    if (trackId.isEmpty() || newRecord.isEmpty())
        raise(ErrInvalidArgument, QStringLiteral("No track id or line for playlist entry %1; nothing saved").arg(loadedEntryIndex));
    if (!hooks.SaveCatalog) raise(ErrObjectNotSet, QStringLiteral("Object variable not set: the save server"));
    hooks.SaveCatalog(index, trackId, newRecord);
}

}  // namespace velmora
