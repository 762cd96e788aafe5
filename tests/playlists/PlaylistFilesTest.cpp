// The current playlist's list operations and its files: adding and saving,
// clearing, loading a saved playlist, listing, renaming and the start-up restore.
#include <QDir>
#include <QFile>

#include "PlaylistFixture.h"

namespace velmora::test {
namespace {

using PlaylistFiles = PlaylistTest;

// Every add rewrites the current playlist's file at once: one id per line, each ended by CR LF.
TEST_F(PlaylistFiles, AddingSavesTheFileAtOnceAndDuplicatesOnlyOncePlayed) {
    playlists().AddTrackToPlayList(trackLine(1, QStringLiteral("One")));
    EXPECT_EQ(playlistBytes(model().currentName()), QByteArray("TRKID1\r\n"));
    playlists().AddTrackToPlayList(trackLine(12, QStringLiteral("Twelve")));
    EXPECT_EQ(playlistBytes(model().currentName()), QByteArray("TRKID1\r\nTRKID12\r\n"));

    // Re-adding an unplayed track neither changes the list nor rewrites the file.
    writePlaylist(model().currentName(), "sentinel");
    playlists().AddTrackToPlayList(trackLine(1, QStringLiteral("One")));
    EXPECT_EQ(entryIds(), (QStringList{"TRKID1", "TRKID12"}));
    EXPECT_EQ(playlistBytes(model().currentName()), QByteArray("sentinel"));

    // Once its entry is played the track may be queued again, but only once.
    markPlayed(QStringLiteral("TRKID1"));
    playlists().AddTrackToPlayList(trackLine(1, QStringLiteral("One")));
    playlists().AddTrackToPlayList(trackLine(1, QStringLiteral("One")));
    EXPECT_EQ(entryIds(), (QStringList{"TRKID1", "TRKID12", "TRKID1"}));
    EXPECT_EQ(playlistBytes(model().currentName()), QByteArray("TRKID1\r\nTRKID12\r\nTRKID1\r\n"));
    EXPECT_FALSE(model().PlaylistEntryAt(3).Played);
    EXPECT_EQ(model().PlaylistEntryAt(3).Detail, trackLine(1, QStringLiteral("One")));
}

TEST_F(PlaylistFiles, BadAddsChangeNothingAndAreLogged) {
    playlists().AddTrackToPlayList(trackLine(1, QStringLiteral("One")));
    // An empty line, a line with no separator and a line of two bare separators each leave both
    // the list and the file as they were.
    for (const QString& bad : {QString(), QStringLiteral("no separator"), kFieldSeparator + kFieldSeparator}) {
        SCOPED_TRACE(bad.toStdString());
        playlists().AddTrackToPlayList(bad);
        EXPECT_EQ(entryIds(), QStringList{"TRKID1"});
        EXPECT_EQ(playlistBytes(model().currentName()), QByteArray("TRKID1\r\n"));
    }
    EXPECT_TRUE(errorLog().contains(QStringLiteral("AddTrackToPlayList")));

    // A full list refuses the add with a logged overflow.
    model().ReplacePlaylistEntries(
        std::vector<PlayListEntry>(size_t(kMaxPlaylistEntries), PlayListEntry{"TRKID9", trackLine(9, "N"), true}));
    playlists().AddTrackToPlayList(trackLine(2, QStringLiteral("Two")));
    EXPECT_EQ(model().PlaylistEntryCount(), kMaxPlaylistEntries);
    EXPECT_TRUE(errorLog().contains(QStringLiteral("Overflow")));
}

TEST_F(PlaylistFiles, ScrollMaximumFollowsTheVisibleCount) {
    // Up to 4 visible rows the maximum is 0; beyond that it is the count minus 4, so 5 gives 1 and
    // 9 gives 5.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {4, 0}, {5, 1}, {9, 5}};
    for (auto [visible, max] : cases) EXPECT_EQ(PlaylistScrollMaximum(visible), max) << visible;

    for (int i = 1; i <= 4; ++i) playlists().AddTrackToPlayList(trackLine(i, QStringLiteral("T")));
    addPlayedEntries(2);
    // Four unplayed entries plus two played ones: the flag chooses whether played entries count,
    // giving 6 or 4.
    EXPECT_EQ(model().VisiblePlaylistCount(true), 6);
    EXPECT_EQ(model().VisiblePlaylistCount(false), 4);
}

TEST_F(PlaylistFiles, ClearKeepsTheFileAndTheNameAndUnhooksBothDecks) {
    playlists().AddTrackToPlayList(trackLine(1, QStringLiteral("One")));
    playlists().AddTrackToPlayList(trackLine(2, QStringLiteral("Two")));
    // The generation is taken before the clear so the clear can be shown to change it.
    const quint64 generation = model().PlaylistGeneration();
    const QString name = model().currentName();

    playlists().ClearPlaylist();
    EXPECT_EQ(model().PlaylistEntryCount(), 0);
    EXPECT_NE(model().PlaylistGeneration(), generation) << "the decks' entries lapse";
    EXPECT_EQ(model().currentName(), name);
    // Clearing does not write the file; it keeps the old ids until the next add overwrites it with
    // the new list alone.
    EXPECT_EQ(playlistBytes(name), QByteArray("TRKID1\r\nTRKID2\r\n"));

    playlists().AddTrackToPlayList(trackLine(3, QStringLiteral("Three")));
    EXPECT_EQ(playlistBytes(name), QByteArray("TRKID3\r\n"));
}

// Ids the catalogue does not hold keep their entries, hidden, and every later
// write of the file keeps them in their places.
TEST_F(PlaylistFiles, IdsNotInTheCatalogueSurviveLaterWritesAndAreNeverShownOrPlayed) {
    writeCatalogue({trackLine(1, QStringLiteral("One")), trackLine(2, QStringLiteral("Two")),
                    trackLine(4, QStringLiteral("Four")), trackLine(6, QStringLiteral("Six"))});
    // Five ids, two of which (TRKID999 and TRKID90) are missing from the catalogue.
    writePlaylist(QStringLiteral("Gig"), "TRKID2\r\nTRKID999\r\nTRKID4\r\nTRKID90\r\nTRKID6\r\n");
    playlists().BuildPlaylist(QStringLiteral("Gig"));
    EXPECT_EQ(entryIds(), (QStringList{"TRKID2", "TRKID999", "TRKID4", "TRKID90", "TRKID6"}));
    // A missing id keeps its place with an empty detail, so only 3 of the 5 entries are visible.
    EXPECT_EQ(model().PlaylistEntryAt(2).Detail, QString());
    EXPECT_EQ(model().VisiblePlaylistCount(true), 3);
    EXPECT_TRUE(errorLog().contains(QStringLiteral("2 track id(s) of playlist \"Gig\"")));
    EXPECT_TRUE(errorLog().contains(QStringLiteral("the playlist file is unchanged")));
    EXPECT_EQ(playlistBytes(QStringLiteral("Gig")), QByteArray("TRKID2\r\nTRKID999\r\nTRKID4\r\nTRKID90\r\nTRKID6\r\n"));

    // The appended id goes after all five, and the hidden ones stay in their places.
    playlists().AddTrackToPlayList(trackLine(1, QStringLiteral("One")));
    EXPECT_EQ(playlistBytes(QStringLiteral("Gig")),
              QByteArray("TRKID2\r\nTRKID999\r\nTRKID4\r\nTRKID90\r\nTRKID6\r\nTRKID1\r\n"));

    // A hidden entry is never played nor named by a deck, and does not block queueing
    // the track once the catalogue holds it.
    EXPECT_EQ(markPlayed(QStringLiteral("TRKID999")), 0);
    EXPECT_FALSE(model().PlaylistEntryAt(2).Played);
    // Given a line, TRKID90 is queued as entry 7 even though hidden entry 4 holds the same id.
    playlists().AddTrackToPlayList(trackLine(90, QStringLiteral("Ninety")));
    EXPECT_EQ(entryIds().mid(3), (QStringList{"TRKID90", "TRKID6", "TRKID1", "TRKID90"}));
    // Only the new entry 7 is marked. Hidden entry 4 stays unplayed, so the visible unplayed
    // entries are TRKID2, TRKID4, TRKID6 and TRKID1, which makes 4.
    EXPECT_EQ(markPlayed(QStringLiteral("TRKID90")), 7);
    EXPECT_FALSE(model().PlaylistEntryAt(4).Played);
    EXPECT_EQ(model().VisiblePlaylistCount(false), 4);
}

TEST_F(PlaylistFiles, LoadLooksIdsUpByTheirIdField) {
    // TRKID12 comes first: a lookup of TRKID1 by prefix would find it.
    writeCatalogue({trackLine(12, QStringLiteral("Twelve")), trackLine(1, QStringLiteral("One")),
                    trackLine(3, QStringLiteral("Three"))});
    // Blank lines, a lost id, a byte-order mark where two files were joined, no last CR LF.
    const QByteArray file("TRKID1\r\n\r\nTRKID404\r\n  \r\n\xEF\xBB\xBFTRKID3\r\nTRKID1");
    writePlaylist(QStringLiteral("Friday"), file);
    // An add before the load gives a list and a generation for the load to replace.
    playlists().AddTrackToPlayList(trackLine(12, QStringLiteral("Twelve")));
    const quint64 generation = model().PlaylistGeneration();

    playlists().BuildPlaylist(QStringLiteral("Friday"));
    // Blank and whitespace-only lines are dropped, the byte-order mark is stripped, and the last
    // line is read without its CR LF. The lost TRKID404 still becomes an entry.
    EXPECT_EQ(entryIds(), (QStringList{"TRKID1", "TRKID404", "TRKID3", "TRKID1"}));
    // TRKID1 resolves to "One" even though TRKID12 comes first in the catalogue.
    EXPECT_EQ(model().PlaylistEntryAt(1).Detail, trackLine(1, QStringLiteral("One")));
    EXPECT_EQ(model().PlaylistEntryAt(3).Detail, trackLine(3, QStringLiteral("Three")));
    for (int i = 1; i <= model().PlaylistEntryCount(); ++i) EXPECT_FALSE(model().PlaylistEntryAt(i).Played);
    EXPECT_EQ(model().currentName(), QStringLiteral("Friday"));
    EXPECT_NE(model().PlaylistGeneration(), generation) << "the decks' entries lapse";
    // The file keeps its blank lines, its byte-order mark and its missing final CR LF.
    EXPECT_EQ(playlistBytes(QStringLiteral("Friday")), file);  // the lost id stays in the file
    EXPECT_TRUE(errorLog().contains(QStringLiteral("1 track id(s) of playlist \"Friday\"")));

    // An id whose only catalogue line is a longer id finds nothing.
    writePlaylist(QStringLiteral("Prefix"), "TRKID1\r\n");
    writeCatalogue({trackLine(12, QStringLiteral("Twelve"))});
    playlists().BuildPlaylist(QStringLiteral("Prefix"));
    // The load still succeeds and takes the name, but none of its entries is visible.
    EXPECT_EQ(model().VisiblePlaylistCount(true), 0);
    EXPECT_EQ(model().currentName(), QStringLiteral("Prefix"));
}

TEST_F(PlaylistFiles, AFileNamedInAnotherLetterCaseIsThePlaylistsFile) {
    writeCatalogue({trackLine(1, QStringLiteral("One")), trackLine(2, QStringLiteral("Two"))});
    // The existing file differs from the playlist's name in letter case, both in the name and in
    // the extension.
    const QString onDisk = playlistsFolder() + QStringLiteral("/friday.PLT");
    writeBytes(onDisk, "TRKID1\r\n");
    // The path lookup returns the existing file rather than a path of the name's own case.
    EXPECT_EQ(playlistFilePath(QStringLiteral("Friday")), onDisk);

    // Loading reads that file, and adding writes into it, never beside it.
    playlists().BuildPlaylist(QStringLiteral("Friday"));
    EXPECT_EQ(entryIds(), QStringList{"TRKID1"});
    playlists().AddTrackToPlayList(trackLine(2, QStringLiteral("Two")));
    EXPECT_EQ(readBytes(onDisk), QByteArray("TRKID1\r\nTRKID2\r\n"));
    // The folder still holds that one file and no copy in another case.
    EXPECT_EQ(QDir(playlistsFolder()).entryList(QDir::Files), QStringList{"friday.PLT"});
}

TEST_F(PlaylistFiles, SavingWritesTheIdsInOrderIntoTheFileOfAnyLetterCase) {
    // Ids are written in the given order with duplicates kept; a new file gets a lower-case .plt.
    SavePL(QStringLiteral("20240305"), {"TRKID4", "TRKID10", "TRKID4"});
    const QString file = playlistsFolder() + QStringLiteral("/20240305.plt");
    EXPECT_EQ(readBytes(file), QByteArray("TRKID4\r\nTRKID10\r\nTRKID4\r\n"));

    // An existing file of another letter case is the same playlist.
    QFile::rename(file, playlistsFolder() + QStringLiteral("/20240305.PLT"));
    SavePL(QStringLiteral("20240305"), {});
    EXPECT_EQ(readBytes(playlistsFolder() + QStringLiteral("/20240305.PLT")), QByteArray());
    EXPECT_EQ(QDir(playlistsFolder()).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(errorLog().count(QStringLiteral("ProcedureName: SavePL\r\n")), 0);
}

TEST_F(PlaylistFiles, SavingRefusesUnsafeNamesAndKeepsFilesOnFailure) {
    const QStringList ids{QStringLiteral("TRKID1")};
    // A name that climbs out of the playlists folder writes nothing there and is logged once.
    SavePL(QStringLiteral("../../Escaped"), ids);
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("Escaped.plt"))));
    EXPECT_EQ(errorLog().count(QStringLiteral("ProcedureName: SavePL\r\n")), 1);

