// The four detail editors of a loaded track, and a save through Pellwick.
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include "DecksFixture.h"
#include "common/SaveCallTo.h"
#include "app/wiring/CatalogSaveHooks.h"
#include "catsaver/RuskelCat.h"
#include "decks/DeckDisplay.h"
#include "decks/TrackDetailEditors.h"
#include "playlists/PlaylistModel.h"

using namespace velmora;
using namespace velmora::test;

namespace {

class Editors : public DecksFixture {
protected:
    void SetUp() override {
        DecksFixture::SetUp();
        // Replaces the text box. It records the caption with the default in brackets, fills out
        // with the trimmed reply only when answer is 1, and returns answer unchanged; the tests
        // use 2 for a cancelled box.
        decks->hooks().GetInput = [this](QString& out, const QString& caption, const QString& def) {
            prompts << caption + " [" + def + "]";
            if (answer == 1) out = reply.trimmed();
            return answer;
        };
        // The category box differs from the text box: on any answer but 1 it hands back the
        // existing category.
        decks->hooks().GetCategory = [this](QString& out, const QString& existing, const QString& caption) {
            prompts << caption + " [" + existing + "]";
            out = answer == 1 ? reply.trimmed() : existing;
            return answer;
        };
        // Deck 0 starts on lineB, which is playlist entry 2, so field() and the recorded saves
        // refer to that entry.
        decks->loadRecord(0, lineB);
    }
    void answerWith(int result, const QString& text) {
        answer = result;
        reply = text;
    }
    // Reads field f of playlist entry 2; value() yields an empty string for a field the line
    // lacks.
    QString field(int f) const { return splitRecord(playlist.PlaylistEntryAt(2).Detail).value(f); }

    // A double click on the song label, answered "Bravo (Live)", saved through the
    // real Pellwick; the playlist is cleared first when told. The catalogue then
    // holds the deck's line for the track.
    void editThroughPellwick(bool clearPlaylist) {
        // The catalogue file holds both fixture lines with CRLF endings before RuskelCat is
        // started on it.
        writeBytes(catalogueFile(), (lineA + "\r\n" + lineB + "\r\n").toUtf8());
        RuskelCat cat;
        connectCatalogSavedHandler(cat, confirmedLinesInto(playlist));
        ASSERT_TRUE(cat.InitializeRuskel(catalogueFile()));
        // From here on, saves go to the real catalogue saver instead of the fixture's recording
        // hook.
        decks->hooks().SaveCatalog = saveCallTo(cat);
        QSignalSpy saved(&cat, &RuskelCat::CatalogSaved);
        if (clearPlaylist) playlist.ClearPlaylistEntries();

        window->show();
        answerWith(1, "Bravo (Live)");
        QTest::mouseDClick(decks->display(0).lblCurrSongName(), Qt::LeftButton);
        // The test waits for CatalogSaved before reading the file, since the write is not finished
        // when the double click returns.
        ASSERT_TRUE(saved.wait(kGenerousWaitMs));
        const QString expected = decks->context().decks[0].loadedRecord;
        EXPECT_EQ(splitRecord(expected).value(FieldSongName), "Bravo (Live)");
        if (!clearPlaylist) {
            EXPECT_EQ(field(2), "Bravo (Live)");
        }
        // Only the second line changes; lineA is written back unchanged.
        EXPECT_EQ(QString::fromUtf8(readBytes(catalogueFile())), lineA + "\r\n" + expected + "\r\n");
        cat.Release();
    }

