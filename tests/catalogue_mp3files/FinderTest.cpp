/*
 * Tests FindFiles, which walks a folder tree depth first. It emits ChangeFolder for each folder it
 * enters and FileFound for each matching file, and adds to counters of files, folders and bytes
 * that the caller owns. It polls a cancel flag, also owned by the caller, and may call a yield
 * hook during the walk. Recorder turns the two signals into ordered text so that one list
 * comparison checks the whole walk. The file also covers matchesWildcard and finderDateText.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/mp3files/FileFinder.h"
#include "common/Id3Fixture.h"

namespace velmora {
namespace {

using test::writeMp3Stub;

// Records the finder's events in order as "folder:<name>" and "file:<path>".
struct Recorder {
    // Holds the walk in emission order, so each comparison checks both what was reported and the
    // depth-first order.
    QStringList events;
    QStringList sizes;
    // The counters start at -1 so a test can see that Find wrote them through its reference
    // parameters.
    qint64 files = -1, dirs = -1, total = -1;
    // Find reads this through a reference, so a test can set it before the run or from inside a
    // handler during the run.
    bool cancel = false;

    // Connects before calling Find, so every signal of the search reaches the lists; connecting
    // twice on one finder would record every event twice.
    void run(FindFiles& finder, const QString& start, const QString& pattern = QStringLiteral("*.mp3")) {
        QObject::connect(&finder, &FindFiles::ChangeFolder, [this](const QString& f) { events << "folder:" + f; });
        QObject::connect(&finder, &FindFiles::FileFound,
                         [this](const QString& p, const QString& size, const QString&, const QString&, const FoundFile&) {
                             events << "file:" + p;
                             sizes << size;
                         });
        finder.Find(pattern, start, files, dirs, total, cancel);
    }
};

class FinderTest : public ::testing::Test {
protected:
    QString root() const { return m_dir.path(); }
    QTemporaryDir m_dir;
};

// y.MP3 matches "*.mp3" while notes.txt is never reported. dirs counts A and A/B, giving 2, and a
// folder's own files come before its subfolder.
TEST_F(FinderTest, ReportsEachFolderThenItsFilesDepthFirstWithAnyCaseOfTheExtension) {
    writeMp3Stub(root() + "/A/x.mp3");
    writeMp3Stub(root() + "/A/notes.txt");
    writeMp3Stub(root() + "/A/B/y.MP3");
    struct Case {
        QString start, firstFolder, fileFolder;
    } cases[] = {
        {root() + "/A/", root() + "/A/", root() + "/A/"},
        {root() + "/A", root() + "/A", root() + "/A/"},  // a missing "/" is supplied for the paths reported
    };
    for (const Case& c : cases) {
        FindFiles finder;
        Recorder r;
        r.run(finder, c.start);
        EXPECT_EQ(r.events, (QStringList{"folder:" + c.firstFolder, "file:" + c.fileFolder + "x.mp3",
                                         "folder:" + root() + "/A/B/", "file:" + root() + "/A/B/y.MP3"}))
            << c.start.toStdString();
        EXPECT_EQ(r.files, 2);
        EXPECT_EQ(r.dirs, 2);
        // The total adds up the file sizes; this expects 417 bytes for each of the two stubs.
        EXPECT_EQ(r.total, 2 * 417);
    }
}

// loop points back at its own folder and link.mp3 at a.mp3. Neither is entered or reported and
// dirs stays 1, so the walk ends without recursing.
TEST_F(FinderTest, NeverFollowsALinkSoALoopEndsAndNoFileComesTwice) {
    writeMp3Stub(root() + "/L/a.mp3");
    ASSERT_EQ(::symlink(QFile::encodeName(root() + "/L").constData(), QFile::encodeName(root() + "/L/loop").constData()), 0);
    ASSERT_EQ(::symlink("a.mp3", QFile::encodeName(root() + "/L/link.mp3").constData()), 0);
    FindFiles finder;
    Recorder r;
    r.run(finder, root() + "/L/");
    EXPECT_EQ(r.events, (QStringList{"folder:" + root() + "/L/", "file:" + root() + "/L/a.mp3"}));
    EXPECT_EQ(r.dirs, 1);
}

// A folder named song.mp3 is entered rather than reported as a file. A FIFO matching the pattern
// is left out and Find still returns.
TEST_F(FinderTest, AFolderNamedLikeAnMp3IsEnteredAndAPipeIsNeverReported) {
    QDir().mkpath(root() + "/T/song.mp3");
    writeMp3Stub(root() + "/T/song.mp3/in.mp3");
    ASSERT_EQ(::mkfifo(QFile::encodeName(root() + "/T/pipe.mp3").constData(), 0600), 0);
    FindFiles finder;
    Recorder r;
    r.run(finder, root() + "/T/");
    EXPECT_EQ(r.events, (QStringList{"folder:" + root() + "/T/", "folder:" + root() + "/T/song.mp3/",
                                     "file:" + root() + "/T/song.mp3/in.mp3"}));
}

// 5 × 1024³ = 5368709120 is above 2³² = 4294967296; a 32-bit size would wrap to 1073741824.
TEST_F(FinderTest, ReportsTheWholeSizeOfAFileLargerThan4GiB) {
    QFile big(root() + "/big.mp3");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(5LL * 1024 * 1024 * 1024));  // sparse: no disc space used
    big.close();
    FindFiles finder;
    Recorder r;
    r.run(finder, root());
    EXPECT_EQ(r.sizes, QStringList{"5368709120"});
    EXPECT_EQ(r.total, 5368709120LL);
}

// Stop folders are given as encoded byte paths. A listed folder is neither entered nor counted, so
// dirs stays 1.
TEST_F(FinderTest, SkipsTheFoldersItIsToldAreOtherMounts) {
    writeMp3Stub(root() + "/M/a.mp3");
    writeMp3Stub(root() + "/M/other/b.mp3");
    FindFiles finder;
    finder.setStopFolders({QFile::encodeName(root() + "/M/other")});
    Recorder r;
    r.run(finder, root() + "/M/");
    EXPECT_EQ(r.events, (QStringList{"folder:" + root() + "/M/", "file:" + root() + "/M/a.mp3"}));
    EXPECT_EQ(r.dirs, 1);
}

TEST_F(FinderTest, ACancelStopsTheSearchBeforeTheNextEntry) {
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) writeMp3Stub(root() + "/C/" + name);
    writeMp3Stub(root() + "/C/sub/d.mp3");
    {  // already set: nothing at all is reported
        FindFiles finder;
        Recorder r;
        r.cancel = true;
        r.run(finder, root() + "/C/");
        EXPECT_TRUE(r.events.isEmpty());
        EXPECT_EQ(r.files, 0);
        EXPECT_EQ(r.dirs, 1);
    }
    {  // set by the first FileFound handler
        FindFiles finder;
        Recorder r;
        // This handler is connected before the one in run, so it sets the flag during the first
        // FileFound. The Recorder's handler still records that same emission, which gives the
        // folder event plus one file event.
        QObject::connect(&finder, &FindFiles::FileFound, [&r] { r.cancel = true; });
        r.run(finder, root() + "/C/");
        EXPECT_EQ(r.events.size(), 2) << r.events.join(' ').toStdString();
        EXPECT_EQ(r.files, 1);
    }
}

// With the interval at 0 the yield hook runs during the walk; it deletes the finder after the
// second file. Find must return without touching the deleted object, so found stays 2.
TEST_F(FinderTest, ReturnsAtOnceWhenItsOwnerDeletesItDuringAYield) {
    for (int i = 0; i < 5; ++i) writeMp3Stub(root() + QStringLiteral("/D/%1.mp3").arg(i));
    auto* finder = new FindFiles;
    int found = 0;
    QObject::connect(finder, &FindFiles::FileFound, [&found] { ++found; });
    finder->setYieldIntervalMs(0);
    finder->setYield([&finder, &found] {
        if (found == 2) {
            delete finder;
            finder = nullptr;
        }
    });
    qint64 files = 0, dirs = 0, total = 0;
    const bool cancel = false;
    finder->Find(QStringLiteral("*.mp3"), root() + "/D/", files, dirs, total, cancel);
    EXPECT_EQ(finder, nullptr);
    EXPECT_EQ(found, 2);
}

// Matching ignores case and must cover the whole name: "*" matches any run, including an empty one
// (".mp3", ""), and "?" matches exactly one character.
TEST(Wildcard, MatchesLikeTheWindowsFinderWithoutRegardToCase) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"song.mp3", "*.mp3", true},      {"SONG.MP3", "*.mp3", true},     {"Song.Mp3", "*.MP3", true},
        {"song.mp3.bak", "*.mp3", false}, {"song.mp", "*.mp3", false},     {"mp3", "*.mp3", false},
        {".mp3", "*.mp3", true},          {"a.mp3.mp3", "*.mp3", true},    {"x.mp3", "?.mp3", true},
        {"xy.mp3", "?.mp3", false},       {"anything", "*", true},         {"", "*", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matchesWildcard(QByteArrayView(c.name), QByteArrayView(c.pattern)), c.match)
            << c.name << " " << c.pattern;
}

// finderDateText turns seconds since the epoch into MM/DD/YYYY HH:MM:SS in local time. tzset makes
// each TZ change take effect, and "CET-1" is one hour east of UTC, so 14:05:09 becomes 15:05:09.
TEST(FinderDate, IsMonthDayYearAndTheTimeOnThe24HourClockInLocalTime) {
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "UTC");
    tzset();
    EXPECT_EQ(finderDateText(1110204309), QStringLiteral("03/07/2005 14:05:09"));
    qputenv("TZ", "CET-1");
    tzset();
    EXPECT_EQ(finderDateText(1110204309), QStringLiteral("03/07/2005 15:05:09"));
    // Puts the caller's zone back, removing TZ if it was unset, so later tests are not affected.
    if (oldTz.isEmpty()) qunsetenv("TZ");
    else qputenv("TZ", oldTz);
    tzset();
}

}  // namespace
}  // namespace velmora