    // A folder where the playlist file should be: logged, the folder untouched.
    QDir().mkpath(playlistsFolder() + QStringLiteral("/Blocked.plt/keep"));
    SavePL(QStringLiteral("Blocked"), ids);
    EXPECT_EQ(errorLog().count(QStringLiteral("ProcedureName: SavePL\r\n")), 2);
    EXPECT_TRUE(QDir(playlistsFolder() + QStringLiteral("/Blocked.plt/keep")).exists());
    EXPECT_TRUE(errorLog().contains(QStringLiteral("Module: modGeneral\r\nProcedureName: SavePL")));
}

TEST_F(PlaylistFiles, FailedLoadKeepsListNameAndDecks) {
    playlists().AddTrackToPlayList(trackLine(5, QStringLiteral("Five")));
    const quint64 generation = model().PlaylistGeneration();
    const QString name = model().currentName();
    // The playlist file exists, but the catalogue file does not.
    writePlaylist(QStringLiteral("NoCatalogue"), "TRKID5\r\n");  // and no catalogue file

    // An empty name, a missing file, a missing catalogue and a name with a parent step each fail.
    // In every case the list, the name and the generation stay as they were.
    for (const QString& bad : {QString(), QStringLiteral("Deleted"), QStringLiteral("NoCatalogue"),
                               QStringLiteral("../20260212")}) {
        SCOPED_TRACE(bad.toStdString());
        playlists().BuildPlaylist(bad);
        EXPECT_EQ(entryIds(), QStringList{"TRKID5"});
        EXPECT_EQ(model().currentName(), name);
        EXPECT_EQ(model().PlaylistGeneration(), generation) << "the decks keep their entries";
    }
    EXPECT_TRUE(errorLog().contains(QStringLiteral("BuildPlaylist")));
}

