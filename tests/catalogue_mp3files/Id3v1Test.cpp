/*
 * Tests ReadID3Tag, which reads the last 128 bytes of a file into an Id3v1Tag. It also tests
 * makeFoundTrack and addValuesOf, which turn that tag plus size and dates into the add-tracks
 * wizard's record and the values appended for it. id3v1Record builds the raw tag and writeMp3Stub
 * puts it at the end of a stub file. Text fields come back padded with blanks to 30 characters and
 * read as Windows-1252.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <sys/stat.h>

#include "catalogue/mp3files/AddTracksModel.h"
#include "catalogue/mp3files/Id3v1.h"
#include "common/Id3Fixture.h"

namespace velmora {
namespace {

using test::id3v1Record;
using test::writeBytes;
using test::writeMp3Stub;

// Pads an expected value with blanks to the full width of a field, as the reader returns it.
QString padded(const QString& s, int width) { return s + QString(width - s.size(), QLatin1Char(' ')); }

// A tag record whose fields hold NULs, blanks and a track number byte.
TEST(Id3v1Reader, ReadsTheLast128BytesAndCleansEachFieldByteForByte) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/t.mp3";
    QByteArray comment("Nice");
    // "Nice" plus 24 NULs, one more NUL and a track byte make 30 bytes. The reader drops each NUL
    // rather than stopping at the first, so the track byte survives as "Nice\x07".
    comment += QByteArray(24, '\0');
    comment += '\0';
    comment += '\x07';  // a track number after a NUL
    // The title "A\0B" reads as "AB", and the artist loses its leading blanks while 0xE9 decodes
    // as é.
    writeMp3Stub(path, id3v1Record(QByteArray("A\0B", 3), "   Lead \xE9", 17, "Alb\0", "2005", comment));
    Id3v1Tag tag;
    ASSERT_TRUE(ReadID3Tag(path, tag));
    EXPECT_EQ(tag.Marker, QStringLiteral("TAG"));
    EXPECT_EQ(tag.Title, padded(QStringLiteral("AB"), 30));
    EXPECT_EQ(tag.Artist, padded(QStringLiteral("Lead \u00E9"), 30));  // left-aligned, read as Windows-1252
    EXPECT_EQ(tag.Album, padded(QStringLiteral("Alb"), 30));
    EXPECT_EQ(tag.Year, QStringLiteral("2005"));
    EXPECT_EQ(tag.Comment, padded(QStringLiteral("Nice\x07"), 30));
    EXPECT_EQ(tag.Genre, 17);
}

// Fields that fill all their bytes, with no NUL to end them: each field ends
// exactly where the next begins, so a reader off by one byte shows.
TEST(Id3v1Reader, FieldsThatFillAllTheirBytesEndWhereTheNextBegins) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/full.mp3";
    const QByteArray title = "Title of thirty bytes, to a Z!";
    const QByteArray artist = "Artist of thirty bytes, to a Y";
    const QByteArray album = "Album of thirty bytes, to an X";
    const QByteArray comment = "Comment of thirty bytes, to W!";
    // These checks guard the test's own data: each string must fill its field exactly.
    ASSERT_EQ(title.size(), 30);
    ASSERT_EQ(artist.size(), 30);
    ASSERT_EQ(album.size(), 30);
    ASSERT_EQ(comment.size(), 30);
    writeMp3Stub(path, id3v1Record(title, artist, 79, album, "1999", comment));
    Id3v1Tag tag;
    ASSERT_TRUE(ReadID3Tag(path, tag));
    EXPECT_EQ(tag.Title, QString::fromLatin1(title));
    EXPECT_EQ(tag.Artist, QString::fromLatin1(artist));
    EXPECT_EQ(tag.Album, QString::fromLatin1(album));
    EXPECT_EQ(tag.Year, QStringLiteral("1999"));
    EXPECT_EQ(tag.Comment, QString::fromLatin1(comment));
    EXPECT_EQ(tag.Genre, 79);
}

// ReadID3Tag gives false in every case. When the file can be read but has no "TAG" marker, it
// still cleans the caller's title, "X\0Y" becoming "XY". Genre stays 9 in all cases and a fresh
// record's artist is 30 blanks.
TEST(Id3v1Reader, GivesFalseAndLeavesTheRecordAloneWithoutATag) {
    QTemporaryDir dir;
    const QString base = dir.path();
    writeMp3Stub(base + "/lower.mp3", id3v1Record("Song", "Artist", 3, {}, {}, {}, "tag"));
    writeBytes(base + "/short.mp3", "TAG" + QByteArray(124, 'x'));  // 127 bytes
    writeMp3Stub(base + "/plain.mp3");
    ASSERT_EQ(::mkfifo(QFile::encodeName(base + "/pipe.mp3").constData(), 0600), 0);
    struct Case {
        QString file;
        bool cleaned;  // a completed read cleans the caller's record
    } cases[] = {
        {base + "/lower.mp3", true},   // "TAG" is compared case-sensitively
        {base + "/plain.mp3", true},   // no tag at all
        {base + "/short.mp3", false},  // under 128 bytes: the read fails
        {base + "/missing.mp3", false},
        {base + "/pipe.mp3", false},   // refused, never waited on
    };
    for (const Case& c : cases) {
        Id3v1Tag tag;
        // A NUL in the title shows whether the read went far enough to clean the record.
        tag.Title = QString::fromLatin1("X\0Y", 3) + QString(27, QLatin1Char(' '));
        tag.Genre = 9;
        EXPECT_FALSE(ReadID3Tag(c.file, tag)) << c.file.toStdString();
        EXPECT_EQ(tag.Title, c.cleaned ? padded(QStringLiteral("XY"), 30) : QString::fromLatin1("X\0Y", 3) + QString(27, QLatin1Char(' ')))
            << c.file.toStdString();
        EXPECT_EQ(tag.Genre, 9);
        EXPECT_EQ(tag.Artist, QString(30, QLatin1Char(' ')));
    }
}

// At exactly 128 bytes the tag starts at offset 0 and is still read, with genre 255.
TEST(Id3v1Reader, AFileOfExactly128BytesIsAllTag) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/only.mp3";
    writeBytes(path, id3v1Record("Only", "Tag", 255));
    Id3v1Tag tag;
    EXPECT_TRUE(ReadID3Tag(path, tag));
    EXPECT_EQ(tag.Title, padded(QStringLiteral("Only"), 30));
    EXPECT_EQ(tag.Genre, 255);
}

// The wizard's record of a file, from what the reader gave.
TEST(FoundTrackRecord, TakesItsCategoryFromTheGenreOrStandsOnItsOwnValuesWithoutATag) {
    std::array<QString, 80> genres;
    genres[17] = QStringLiteral("Rock");
    QTemporaryDir dir;
    const QString base = dir.path();
    writeMp3Stub(base + "/rock.mp3", id3v1Record("Song", "Band", 17));
    writeMp3Stub(base + "/unset.mp3", id3v1Record("Song", "Band", 255));
    writeMp3Stub(base + "/none.mp3");
    struct Case {
        QString file, tagSong, tagArtist, tagCategory, ownSong, ownArtist;
        bool useOwn;
    } cases[] = {
        {base + "/rock.mp3", "Song", "Band", "Rock", "", "", false},
        {base + "/unset.mp3", "Song", "Band", "NOT SET", "", "", false},
        {base + "/none.mp3", "", "", "NO TAG", base + "/none.mp3", "NO TAG", true},
    };
    for (const Case& c : cases) {
        Id3v1Tag tag;
        // The result is ignored; for none.mp3 it is false, and the record is built from the
        // cleaned, empty tag.
        ReadID3Tag(c.file, tag);
        const FoundTrack t = makeFoundTrack(c.file, "545", "01/02/2024 10:00:00", "01/02/2024 10:00:01", tag, genres);
        EXPECT_EQ(t.TagSong, c.tagSong);
        EXPECT_EQ(t.TagArtist, c.tagArtist);
        EXPECT_EQ(t.TagCategory, c.tagCategory);
        EXPECT_EQ(t.OwnSong, c.ownSong);
        EXPECT_EQ(t.OwnArtist, c.ownArtist);
        EXPECT_EQ(t.UseOwn, c.useOwn) << c.file.toStdString();
        EXPECT_EQ(t.FolderPath, base + "/");
        EXPECT_EQ(t.fullPath(), c.file);
        EXPECT_EQ(t.Size, 545);
        // What the run appends, also for a record whose row was never shown.
        const AddValues v = addValuesOf(t);
        EXPECT_EQ(v.song, c.useOwn ? c.ownSong : c.tagSong);
        EXPECT_EQ(v.category, c.useOwn ? QStringLiteral("NO TAG") : c.tagCategory);
    }
}

}  // namespace
}  // namespace velmora
