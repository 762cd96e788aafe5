#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "catalogue/CatalogClass.h"
#include "catalogue/mp3files/AddTracksModel.h"
#include "common/Id3Fixture.h"
#include "common/CatalogueLine.h"
#include "common/PellwickHarness.h"
#include "core/files/DataFolder.h"
#include "core/files/LineFormat.h"

namespace velmora {
namespace {

using test::id3v1Record;
using test::readBytes;
using test::TempHome;
using test::writeBytes;
using test::writeMp3Stub;

// A found file on device 1 with the given inode, nothing else known of it.
FoundFile foundFile(quint64 inode) {
    FoundFile file;
    file.id = {1, inode};
    return file;
}

QByteArray lineFor(int id, const QString& path, const QString& song = QStringLiteral("Song")) {
    return test::cataloguedTrack(id, path).song(song).line().toUtf8();
}

TEST(CataloguedPaths, ComparesTheFilePathFieldExactly) {
    const QByteArray catalogue = lineFor(1, "/m/a.mp3") + "\r\n" + lineFor(2, "/m/Mixed Case.mp3") + "\r\n" +
                                 "a line without fields\r\n";
    const CataloguedPaths paths(catalogue);
    struct Case {
        const char* path;
        bool catalogued;
    } cases[] = {
        {"/m/a.mp3", true},          {"/m/a.mp3.bak", false},         {"/x/m/a.mp3", false},
        {"/M/A.MP3", false},         {"/m/Mixed Case.mp3", true},     {"/m/mixed case.mp3", false},
        {"/m/a", false},             {"Song", false},                 {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(paths.contains(QString::fromUtf8(c.path)), c.catalogued) << c.path;
}

// Every line's path counts in the catalogue as stored, whatever its encoding:
// a UTF-8 line, a Windows-1252 line, and a UTF-8 line with a stray byte that
// reads in neither (kept as it is by every write).
TEST(CataloguedPaths, EveryStoredLineNamesItsFileReadableOrNot) {
    const QByteArray utf8 = lineFor(1, QStringLiteral("/m/Caf\u00E9.mp3"));
    const QByteArray cp1252 = QByteArray("\xA6\xB2\xA6TRKID2\xA6\xB2\xA6S\xA6\xB2\xA6" "A\xA6\xB2\xA6" "C\xA6\xB2\xA6"
                                         "\xA6\xB2\xA6" "3\xA6\xB2\xA6" "1/1/2024\xA6\xB2\xA6/m/Na\xEFve.mp3");
    const QByteArray stray = lineFor(3, "/m/stray.mp3", QStringLiteral("Bad X byte")).replace("X", "\xFF");
    struct Case {
        const char* what;
        QByteArray stored;
        QString path;
    } cases[] = {
        {"UTF-8 line", utf8, QStringLiteral("/m/Caf\u00E9.mp3")},
        {"Windows-1252 line among UTF-8 ones", utf8 + "\r\n" + cp1252 + "\r\n", QStringLiteral("/m/Na\u00EFve.mp3")},
        {"Windows-1252 file", cp1252 + "\n", QStringLiteral("/m/Na\u00EFve.mp3")},
        {"unreadable line", utf8 + "\r\n" + stray + "\r\n", QStringLiteral("/m/stray.mp3")},
        {"unreadable first line after a byte-order mark", "\xEF\xBB\xBF" + stray, QStringLiteral("/m/stray.mp3")},
    };
    for (const Case& c : cases) EXPECT_TRUE(CataloguedPaths(c.stored).contains(c.path)) << c.what;
}

TEST(FoundTrackList, ListsAFileReachedTwiceOnceAndSkipsCatalogued) {
    QTemporaryDir dir;
    writeMp3Stub(dir.path() + "/a.mp3", id3v1Record("Title", "Band", 0));
    writeMp3Stub(dir.path() + "/b.mp3");
    std::array<QString, 80> genres;
    genres[0] = QStringLiteral("Blues");
    FoundTrackList list;
    list.start(CataloguedPaths(lineFor(1, dir.path() + "/b.mp3") + "\r\n"));
    using Outcome = FoundTrackList::Outcome;
    EXPECT_EQ(list.fileFound(dir.path() + "/a.mp3", "545", "", "", foundFile(10), genres), Outcome::Listed);
    EXPECT_EQ(list.fileFound(dir.path() + "/bind/a.mp3", "545", "", "", foundFile(10), genres), Outcome::Skipped);
    EXPECT_EQ(list.fileFound(dir.path() + "/b.mp3", "417", "", "", foundFile(11), genres), Outcome::Skipped);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.tracks()[0].TagSong, QStringLiteral("Title"));
    EXPECT_EQ(list.tracks()[0].TagCategory, QStringLiteral("Blues"));
    // A new scan starts empty.
    list.start(CataloguedPaths());
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.fileFound(dir.path() + "/a.mp3", "545", "", "", foundFile(10), genres), Outcome::Listed);
}

// A file whose path the catalogue line cannot hold as the file system names it
// is passed over and counted, never listed under a path that does not exist;
// a lone "¦" breaks nothing. The reason names the path readably.
TEST(FoundTrackList, PassesOverFilesWhosePathTheCatalogueCannotHold) {
    struct Case {
        QByteArray native;
        bool listed;
        const char* reason;  // what the passed-over text says
    };
    const Case cases[] = {
        {"/m/plain.mp3", true, ""},
        {"/m/A \xC2\xA6 B.mp3", true, ""},
        {"/m/Caf\xE9.mp3", false, "/m/Caf\\xE9.mp3: its name is not valid UTF-8"},
        {"/m/\xED\xA0\x80.mp3", false, "/m/\\xED\\xA0\\x80.mp3: its name is not valid UTF-8"},  // a surrogate
        {"/m/A \xC2\xA6\xC2\xB2\xC2\xA6 B.mp3", false, "/m/A \xC2\xA6\xC2\xB2\xC2\xA6 B.mp3: it holds the catalogue's field separator"},
        {"/m/two\nlines.mp3", false, "/m/two\\nlines.mp3: it holds a line break"},
    };
    std::array<QString, 80> genres;
    FoundTrackList list;
    list.start(CataloguedPaths());
    int passed = 0;
    quint64 inode = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.native.toStdString());
        FoundFile file = foundFile(inode++);
        file.nativePath = c.native;
        const auto outcome = list.fileFound(QFile::decodeName(c.native), "1", "", "", file, genres);
        if (c.listed) {
            EXPECT_EQ(outcome, FoundTrackList::Outcome::Listed);
            EXPECT_EQ(list.tracks().back().fullPath().toUtf8(), c.native) << "the path as the file system names it";
            continue;
        }
        EXPECT_EQ(outcome, FoundTrackList::Outcome::PassedOver);
        EXPECT_EQ(list.passedOver(), ++passed);
        EXPECT_TRUE(list.lastPassedOverText().startsWith(QString::fromUtf8(c.reason)))
            << list.lastPassedOverText().toStdString();
    }
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(scanResultText(2, 4),
              QStringLiteral("2 MP3 files found; 4 passed over: the catalogue cannot hold their names (see Logs/ErrLog.log)"));
    EXPECT_EQ(scanResultText(0, 0), QStringLiteral("No files found"));
}