TEST_F(PlaylistFiles, SavedPlaylistsAreListedByNameWithoutRegardToCase) {
    // Of the six files only four names are listed, in order without regard to case, each with its
    // final extension removed: x.plt.plt lists as x.plt.
    for (const char* file : {"b.plt", "A.plt", "c.PLT", "notes.txt", "x.plt.plt", "C2.plt"})
        writeBytes(playlistsFolder() + QLatin1Char('/') + QString::fromLatin1(file), "TRKID1\r\n");
    EXPECT_EQ(SavedPlaylistNames(), (QStringList{"A", "b", "C2", "x.plt"}));
}

TEST_F(PlaylistFiles, RenameMovesTheFileAndRefusesBadOrTakenNames) {
    const QString today = model().currentName();
    writePlaylist(today, "TRKID1\r\n");
    writePlaylist(QStringLiteral("Party"), "TRKID2\r\n");

    // Refused names: path separators, the characters * ? " < > | and the colon, tab and newline,
    // the dot names, and the existing playlist's name in any letter case.
    const QString refused[] = {QStringLiteral("a/b"),  QStringLiteral("a\\b"), QStringLiteral("c:d"),
                               QStringLiteral("x*"),   QStringLiteral("x?"),   QStringLiteral("say \"hi\""),
                               QStringLiteral("<x>"),  QStringLiteral("a|b"),  QStringLiteral("tab\there"),
                               QStringLiteral("nl\n"), QStringLiteral("."),    QStringLiteral(".."),
                               QStringLiteral("party"), QStringLiteral("PARTY"), QStringLiteral("Party")};
    for (const QString& name : refused) {
        SCOPED_TRACE(name.toStdString());
        playlists().RenamePlaylistTo(name);
        EXPECT_EQ(model().currentName(), today);
        // After each refusal both files still hold their original ids.
        EXPECT_EQ(playlistBytes(today), QByteArray("TRKID1\r\n"));
        EXPECT_EQ(playlistBytes(QStringLiteral("Party")), QByteArray("TRKID2\r\n"));
    }
    playlists().RenamePlaylistTo(QString());  // empty: nothing happens
    EXPECT_EQ(model().currentName(), today);

    // A valid rename moves the file: the old path is gone and the new one holds the same bytes.
    playlists().RenamePlaylistTo(QStringLiteral("Wedding Smith"));
    EXPECT_EQ(model().currentName(), QStringLiteral("Wedding Smith"));
    EXPECT_FALSE(QFile::exists(playlistFilePath(today)));
    EXPECT_EQ(playlistBytes(QStringLiteral("Wedding Smith")), QByteArray("TRKID1\r\n"));

    // A change of letter case alone is a rename of the same playlist.
    playlists().RenamePlaylistTo(QStringLiteral("WEDDING smith"));
    EXPECT_EQ(model().currentName(), QStringLiteral("WEDDING smith"));
    EXPECT_EQ(playlistBytes(QStringLiteral("WEDDING smith")), QByteArray("TRKID1\r\n"));

    // The list is not written by a rename; the next add writes under the new name.
    playlists().AddTrackToPlayList(trackLine(7, QStringLiteral("Seven")));
    EXPECT_EQ(playlistBytes(QStringLiteral("WEDDING smith")), QByteArray("TRKID7\r\n"));

    // Without the current file there is nothing to rename.
    QFile::remove(playlistFilePath(model().currentName()));
    playlists().RenamePlaylistTo(QStringLiteral("Other"));
    EXPECT_EQ(model().currentName(), QStringLiteral("WEDDING smith"));
    EXPECT_FALSE(QFile::exists(playlistFilePath(QStringLiteral("Other"))));
    EXPECT_TRUE(errorLog().contains(QStringLiteral("RenamePlaylist")));
}

