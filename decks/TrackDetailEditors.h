#pragma once
#include <QString>
#include <functional>

#include "core/files/LineFormat.h"

namespace velmora {

struct DeckContext;
class DeckDisplay;
class DeckLabel;

// A rating the editor accepts: a finite number in the C locale or the user's.
bool isAcceptableRating(const QString& text);

// The four editors on a deck's labels: title, artist, category and rating. Each
// asks through the input box, changes that field of the deck's playlist entry,
// hands the line to the save server and shows the new value.
class TrackDetailEditors {
public:
    explicit TrackDetailEditors(DeckContext& ctx) : m_ctx(ctx) {}

    void lblCurrSongName_DblClick(int deck);
    void lblCurrArtistName_DblClick(int deck);
    void lblCurrTrkCat_DblClick(int deck);
    void lblCurrTrkRating_DblClick(int deck);

    // The change to `unsaved` could not be stored, and the catalogue holds
    // `stored`: each deck holding the unsaved line takes the stored one back,
    // with its playlist entry, and shows its title, artist, rating and category
    // again, so the screen shows what is stored.
    void ChangeNotSaved(const QString& unsaved, const QString& stored);

private:
    // Steps after an accepted answer: the entry's line, then the save. Returns the
    // value as stored (a CR, LF or separator character typed into the box is kept
    // out of the line). Raises, for the editor's trap, when no entry changed, so
    // the label stays as it was.
    QString store(int deck, TrackField field, const QString& text);
    int askInput(QString& text, const QString& caption, const QString& defaultText) const;
    // The song and artist editors: the caption (asked first, it may raise),
    // the input box with the label's text, the store, the label and its tip.
    void editName(int deck, const QString& procName, TrackField field, DeckLabel* (DeckDisplay::*labelOf)() const,
                  const std::function<QString()>& caption);
    DeckContext& m_ctx;
};

}  // namespace velmora
