/*
 * Accessors of the deck context and the single path for editing a loaded track. The accessors
 * raise a subscript failure for a deck other than 0 or 1, and an object failure when no engine is
 * set. editLoadedTrack keeps the line from before the edit, storeField writes the field into every
 * deck holding the same track and into each one's still-linked playlist entry, an optional redraw
 * runs, and saveLine sends the line to the SaveCatalog hook and keeps the pre-edit line until the
 * save is settled.
 */
#include "decks/DeckContext.h"

#include <algorithm>

#include "core/files/LineFormat.h"
#include "core/Trap.h"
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

std::vector<QString>::iterator DeckContext::keptLineBefore(const QString& line) {
    // Returns the first kept line whose track matches by sameTrackLine, not by exact text.
    return std::find_if(lineBeforeUnconfirmedSave.begin(), lineBeforeUnconfirmedSave.end(),
                        [&](const QString& kept) { return sameTrackLine(kept, line); });
}

// An empty loadedRecord is the single mark of a deck holding no track.
bool DeckContext::holdsTrack(int d) { return !deck(d).loadedRecord.isEmpty(); }

QString DeckContext::loadedField(int d, TrackField field) { return splitRecord(deck(d).loadedRecord).value(field); }

std::optional<int> DeckContext::linkedEntry(int d) {
    const DeckState& st = deck(d);
    // A generation mismatch means the playlist was cleared or replaced since the load, so the link
    // is dropped.
    if (!st.loadedEntry || st.loadedEntryGeneration != playlist().PlaylistGeneration()) return std::nullopt;
    const int n = *st.loadedEntry;
    // Entries are counted from 1, so n must lie within 1 to the entry count.
    if (n < 1 || n > playlist().PlaylistEntryCount()) return std::nullopt;
    const QString id = loadedField(d, FieldTrackID).trimmed();
    // An empty id never links, and the entry must still carry the same trimmed id as the deck's
    // track.
    if (id.isEmpty() || playlist().PlaylistEntryAt(n).TrackID.trimmed() != id) return std::nullopt;
    return n;
}

namespace {

void storeField(DeckContext& ctx, int d, TrackField field, const QVariant& value) {
    if (!ctx.holdsTrack(d)) raise(ErrInvalidArgument, QStringLiteral("Deck %1 holds no track; nothing changed").arg(d + 1));
    // The id is read before the change so that the log names the track even when the id field
    // itself is edited.
    const QString id = ctx.loadedField(d, FieldTrackID);
    bool sanitized = false;
    const QString changed = SetRecordField(ctx.deck(d).loadedRecord, field, value, &sanitized);
    if (sanitized)
        LogError(QStringLiteral("frmMain"), QStringLiteral("SetMP3Parameters"), ErrInvalidArgument,
                 QStringLiteral("CR, LF or \"\u00A6\" in the value for field %1 of %2 became a space").arg(field).arg(id));
    // Both decks may hold the track; each keeps every edit of it. A track that
    // only shares the id (a catalogue edited by hand) has a file of its own.
    const QString before = ctx.deck(d).loadedRecord;
    for (int other = 0; other < kDeckCount; ++other) {
        if (!ctx.holdsTrack(other) || !sameTrackLine(ctx.deck(other).loadedRecord, before)) continue;
        // The link is looked up before the deck's line is overwritten, because linkedEntry
        // compares the entry's id with the deck's current line.
        const std::optional<int> link = ctx.linkedEntry(other);
        DeckState& st = ctx.deck(other);
        // Only the edited deck's change reports sanitizing, so the log entry is written once.
        st.loadedRecord = other == d ? changed : SetRecordField(st.loadedRecord, field, value);
        if (!link) continue;
        PlayListEntry entry = ctx.playlist().PlaylistEntryAt(*link);
        entry.Detail = SetRecordField(entry.Detail, field, value);
        ctx.playlist().SetPlaylistEntry(*link, entry);
    }
}

void saveLine(DeckContext& ctx, int d, const QString& lineBefore) {
    const QString trackId = ctx.loadedField(d, FieldTrackID).trimmed();
    if (trackId.isEmpty()) raise(ErrInvalidArgument, QStringLiteral("Deck %1 holds no track; nothing saved").arg(d + 1));
    if (!ctx.hooks.SaveCatalog) raise(ErrObjectNotSet, QStringLiteral("Object variable not set: the save server"));
    // With no linked entry, index 0 is sent.
    ctx.hooks.SaveCatalog(ctx.linkedEntry(d).value_or(0), trackId, ctx.deck(d).loadedRecord);
    // An earlier unconfirmed save of the track keeps the line from before it.
    if (ctx.keptLineBefore(lineBefore) == ctx.lineBeforeUnconfirmedSave.end())
        ctx.lineBeforeUnconfirmedSave.push_back(lineBefore);
}

}  // namespace

void DeckContext::editLoadedTrack(int d, TrackField field, const QVariant& value, SaveEdit save,
                                  const std::function<void()>& redraw) {
    // This is captured before storeField, which overwrites loadedRecord.
    const QString lineBefore = deck(d).loadedRecord;
    storeField(*this, d, field, value);
    if (redraw) redraw();
    // The save runs last. If it raises, the edit is already stored and drawn.
    if (save == SaveEdit::Yes) saveLine(*this, d, lineBefore);
}

void DeckContext::redrawPlaylists() {
    // Each redraw hook is optional and checked separately.
    if (hooks.ApplyPL1Results) hooks.ApplyPL1Results();
    if (hooks.ApplyPL2Results) hooks.ApplyPL2Results();
}

}  // namespace velmora