    int answer = 1;
    QString reply;
    QStringList prompts;
};

TEST_F(Editors, EachEditorChangesEntryLabelAndSaves) {
    TrackDetailEditors& e = decks->editors();
    DeckDisplay& show = decks->display(0);
    struct Case {
        std::function<void()> edit;
        QString typed;
        int field;
        QString prompt;
        DeckLabel* label;
        QString caption, tip;
    };
    // The cases run in order and build on each other, so the later prompts name the track Bravo
    // II, as set by the first case. In the category case the caption shows "Cat: Elect" while the
    // tooltip holds the full name.
    const Case cases[] = {
        {[&] { e.lblCurrSongName_DblClick(0); }, " Bravo II ", 2, "New Song Name [Bravo]", show.lblCurrSongName(), "Bravo II", "Bravo II"},
        {[&] { e.lblCurrArtistName_DblClick(0); }, "Band", 3, "New Artist Name for track: Bravo II [Artist B]",
         show.lblCurrArtistName(), "Band", "Band"},
        {[&] { e.lblCurrTrkCat_DblClick(0); }, "Electronica", 4, "Set new category for track: Bravo II [Progressive]",
         show.lblCurrTrkCat(), "Cat: Elect", "Category: Electronica"},
        {[&] { e.lblCurrTrkRating_DblClick(0); }, " 4.5 ", 6, "Enter new rating for track: Bravo II [4]",
         show.lblCurrTrkRating(), "Rat: 4.5", "Rating: 4.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prompt.toStdString());
        prompts.clear();
        saves.clear();
        answerWith(1, c.typed);
        // Runs this case's edit on deck 0, with the reply set just above.
        c.edit();
        EXPECT_EQ(prompts, QStringList({c.prompt}));
        EXPECT_EQ(field(c.field), c.typed.trimmed());
        // Each edit saves once, with the entry index, the id and the entry's new line.
        EXPECT_EQ(saves, QStringList({"2|TRKID2|" + playlist.PlaylistEntryAt(2).Detail}));
        EXPECT_EQ(c.label->text(), c.caption);
        EXPECT_EQ(c.label->toolTip(), c.tip);
    }
    // The deck's own line carries every edit, as its playlist entry does.
    EXPECT_EQ(decks->context().decks[0].loadedRecord, playlist.PlaylistEntryAt(2).Detail);
}

TEST_F(Editors, CancelOrAnUnreadableRatingChangesNothing) {
    TrackDetailEditors& e = decks->editors();
    answerWith(2, "Changed");
    e.lblCurrSongName_DblClick(0);
    e.lblCurrArtistName_DblClick(0);
    e.lblCurrTrkCat_DblClick(0);
    e.lblCurrTrkRating_DblClick(0);
    // The rating check refuses each of these replies, the overflowing 1e999 and the empty one
    // included, so none reaches the playlist or a save.
    for (const char* bad : {"inf", "nan", "-inf", "four", "", "4x", "1e999"}) {
        answerWith(1, QString::fromLatin1(bad));
        e.lblCurrTrkRating_DblClick(0);
    }
    EXPECT_EQ(playlist.PlaylistEntryAt(2).Detail, lineB);
    EXPECT_TRUE(saves.isEmpty());
    EXPECT_EQ(decks->display(0).lblCurrSongName()->text(), "Bravo");
    EXPECT_EQ(decks->display(0).lblCurrTrkRating()->text(), "Rat: 4");
    // Each of the four cancelled boxes and the seven refused ratings still showed its prompt: 4 +
    // 7 = 11.
    EXPECT_EQ(prompts.size(), 11);
}

TEST_F(Editors, RatingReadsInTheUsersLocaleToo) {
    const QLocale before;
    // Under a German default locale the comma is the decimal separator. The old default is put
    // back before the checks, so a failing check cannot leave the locale changed.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    answerWith(1, "3,5");
    decks->editors().lblCurrTrkRating_DblClick(0);
    QLocale::setDefault(before);
    // The rating is stored as typed, comma included.
    EXPECT_EQ(field(6), "3,5");
    EXPECT_EQ(saves.size(), 1);
    // A leading sign is accepted; NaN is refused.
    EXPECT_TRUE(isAcceptableRating("-2"));
    EXPECT_TRUE(isAcceptableRating("+7.25"));
    EXPECT_FALSE(isAcceptableRating("NaN"));
}

TEST_F(Editors, TitleOfBlanksStoresAnEmptyField) {
    answerWith(1, "   ");
    decks->editors().lblCurrSongName_DblClick(0);
    EXPECT_EQ(field(2), "");
    EXPECT_EQ(decks->display(0).lblCurrSongName()->text(), "");
}

TEST_F(Editors, SeparatorOrLineBreakTypedIntoABoxCannotSplitTheLine) {
    // The reply holds U+00A6 and a CR LF pair. The checks below show that neither reaches the
    // stored title and that the field count and the file path stay as they were.
    answerWith(1, QString::fromUtf8("Live \u00A6\u00B2\u00A6 X\r\nY"));
    decks->editors().lblCurrSongName_DblClick(0);
    const QStringList fields = splitRecord(playlist.PlaylistEntryAt(2).Detail);
    EXPECT_EQ(fields.size(), splitRecord(lineB).size());
    EXPECT_EQ(fields.value(8), home.file("b.mp3"));
    EXPECT_FALSE(field(2).contains(QChar(0x00A6)));
    EXPECT_FALSE(field(2).contains(QLatin1Char('\n')));
    // The label shows what was stored, and the save carries the same line.
    EXPECT_EQ(decks->display(0).lblCurrSongName()->text(), field(2));
    EXPECT_EQ(saves, QStringList({"2|TRKID2|" + playlist.PlaylistEntryAt(2).Detail}));
    // The change to the typed text is reported in the error log under SetMP3Parameters.
    EXPECT_TRUE(errorLog().contains("SetMP3Parameters"));
}

TEST_F(Editors, NoTrackOnTheDeckChangesNothing) {
    answerWith(1, "Whatever");
    // Deck 1 holds no track: the boxes still open with empty defaults, but nothing is stored or
    // saved, and the handler logs under its own name.
    decks->editors().lblCurrArtistName_DblClick(1);
    decks->editors().lblCurrTrkCat_DblClick(1);
    EXPECT_EQ(prompts, QStringList({"New Artist Name for track:  []", "Set new category for track:  []"}));
    EXPECT_TRUE(saves.isEmpty());
    EXPECT_EQ(decks->display(1).lblCurrArtistName()->text(), "");
    EXPECT_EQ(playlist.PlaylistEntryAt(1).Detail, lineA);
    EXPECT_EQ(playlist.PlaylistEntryAt(2).Detail, lineB);
    EXPECT_TRUE(errorLog().contains("lblCurrArtistName_DblClick"));
}

TEST_F(Editors, MissingSaveServerKeepsTheChangeInMemoryAndTheOldLabel) {
    // With no save hook the playlist entry still changes, but the label keeps the old title.
    decks->hooks().SaveCatalog = nullptr;
    answerWith(1, "Other");
    decks->editors().lblCurrSongName_DblClick(0);
    EXPECT_EQ(field(2), "Other");
    EXPECT_EQ(decks->display(0).lblCurrSongName()->text(), "Bravo");
    EXPECT_TRUE(errorLog().contains("lblCurrSongName_DblClick"));
}

// A refused change goes back field by field: what it changed returns to the
// line from before it, where the line still shows the refused value; what
// changed since (in memory, or edited again) stays.
TEST(RefusedChange, GoesBackOnlyWhereTheLineStillHoldsIt) {
    // The refused change set the title and the artist; the cases vary what the current line holds.
    const QString before = deckTrackLine("TRKID1", "Alpha", "Ann", "Pop", "3", "/a.mp3", "40");
    const QString refused = deckTrackLine("TRKID1", "Alpha (Live)", "Bob", "Pop", "3", "/a.mp3", "40");
    struct Case {
        const char* what;
        QString line, expected;
    };
    const Case cases[] = {
        {"the refused line itself", refused, before},
        {"the volume changed in memory since", deckTrackLine("TRKID1", "Alpha (Live)", "Bob", "Pop", "3", "/a.mp3", "90"),
         deckTrackLine("TRKID1", "Alpha", "Ann", "Pop", "3", "/a.mp3", "90")},
        {"the title edited again since", deckTrackLine("TRKID1", "Alpha (Radio)", "Bob", "Pop", "3", "/a.mp3", "40"),
         deckTrackLine("TRKID1", "Alpha (Radio)", "Ann", "Pop", "3", "/a.mp3", "40")},
        {"a line that never held the change", before, before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Goes field by field. A field returns to before only where the line still holds the
        // refused value; the volume-90 case keeps 90 while the title and artist go back to Alpha
        // and Ann.
        EXPECT_EQ(withRefusedChangeUndone(c.line, refused, before), c.expected);
    }
}

// Two tracks share an id (a catalogue edited by hand), one on each deck, each
// edited with its change waiting. Each answer concerns its own track only: a
// refusal puts back that track's own line (its file too), and the other
// track's confirmation leaves the refused one's kept line in place.
TEST_F(Editors, ARefusedChangeGoesBackToItsOwnTrackWhenTwoTracksShareAnId) {
    const QString twin = deckTrackLine("TRKID2", "Twin", "Artist T", "Pop", "2", home.file("twin.mp3"));
    // The twin becomes entry 3 and is loaded on deck 1; it shares TRKID2 with lineB on deck 0.
    playlist.AppendPlaylistEntry({"TRKID2", twin, false});
    decks->loadRecord(1, twin);
    auto line = [&](int d) { return decks->context().decks[size_t(d)].loadedRecord; };
    auto rename = [&](int d, const QString& title) {
        answerWith(1, title);
        decks->editors().lblCurrSongName_DblClick(d);
        return line(d);
    };
    // In the first pass both edits are refused, which puts both decks back on their loaded lines,
    // so the second pass renames from the same start.
    for (const bool bravoConfirmedFirst : {false, true}) {
        SCOPED_TRACE(bravoConfirmedFirst ? "the other track confirmed first" : "the other track still waiting");
        const QString bravoEdit = rename(0, "Bravo (Live)");
        const QString twinEdit = rename(1, "Twin (Live)");
        ASSERT_EQ(splitRecord(twinEdit).value(FieldFilePath), home.file("twin.mp3"));
        // Confirms bravo's waiting change before the twin's refusal arrives.
        if (bravoConfirmedFirst) decks->editors().ChangeAnswered(bravoEdit);
        // The refusal names the whole edited line, so it reaches the twin's deck and entry 3 even
        // though the id is shared.
        decks->editors().ChangeNotSaved(twinEdit);
        EXPECT_EQ(line(1), twin);
        EXPECT_EQ(playlist.PlaylistEntryAt(3).Detail, twin);
        EXPECT_EQ(decks->display(1).lblCurrSongName()->text(), "Twin");
        EXPECT_EQ(line(0), bravoEdit) << "the other track keeps its change";
        if (bravoConfirmedFirst) continue;
        decks->editors().ChangeNotSaved(bravoEdit);
        EXPECT_EQ(line(0), lineB);
        EXPECT_EQ(playlist.PlaylistEntryAt(2).Detail, lineB);
    }
}

TEST_F(Editors, DoubleClickOnTheLabelOpensTheEditorAndPellwickWritesTheCatalogue) { editThroughPellwick(false); }

TEST_F(Editors, AnEditAfterThePlaylistWasClearedStillReachesTheCatalogue) { editThroughPellwick(true); }

}  // namespace
