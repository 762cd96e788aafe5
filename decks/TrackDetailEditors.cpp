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
constexpr int kOK = 1;
}  // namespace

bool isAcceptableRating(const QString& text) { return readFiniteNumber(text).has_value(); }

int TrackDetailEditors::askInput(QString& text, const QString& caption, const QString& defaultText) const {
    if (!m_ctx.hooks.GetInput) raise(ErrObjectNotSet, QStringLiteral("Object variable not set: the input box"));
    return m_ctx.hooks.GetInput(text, caption, defaultText);
}

QString TrackDetailEditors::store(int deck, TrackField field, const QString& text) {
    // Without a track on the deck this raises, and nothing changes.
    // The label shows the value only once it is saved: a failed save keeps the old text.
    m_ctx.editLoadedTrack(deck, field, text, SaveEdit::Yes);
    return m_ctx.loadedField(deck, field);
}

void TrackDetailEditors::editName(int deck, const QString& procName, TrackField field,
                                  DeckLabel* (DeckDisplay::*labelOf)() const, const std::function<QString()>& caption) {
    trapped(kModule, procName, [&] {
        checkDeck(deck);
        DeckLabel* label = (m_ctx.show(deck).*labelOf)();
        const QString question = caption();
        QString text;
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
        if (!m_ctx.hooks.GetCategory) raise(ErrObjectNotSet, QStringLiteral("Object variable not set: the input box"));
        QString category = existing;
        // Cancel hands back the old category: only OK counts.
        if (m_ctx.hooks.GetCategory(category, existing, QStringLiteral("Set new category for track: ") + title) != kOK) return;
        category = store(deck, FieldCategory, category);
        DeckLabel* label = m_ctx.show(deck).lblCurrTrkCat();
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
        if (!isAcceptableRating(text)) return;
        text = store(deck, FieldRating, text);
        DeckLabel* label = m_ctx.show(deck).lblCurrTrkRating();
        label->setText(QStringLiteral("Rat: ") + text);
        label->setToolTip(QStringLiteral("Rating: ") + text);
    });
}

void TrackDetailEditors::ChangeNotSaved(const QString& unsaved, const QString& stored) {
    trapped(kModule, QStringLiteral("ChangeNotSaved"), [&] {
        if (stored == unsaved) return;
        bool shown = false;
        for (int d = 0; d < kDeckCount; ++d) {
            DeckState& st = m_ctx.deck(d);
            // A deck edited again since holds a newer line, with its own save.
            if (st.loadedRecord != unsaved) continue;
            if (const std::optional<int> link = m_ctx.linkedEntry(d)) {
                PlayListEntry entry = m_ctx.playlist().PlaylistEntryAt(*link);
                if (entry.Detail == unsaved) {
                    entry.Detail = stored;
                    m_ctx.playlist().SetPlaylistEntry(*link, entry);
                }
            }
            st.loadedRecord = stored;
            const QStringList fields = splitRecord(stored);
            m_ctx.show(d).showTrackDetails(fields.value(FieldSongName), fields.value(FieldArtistName),
                                           fields.value(FieldRating), fields.value(FieldCategory));
            shown = true;
        }
        // The playlist views show the entries' titles too.
        if (shown) m_ctx.redrawPlaylists();
    });
}

}  // namespace velmora
