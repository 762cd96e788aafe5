#include <gtest/gtest.h>

#include <QDir>
#include <QSet>

#include "catalogue/CatalogueScan.h"
#include "catalogue/mp3files/CatalogueCheck.h"
#include "common/CatalogueLine.h"
#include "common/PellwickHarness.h"
#include "common/TestEnv.h"
#include "core/files/DataFolder.h"
#include "core/files/LineFormat.h"

namespace velmora {
namespace {

using test::readBytes;
using test::TempHome;
using test::writeBytes;

QByteArray lineFor(int id, const QString& path) { return test::cataloguedTrack(id, path).line().toUtf8(); }

// Files that "exist" for the walk: those not under /gone/.
bool fakeExists(const char* path) { return !QByteArray(path).startsWith("/gone/"); }

TEST(CatalogueCheckWalk, ListsTheLinesWhoseFileIsMissingAndSkipsUnreadableLines) {
    struct Case {
        QByteArray catalogue;
        int missing;
        qint64 skipped, lines;
        QString summary;
    } cases[] = {
        {"", 0, 0, 0, " Done, there are no missing MP3 files."},
        {lineFor(1, "/here/a.mp3") + "\r\n" + lineFor(2, "/gone/b.mp3") + "\r\n" + lineFor(3, "/here/c.mp3") +
             "\r\n" + lineFor(4, "/gone/d.mp3") + "\r\n",
         2, 0, 4, " Done, there are 2 missing MP3 files."},
        // A short line and an empty one in the middle, a last line without its
        // line end and with a lone LF before it: the walk reads on past them.
        {lineFor(1, "/gone/a.mp3") + "\r\n\xC2\xA6\xC2\xB2\xC2\xA6TRKID2\r\n\r\n" + lineFor(3, "/here/c.mp3") + "\n" +
             lineFor(4, "/gone/d.mp3"),
         2, 2, 5, " Done, there are 2 missing MP3 files. 2 unreadable catalogue lines were skipped."},
    };
    for (const Case& c : cases) {
        CatalogueCheckWalk walk(c.catalogue);
        walk.setExists(fakeExists);
        int steps = 0;
        while (!walk.step(1)) ++steps;
        EXPECT_EQ(walk.missing().size(), c.missing);
        EXPECT_EQ(walk.skipped(), c.skipped);
        EXPECT_EQ(walk.lineNumber(), c.lines);
        EXPECT_EQ(checkSummaryText(walk.missing().size(), walk.skipped()), c.summary);
        for (const QByteArray& line : walk.missing()) EXPECT_TRUE(line.contains("/gone/")) << line.constData();
    }
}

TEST(CatalogueCheckWalk, LooksFilesUpOnTheDisc) {
    TempHome home;
    writeBytes(home.file("here.mp3"), "x");
    QDir().mkpath(home.file("folder.mp3"));
    const QByteArray catalogue = lineFor(1, home.file("here.mp3")) + "\r\n" + lineFor(2, home.file("gone.mp3")) +
                                 "\r\n" + lineFor(3, home.file("folder.mp3")) + "\r\n";
    CatalogueCheckWalk walk(catalogue);
    EXPECT_TRUE(walk.step());
    ASSERT_EQ(walk.missing().size(), 2);  // a folder is no MP3 file
    EXPECT_TRUE(walk.missing()[0].contains("gone.mp3"));
    EXPECT_EQ(checkProgressText(walk.lineNumber(), walk.currentPath()),
              QStringLiteral("Locating Trk 3:  ") + home.file("folder.mp3"));
}

TEST(CatalogueCheckDelete, RemovesExactlyTheListedLinesAndKeepsEveryOtherByteForByte) {
    const QByteArray a = lineFor(1, "/gone/a.mp3"), b = lineFor(2, "/here/b.mp3"), c = lineFor(3, "/here/c.mp3");
    const QByteArray text = "\xEF\xBB\xBF" + b + "\r\n" + a + "\r\n" + c + "\n" + a + "\r\n" + "odd line \r\r\n" + b;
    struct Case {
        QList<QByteArray> listed;
        QByteArray expected;
        int removed;
    } cases[] = {
        {{a, a}, "\xEF\xBB\xBF" + b + "\r\n" + c + "\n" + "odd line \r\r\n" + b, 2},  // both copies, as listed
        {{a}, "\xEF\xBB\xBF" + b + "\r\n" + c + "\n" + a + "\r\n" + "odd line \r\r\n" + b, 1},
        {{b}, "\xEF\xBB\xBF" + a + "\r\n" + c + "\n" + a + "\r\n" + "odd line \r\r\n" + b, 1},
        {{lineFor(1, "/gone/a-renamed.mp3")}, text, 0},  // changed since the walk: it stays
        {{}, text, 0},
    };
    for (const Case& k : cases) {
        int removed = -1;
        EXPECT_EQ(removeListedLines(text, k.listed, &removed), k.expected);
        EXPECT_EQ(removed, k.removed);
    }
}

// The walk and the deletion on the real file, with the save server changing
// another line in between: nothing but the listed lines goes.
TEST(CatalogueCheckDelete, RewritesTheFileUnderTheLockBesideTheSaveServer) {
    TempHome home;
    writeBytes(home.file("here.mp3"), "x");
    QByteArray before;
    QList<QByteArray> lines;
    for (int id = 1; id <= 6; ++id)
        lines << lineFor(id, id % 3 == 0 ? home.file(QStringLiteral("gone%1.mp3").arg(id)) : home.file("here.mp3"));
    for (const QByteArray& l : lines) before += l + "\r\n";
    writeBytes(catalogueFile(), before);

    CatalogueCheckWalk walk(readBytes(catalogueFile()));
    walk.step();
    ASSERT_EQ(walk.missing().size(), 2);
    EXPECT_EQ(checkSummaryText(walk.missing().size(), walk.skipped()), " Done, there are 2 missing MP3 files.");

    // Between the walk and the deletion the server renames track 6 (a listed
    // line) and track 2.
    test::PellwickHarness pellwick;
    ASSERT_TRUE(pellwick.start());
    pellwick.init(catalogueFile());
    QByteArray six = lines[5];
    six.replace("Song 6", "Song six");
    QByteArray two = lines[1];
    two.replace("Song 2", "Song two");
    pellwick.save(0, "TRKID6", QString::fromUtf8(six));
    pellwick.save(1, "TRKID2", QString::fromUtf8(two));
    ASSERT_TRUE(pellwick.waitForEvents(3, 10000));
    ASSERT_TRUE(pellwick.closeAndWait());

    int removed = 0;
    QString error;
    ASSERT_TRUE(deleteListedLines(catalogueFile(), walk.missing(), &removed, &error)) << error.toStdString();
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(readBytes(catalogueFile()), lines[0] + "\r\n" + two + "\r\n" + lines[3] + "\r\n" + lines[4] + "\r\n" +
                                              six + "\r\n");
    EXPECT_FALSE(QFile::exists(catalogueFile() + ".lock"));
}

// Lines that read in neither encoding (bytes of no text, a UTF-8 line with a
// stray byte) are skipped and counted by the check, and its deletion keeps them
// byte for byte instead of refusing the file. A Windows-1252 line with a byte
// of no text in it is read decoded, so the check can list it, and its deletion
// finds it although the file keeps such a line as it is.
TEST(CatalogueCheckDeletion, KeepsLinesThatReadInNeitherEncodingAndCountsThem) {
    TempHome home;
    const QByteArray garbage = test::unreadableLine();
    const QByteArray stray = lineFor(3, "/here/c.mp3").replace("Song", "So\xffng");
    const QByteArray gone = lineFor(1, "/gone/a.mp3"), kept = lineFor(2, "/here/b.mp3");
    const QByteArray gone1252 = lineFor(4, "/gone/d.mp3").replace("\xC2\xA6\xC2\xB2\xC2\xA6", "\xA6\xB2\xA6").replace("Song", "So\x81ng");
    writeBytes(catalogueFile(), gone + "\r\n" + garbage + "\r\n" + stray + "\r\n" + gone1252 + "\r\n" + kept + "\r\n");
    CatalogueCheckWalk walk(catscan::loadCatalogue(catalogueFile()));
    walk.setExists(fakeExists);
    while (!walk.step(1)) {
    }
    ASSERT_EQ(walk.missing().size(), 2);
    EXPECT_EQ(checkSummaryText(walk.missing().size(), walk.skipped()),
              " Done, there are 2 missing MP3 files. 2 unreadable catalogue lines were skipped.");

    int removed = 0;
    QString error;
    ASSERT_TRUE(deleteListedLines(catalogueFile(), walk.missing(), &removed, &error)) << error.toStdString();
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(readBytes(catalogueFile()), garbage + "\r\n" + stray + "\r\n" + kept + "\r\n");
}

// The deletion keeps the highest id it takes away as given, beside the
// catalogue, before the lines go; a mark already higher stays; and when the
// mark cannot be written, nothing is deleted.
TEST(CatalogueCheckDelete, KeepsTheDeletedTracksHighestIdAsGiven) {
    struct Case {
        const char* what;
        QByteArray markBefore;  // empty: no mark yet
        QByteArray markAfter;
        bool deleted;
    } cases[] = {
        {"no mark yet", {}, "TRKID7\r\n", true},
        {"a lower mark", "TRKID5\r\n", "TRKID7\r\n", true},
        {"a higher mark", "TRKID40\r\n", "TRKID40\r\n", true},
        {"a garbled mark", "junk", "TRKID7\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempHome home;
        const QByteArray kept = lineFor(2, "/here/b.mp3"), top = lineFor(7, "/gone/g.mp3");
        writeBytes(catalogueFile(), kept + "\r\n" + lineFor(1, "/gone/a.mp3") + "\r\n" + top + "\r\n");
        const QString mark = catalogueFile() + QStringLiteral(".lastid");
        if (!c.markBefore.isEmpty()) writeBytes(mark, c.markBefore);
        CatalogueCheckWalk walk(readBytes(catalogueFile()));
        walk.setExists(fakeExists);
        walk.step();
        int removed = 0;
        QString error;
        ASSERT_EQ(deleteListedLines(catalogueFile(), walk.missing(), &removed, &error), c.deleted) << error.toStdString();
        EXPECT_EQ(readBytes(mark), c.markAfter);
        EXPECT_EQ(readBytes(catalogueFile()), kept + "\r\n");
    }
    {
        // A deleted id past the range of track numbers is no id a new track could
        // get: the mark keeps the highest that is one, so adds go on.
        TempHome home;
        const QByteArray kept = lineFor(2, "/here/b.mp3");
        const QByteArray huge = test::cataloguedTrack(1, "/gone/h.mp3").id("TRKID99999999999999999999").line().toUtf8();
        const QByteArray past = test::cataloguedTrack(1, "/gone/p.mp3").id("TRKID2147483648").line().toUtf8();
        writeBytes(catalogueFile(), kept + "\r\n" + huge + "\r\n" + lineFor(7, "/gone/g.mp3") + "\r\n" + past + "\r\n");
        CatalogueCheckWalk walk(readBytes(catalogueFile()));
        walk.setExists(fakeExists);
        walk.step();
        int removed = 0;
        QString error;
        ASSERT_TRUE(deleteListedLines(catalogueFile(), walk.missing(), &removed, &error)) << error.toStdString();
        EXPECT_EQ(removed, 3);
        EXPECT_EQ(readBytes(catalogueFile() + QStringLiteral(".lastid")), QByteArray("TRKID7\r\n"));
    }
    // A folder where the mark belongs: the lines stay, and the caller hears why.
    TempHome home;
    const QByteArray stored = lineFor(2, "/gone/b.mp3") + "\r\n";
    writeBytes(catalogueFile(), stored);
    ASSERT_TRUE(QDir().mkpath(catalogueFile() + QStringLiteral(".lastid/keep")));
    CatalogueCheckWalk walk(readBytes(catalogueFile()));
    walk.setExists(fakeExists);
    walk.step();
    int removed = 0;
    QString error;
    EXPECT_FALSE(deleteListedLines(catalogueFile(), walk.missing(), &removed, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readBytes(catalogueFile()), stored);
}

}  // namespace
}  // namespace velmora