TEST(DriveScan, SearchesTheChosenReadyDrivesEachOnceWithoutEnteringAnotherMount) {
    QTemporaryDir dir;
    const QString fixed = dir.path() + "/fixed", nested = dir.path() + "/fixed/usb", cd = dir.path() + "/cd";
    writeMp3Stub(fixed + "/a.mp3");
    writeMp3Stub(nested + "/b.mp3");
    writeMp3Stub(cd + "/c.mp3");
    const QList<Drive> drives{{fixed, DriveType::Fixed, "/dev/sda1", "ext4"},
                              {nested, DriveType::Removable, "/dev/sdb1", "vfat"},
                              {dir.path() + "/gone", DriveType::Fixed, "/dev/sdc1", "ext4"},  // not ready
                              {cd, DriveType::CdRom, "/dev/sr0", "iso9660"}};
    const QList<QString> mounts{fixed, nested, dir.path() + "/gone", cd};
    struct Case {
        bool cdroms;
        int cancelAfter;  // files found before the cancel; -1 none
        QStringList found;
    } cases[] = {
        {true, -1, {fixed + "/a.mp3", nested + "/b.mp3", cd + "/c.mp3"}},
        {false, -1, {fixed + "/a.mp3", nested + "/b.mp3"}},  // removable drives are always taken
        {true, 1, {fixed + "/a.mp3"}},                       // a cancel ends the scan after its drive
    };
    for (const Case& c : cases) {
        FindFiles finder;
        QStringList found;
        bool cancel = false;
        QObject::connect(&finder, &FindFiles::FileFound, [&](const QString& path) {
            found << path;
            if (found.size() == c.cancelAfter) cancel = true;
        });
        scanDrives(finder, drives, mounts, [&](DriveType t) { return t != DriveType::CdRom || c.cdroms; }, cancel);
        EXPECT_EQ(found, c.found);
        EXPECT_FALSE(cancel);  // consumed by the scan that saw it
    }
}

