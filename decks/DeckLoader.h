#pragma once
#include <QString>

namespace velmora {

struct DeckContext;

// The load volume of a record's Volume field: a number rounded to a whole level
// and held to 100 at most; 75 for a level below 1 or a text that is no number.
qint16 loadVolume(const QString& volumeField);

// Puts one playlist row's track onto a deck (LoadMP3).
class DeckLoader {
public:
    static constexpr qint16 kDefaultVolume = 75;

    explicit DeckLoader(DeckContext& ctx) : m_ctx(ctx) {}

    // A click on row `row` of the deck's playlist view: loads that row's record.
    void LoadMP3(int deck, int row);
    // The load itself, given the row's record.
    void loadRecord(int deck, const QString& record);

private:
    void showNoTrack(int deck);
    DeckContext& m_ctx;
};

}  // namespace velmora
