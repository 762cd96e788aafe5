// Two catalogue lines that carry one id (a catalogue edited by hand) are two
// tracks: each can be queued, a deck that loads one names that one's entry, and
// a playlist file, which names a track by its id alone, gives the first line.
#include "PlaylistFixture.h"

namespace velmora::test {
namespace {

using DuplicateIdEntries = PlaylistTest;

QString sharedIdLine(const QString& song, const QString& file) {
    return TrackRecord().id(QStringLiteral("TRKID2")).song(song).filePath(file).line();
}

TEST_F(DuplicateIdEntries, EachLineIsItsOwnEntryAndTheLoadedLineNamesItsOwn) {
    const QString alpha = sharedIdLine(QStringLiteral("Alpha"), QStringLiteral("/m/a.mp3"));
    const QString beta = sharedIdLine(QStringLiteral("Beta"), QStringLiteral("/m/b.mp3"));
    writeCatalogue({alpha, beta});
    playlists().AddTrackToPlayList(alpha);
    playlists().AddTrackToPlayList(beta);
    playlists().AddTrackToPlayList(beta);  // the same track again, unplayed: not twice
    ASSERT_EQ(model().PlaylistEntryCount(), 2);
    EXPECT_EQ(model().PlaylistEntryAt(2).Detail, beta);

    EXPECT_EQ(model().MarkTrackPlayed(QStringLiteral("TRKID2"), beta), 2);
    EXPECT_FALSE(model().PlaylistEntryAt(1).Played) << "the other track of the id is not played";
    EXPECT_TRUE(model().PlaylistEntryAt(2).Played);
    EXPECT_EQ(model().MarkTrackPlayed(QStringLiteral("TRKID2"), alpha), 1);
    // A line no entry holds (changed meanwhile elsewhere) marks the id's entries, as before.
    EXPECT_EQ(model().MarkTrackPlayed(QStringLiteral("TRKID2"), sharedIdLine("Gone", "/m/g.mp3")), 2);

    // Reloaded from its file, each entry can only name the id: both take the
    // first line, and that is logged.
    playlists().BuildPlaylist(model().currentName());
    ASSERT_EQ(model().PlaylistEntryCount(), 2);
    EXPECT_EQ(model().PlaylistEntryAt(1).Detail, alpha);
    EXPECT_EQ(model().PlaylistEntryAt(2).Detail, alpha);
    EXPECT_TRUE(errorLog().contains(QStringLiteral("Track id(s) TRKID2 of playlist \"%1\" stand on more than one")
                                        .arg(model().currentName())))
        << errorLog().toStdString();
}

}  // namespace
}  // namespace velmora::test