// The selection page's rows as the records make them, and the edits on them.
TEST(SelectionRows, ShowTagValuesLockedOrOwnValuesOpenAndStoreEditsTrimmed) {
    FoundTrack tagged;
    tagged.FolderPath = "/m/";
    tagged.FileName = "t.mp3";
    tagged.TagMarker = "TAG";
    tagged.TagSong = "Tag Song";
    tagged.TagArtist = "Tag Artist";
    tagged.TagCategory = "Rock";
    SelectionRowView v = fillSelectionRow(tagged);
    EXPECT_TRUE(v.useTag);
    EXPECT_FALSE(v.enabled);
    EXPECT_EQ(v.title, "Tag Song");
    EXPECT_EQ(tagged.OwnCategory, "Rock");  // the shown category is kept as the own one

    // Unticking the use-tag box: own values start from what the row showed.
    setUseTag(tagged, false, v.title, v.artist, v.category);
    v = fillSelectionRow(tagged);
    EXPECT_FALSE(v.useTag);
    EXPECT_TRUE(v.enabled);
    EXPECT_EQ(v.title, "Tag Song");
    EXPECT_EQ(v.category, "Rock");

    // Typing: the stored value is trimmed, a blank inside stays.
    setOwnSong(tagged, "My Title ");
    setOwnArtist(tagged, "  Me");
    EXPECT_EQ(tagged.OwnSong, "My Title");
    EXPECT_EQ(tagged.OwnArtist, "Me");
    setOwnSong(tagged, "My Title 2");
    EXPECT_EQ(tagged.OwnSong, "My Title 2");

    // A cleared category shows "NOT SET", which becomes the category.
    setOwnCategory(tagged, "  ");
    v = fillSelectionRow(tagged);
    EXPECT_EQ(v.category, "NOT SET");
    EXPECT_EQ(addValuesOf(tagged).category, "NOT SET");

    // A file without a tag cannot go back to its tag values.
    Id3v1Tag blank;
    FoundTrack untagged = makeFoundTrack("/m/u.mp3", "1", "", "", blank, {});
    setUseTag(untagged, true, "", "", "");
    v = fillSelectionRow(untagged);
    EXPECT_FALSE(v.useTag);
    EXPECT_TRUE(v.enabled);
    EXPECT_EQ(v.title, "/m/u.mp3");
    EXPECT_EQ(v.artist, "NO TAG");
    EXPECT_EQ(v.category, "NO TAG");

    setIncluded(untagged, false);
    EXPECT_FALSE(fillSelectionRow(untagged).include);
}

