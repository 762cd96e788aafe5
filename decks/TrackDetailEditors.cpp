/*
 * Lets the user edit a loaded track's title, artist, category and rating from the deck labels, and
 * takes back edits the save server refuses. Each editor asks through a hook in the context, then
 * passes the text to store. store edits the loaded track through the context, redraws the
 * playlists and any other deck holding the same track id, and returns the value for the label. The
 * context keeps, for each unconfirmed save, the line from before it in lineBeforeUnconfirmedSave.
 * ChangeAnswered drops that line, EarlierChangeSaved moves it forward to the stored line, and
 * ChangeNotSaved uses it to put refused fields back.
 */
#include "decks/TrackDetailEditors.h"

#include "core/Trap.h"
#include "core/files/LineFormat.h"
#include "decks/DeckContext.h"
#include "decks/DeckDisplay.h"
#include "core/NumberText.h"
#include "playlists/PlaylistModel.h"

namespace velmora {
namespace {
const QString kModule = QStringLiteral("frmMain");
// The answer the input hooks give for OK; any other answer is taken as cancel and changes nothing.
constexpr int kOK = 1;
}  // namespace

bool isAcceptableRating(const QString& text) { return readFiniteNumber(text).has_value(); }

QString withRefusedChangeUndone(const QString& line, const QString& refused, const QString& before) {
    // A line still identical to the refused one goes straight back to the earlier line, whatever
    // its field count.
    if (line == refused) return before;
    QStringList fields = splitRecord(line);
    const QStringList r = splitRecord(refused), b = splitRecord(before);
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (i < r.size() && r[i] != b.value(i) && fields[i] == r[i]) fields[i] = b.value(i);
    return joinRecord(fields);
}

int TrackDetailEditors::askInput(QString& text, const QString& caption, const QString& defaultText) const {
    if (!m_ctx.hooks.GetInput) raise(ErrObjectNotSet, QStringLiteral("Object variable not set: the input box"));
    return m_ctx.hooks.GetInput(text, caption, defaultText);
}

QString TrackDetailEditors::store(int deck, TrackField field, const QString& text) {
    // Without a track on the deck this raises, and nothing changes.
    // The label shows the value only once it is saved: a failed save keeps the old text.
    // The playlist views show the entries' titles and artists too.
    m_ctx.editLoadedTrack(deck, field, text, SaveEdit::Yes, [this, deck] {
        m_ctx.redrawPlaylists();
        // The other deck, when it holds the same track, shows the edit too.
        const QString id = m_ctx.loadedField(deck, FieldTrackID);
        for (int other = 0; other < kDeckCount; ++other)
            if (other != deck && m_ctx.holdsTrack(other) && m_ctx.loadedField(other, FieldTrackID) == id)
                showDetails(other);
    });
    // Read back from the deck's line rather than returning the typed text, so the label shows
    // exactly what the line holds.
    return m_ctx.loadedField(deck, field);
}

void TrackDetailEditors::showDetails(int deck) {
    const QStringList fields = splitRecord(m_ctx.deck(deck).loadedRecord);
    m_ctx.show(deck).showTrackDetails(fields.value(FieldSongName), fields.value(FieldArtistName),
                                      fields.value(FieldRating), fields.value(FieldCategory));
}

void TrackDetailEditors::editName(int deck, const QString& procName, TrackField field,
                                  DeckLabel* (DeckDisplay::*labelOf)() const, const std::function<QString()>& caption) {
    // trapped handles a raise from any step under this module and procName, so a failed step ends
    // the edit without touching the label.
    trapped(kModule, procName, [&] {
        checkDeck(deck);
        // The member-function pointer picks which of the deck's labels is edited and prefills the
        // box.
        DeckLabel* label = (m_ctx.show(deck).*labelOf)();
        const QString question = caption();
        QString text;
        // The box starts with the label's current text; cancelling returns before anything is
        // stored.
        if (askInput(text, question, label->text()) != kOK) return;
        text = store(deck, field, text);
        label->setText(text);
        label->setToolTip(text);
    });
}

void TrackDetailEditors::lblCurrSongName_DblClick(int deck) {
    editName(deck, QStringLiteral("lblCurrSongName_DblClick"), FieldSongName, &DeckDisplay::lblCurrSongName,
             [] { return QStringLiteral("New Song Name"); });
}

void TrackDetailEditors::lblCurrArtistName_DblClick(int deck) {
    editName(deck, QStringLiteral("lblCurrArtistName_DblClick"), FieldArtistName, &DeckDisplay::lblCurrArtistName, [this, deck] {
        return QStringLiteral("New Artist Name for track: ") + m_ctx.loadedField(deck, FieldSongName);
    });
}

void TrackDetailEditors::lblCurrTrkCat_DblClick(int deck) {
    trapped(kModule, QStringLiteral("lblCurrTrkCat_DblClick"), [&] {
        checkDeck(deck);
        const QString title = m_ctx.loadedField(deck, FieldSongName);
        const QString existing = m_ctx.loadedField(deck, FieldCategory);
        // Category uses its own hook rather than askInput, so its presence is checked here.
        if (!m_ctx.hooks.GetCategory) raise(ErrObjectNotSet, QStringLiteral("Object variable not set: the input box"));
        QString category = existing;
        // Cancel hands back the old category: only OK counts.
        if (m_ctx.hooks.GetCategory(category, existing, QStringLiteral("Set new category for track: ") + title) != kOK) return;
        category = store(deck, FieldCategory, category);
        DeckLabel* label = m_ctx.show(deck).lblCurrTrkCat();
        // "Cat: " takes 5 of the 10 characters, so "Techno" shows as "Cat: Techn"; the tooltip
        // keeps the whole category.
        label->setText((QStringLiteral("Cat: ") + category).left(10));
        label->setToolTip(QStringLiteral("Category: ") + category);
    });
}

void TrackDetailEditors::lblCurrTrkRating_DblClick(int deck) {
    trapped(kModule, QStringLiteral("lblCurrTrkRating_DblClick"), [&] {
        checkDeck(deck);
        const QString title = m_ctx.loadedField(deck, FieldSongName);
        QString text;
        if (askInput(text, QStringLiteral("Enter new rating for track: ") + title, m_ctx.loadedField(deck, FieldRating)) != kOK) return;
        // Stored as typed (trimmed); "inf", "nan", words and empty texts are refused.
        text = text.trimmed();
        // A rating that is not a finite number is dropped silently: no store and no label change.
        if (!isAcceptableRating(text)) return;
        text = store(deck, FieldRating, text);
        DeckLabel* label = m_ctx.show(deck).lblCurrTrkRating();
        label->setText(QStringLiteral("Rat: ") + text);
        label->setToolTip(QStringLiteral("Rating: ") + text);
    });
}

void TrackDetailEditors::ChangeAnswered(const QString& line) {
    trapped(kModule, QStringLiteral("ChangeAnswered"), [&] {
        const auto kept = m_ctx.keptLineBefore(line);
        // Erasing the kept line means a later refusal of this track has no line to go back to
        // until a new unconfirmed save records one.
        if (kept != m_ctx.lineBeforeUnconfirmedSave.end()) m_ctx.lineBeforeUnconfirmedSave.erase(kept);
    });
}

void TrackDetailEditors::EarlierChangeSaved(const QString& stored) {
    trapped(kModule, QStringLiteral("EarlierChangeSaved"), [&] {
        const auto kept = m_ctx.keptLineBefore(stored);
        // The kept line now becomes the stored older change, so giving up the newer change returns
        // the screen to what the catalogue holds.
        if (kept != m_ctx.lineBeforeUnconfirmedSave.end()) *kept = stored;
    });
}

void TrackDetailEditors::ChangeNotSaved(const QString& unsaved) {
    trapped(kModule, QStringLiteral("ChangeNotSaved"), [&] {
        const auto kept = m_ctx.keptLineBefore(unsaved);
        if (kept == m_ctx.lineBeforeUnconfirmedSave.end()) return;  // not a change of the decks
        const QString before = *kept;
        // The kept line is copied out before it is erased, because the erase invalidates the
        // iterator.
        m_ctx.lineBeforeUnconfirmedSave.erase(kept);
        bool changed = false;
        for (int d = 0; d < kDeckCount; ++d) {
            DeckState& st = m_ctx.deck(d);
            // Only decks holding a line of the refused track are restored.
            if (!m_ctx.holdsTrack(d) || !sameTrackLine(st.loadedRecord, unsaved)) continue;
            const QString back = withRefusedChangeUndone(st.loadedRecord, unsaved, before);
            // A deck whose line had none of the refused values left is skipped, so it is not
            // redrawn.
            if (back == st.loadedRecord) continue;
            st.loadedRecord = back;
            showDetails(d);
            changed = true;
        }
        // Every entry of the track, a deck's or not, that holds the refused values.
        PlaylistModel& playlist = m_ctx.playlist();
        // Playlist entries are numbered from 1 up to and including the count.
        for (int n = 1; n <= playlist.PlaylistEntryCount(); ++n) {
            // entry is a local value, so the change reaches the playlist only through
            // SetPlaylistEntry.
            PlayListEntry entry = playlist.PlaylistEntryAt(n);
            if (!sameTrackLine(entry.Detail, unsaved)) continue;
            const QString back = withRefusedChangeUndone(entry.Detail, unsaved, before);
            if (back == entry.Detail) continue;
            entry.Detail = back;
            playlist.SetPlaylistEntry(n, entry);
            changed = true;
        }
        // A single redraw covers every deck and entry restored above, and none happens when
        // nothing changed.
        if (changed) m_ctx.redrawPlaylists();
    });
}

}  // namespace velmora