TEST_F(PlaylistFiles, ARestartKeepsTodaysList) {
    writeCatalogue({trackLine(1, QStringLiteral("One")), trackLine(2, QStringLiteral("Two")),
                    trackLine(3, QStringLiteral("Three"))});
    writePlaylist(model().currentName(), "TRKID2\r\nTRKID1\r\n");

    // Restoring loads the named file's ids in file order and makes that name current.
    playlists().RestoreCurrentPlaylist(model().currentName());
    EXPECT_EQ(entryIds(), (QStringList{"TRKID2", "TRKID1"}));
    // The next add appends to the restored list and writes all three ids.
    playlists().AddTrackToPlayList(trackLine(3, QStringLiteral("Three")));
    EXPECT_EQ(playlistBytes(model().currentName()), QByteArray("TRKID2\r\nTRKID1\r\nTRKID3\r\n"));

    // An empty file of today leaves a new console's list empty, under today's name.
    area.reset();
    // An empty file restores as an empty list, and its name still becomes current.
    writePlaylist(QStringLiteral("20260213"), "");
    playlists().RestoreCurrentPlaylist(QStringLiteral("20260213"));
    EXPECT_EQ(model().PlaylistEntryCount(), 0);
    EXPECT_EQ(model().currentName(), QStringLiteral("20260213"));
}

}  // namespace
}  // namespace velmora::test