TEST(AddRun, MarksOnlySuccessfulAppendsAsAddedAndCountsFailures) {
    std::vector<FoundTrack> tracks(4);
    for (int i = 0; i < 4; ++i) {
        tracks[size_t(i)].FolderPath = "/m/";
        tracks[size_t(i)].FileName = QStringLiteral("%1.mp3").arg(i + 1);
    }
    tracks[1].Excluded = true;
    QStringList appended, progress;
    const AddRunResult r = runAdd(
        tracks,
        [&](const AddValues& v) {
            appended << v.filePath;
            return v.filePath != "/m/3.mp3";  // this append fails
        },
        [&](int i, int n) {
            progress << addProgressText(i, n);
            return true;
        });
    EXPECT_EQ(appended, (QStringList{"/m/1.mp3", "/m/3.mp3", "/m/4.mp3"}));
    EXPECT_EQ(progress.size(), 4);
    EXPECT_EQ(progress.back(), "Processing 4 of 4 MP3s");
    EXPECT_TRUE(tracks[0].Added);
    EXPECT_FALSE(tracks[1].Added);
    EXPECT_FALSE(tracks[2].Added);
    EXPECT_TRUE(tracks[3].Added);
    EXPECT_EQ(r.added, 2);
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(r.excluded, 1);
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(addSummaryText(r), "Added 2 MP3s, 1 failed (see the error log)");

    // A stop from the progress ends the run at once.
    std::vector<FoundTrack> more(3);
    const AddRunResult stopped = runAdd(more, [](const AddValues&) { return true; }, [](int i, int) { return i < 2; });
    EXPECT_FALSE(stopped.finished);
    EXPECT_EQ(stopped.added, 2);
}

// Twelve files after a catalogue whose highest id is 41, one excluded, added
// through the catalogue's own append path while the save server rewrites
// another line of the same file.
TEST(AddRun, AppendsUnderTheLockBesideTheSaveServerAndLosesNothing) {
    TempHome home;
    QByteArray before;
    for (int id : {3, 41, 17}) before += lineFor(id, QStringLiteral("/old/%1.mp3").arg(id)) + "\r\n";
    writeBytes(catalogueFile(), before);

    test::PellwickHarness pellwick;
    ASSERT_TRUE(pellwick.start());
    pellwick.init(catalogueFile());
    const QString changed = QString::fromUtf8(lineFor(17, "/old/17.mp3", QStringLiteral("Renamed by the server")));

    std::vector<FoundTrack> tracks(12);
    for (int i = 0; i < 12; ++i) {
        tracks[size_t(i)].FolderPath = "/new/";
        tracks[size_t(i)].FileName = QStringLiteral("%1.mp3").arg(i + 1, 2, 10, QLatin1Char('0'));
        tracks[size_t(i)].UseOwn = true;
        tracks[size_t(i)].OwnSong = QStringLiteral("Song %1").arg(i + 1);
    }
    tracks[4].Excluded = true;
    CatalogClass cat;
    const AddRunResult r = runAdd(
        tracks,
        [&](const AddValues& v) { return cat.AddMP3DoDB(v.filePath, v.song, v.artist, v.category, QString()); },
        [&](int i, int) {
            if (i == 2) pellwick.save(0, QStringLiteral("TRKID17"), changed);
            return true;
        });
    EXPECT_EQ(r.added, 11);
    ASSERT_TRUE(pellwick.waitForEvents(2, 10000));
    EXPECT_EQ(pellwick.answers().front().kind, pellwick::Event::Saved);
    ASSERT_TRUE(pellwick.closeAndWait());

    const QString text = QString::fromUtf8(readBytes(catalogueFile()));
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3 + 11);
    EXPECT_EQ(lines[2], changed);
    QStringList ids, paths;
    for (int i = 3; i < lines.size(); ++i) {
        const QStringList f = splitRecord(lines[i]);
        ids << f[FieldTrackID];
        paths << f[FieldFilePath];
    }
    QStringList expectedIds, expectedPaths;
    for (int id = 42; id <= 52; ++id) expectedIds << QStringLiteral("TRKID%1").arg(id);
    for (int i = 1; i <= 12; ++i)
        if (i != 5) expectedPaths << QStringLiteral("/new/%1.mp3").arg(i, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(ids, expectedIds);
    EXPECT_EQ(paths, expectedPaths);
}

}  // namespace
}  // namespace velmora
