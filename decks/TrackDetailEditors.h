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

// `line` with each field that the refused line `refused` changed from `before`
// put back to its value in `before`, where `line` still holds the refused value;
// fields changed since (in memory, or by a later edit) stay.
QString withRefusedChangeUndone(const QString& line, const QString& refused, const QString& before);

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

    // The save server answered `line`, the newest change of its track, for
    // good: it stored it, or found no line of the track in the catalogue (the
    // change stays in memory only). Nothing of the track waits any more, and the
    // line kept to go back to is dropped: a later refusal goes back to the
    // line from before that later edit.
    void ChangeAnswered(const QString& line);
    // The save server stored `stored`, an older change of a track whose newer
    // change still waits: should that one be given up, the screen goes back to
    // this line, which the catalogue holds.
    void EarlierChangeSaved(const QString& stored);
    // The change to `unsaved` could not be stored and is given up: every field
    // it changed goes back to what the deck held before the track's first
    // unconfirmed save, on each deck holding the track and in each of its
    // playlist entries, where they still show the refused value. The decks show
    // title, artist, rating and category again, and the playlist views are
    // redrawn, so the screen shows what is stored and no later save sends the
    // refused values.
    void ChangeNotSaved(const QString& unsaved);

private:
    // Steps after an accepted answer: the entry's line, the playlist views and the
    // other deck holding the track redrawn, then the save. Returns the
    // value as stored (a CR, LF or separator character typed into the box is kept
    // out of the line). Raises, for the editor's trap, when no entry changed, so
    // the label stays as it was.
    QString store(int deck, TrackField field, const QString& text);
    int askInput(QString& text, const QString& caption, const QString& defaultText) const;
    // The deck's title, artist, rating and category labels show its line.
    void showDetails(int deck);
    // The song and artist editors: the caption (asked first, it may raise),
    // the input box with the label's text, the store, the label and its tip.
    void editName(int deck, const QString& procName, TrackField field, DeckLabel* (DeckDisplay::*labelOf)() const,
                  const std::function<QString()>& caption);
    DeckContext& m_ctx;
};

}  // namespace velmora
