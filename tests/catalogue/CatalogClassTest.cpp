#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>
#include <QTimer>

#include "CatalogueTestUtil.h"
#include "common/FullDisc.h"
#include "core/files/CatalogueLock.h"
#include "common/Cp1252Table.h"
#include "catalogue/CatalogClass.h"
#include "catalogue/CatalogueScan.h"
#include "core/Clock.h"
#include "core/ModuleState.h"
#include "core/files/TextCodec.h"
#include "core/files/TextFile.h"

using namespace velmora;
using namespace velmora::test;

namespace {

QString idOf(const QString& line) { return trackIdOfLine(line); }

// Runs one search and returns the ids of the lines it raised, in order.
QStringList search(CatalogClass& cat, int field, const QString& criteria) {
    QStringList ids;
    auto c = QObject::connect(&cat, &CatalogClass::TrackFound, [&ids](const QString& d) { ids << idOf(d); });
    cat.FindTrack(field, criteria);
    QObject::disconnect(c);
    return ids;
}

class Catalogue : public ::testing::Test {
protected:
    void SetUp() override { ResetModuleState(); }
    void TearDown() override {
        ResetModuleState();
        setClockForTesting({});
        setRegionalLocaleForTesting(QLocale::system());
    }
    void writeCatalogue(const QByteArray& bytes) { writeBytes(catalogueFile(), bytes); }
    QByteArray catalogueBytes() const { return readBytes(catalogueFile()); }
    TempHome home;
};

}  // namespace

TEST_F(Catalogue, FirstTrackOfMissingCatalogueIsOneExactLine) {
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
    setClockForTesting([when] { return when; });
    setRegionalLocaleForTesting(QLocale(QLocale::English, QLocale::UnitedKingdom));
    CatalogClass cat;
    cat.AddMP3DoDB(QStringLiteral("/m/Song.mp3"), QStringLiteral("Song"), QStringLiteral("Artist"),
                   QStringLiteral("house"), QString());
    const QByteArray expected = kSepUtf8 + "TRKID1" + kSepUtf8 + "Song" + kSepUtf8 + "Artist" + kSepUtf8 + "house" +
                                kSepUtf8 + kSepUtf8 + "0" + kSepUtf8 + generalDateText(when).toUtf8() + kSepUtf8 +
                                "/m/Song.mp3" + kSepUtf8 + "75" + kSepUtf8 + "0" + kSepUtf8 + "0~0~0~0~0~0~0~0~0~0" +
                                kSepUtf8 + "0~0~0~0~0~0~0~0~0~0\r\n";
    EXPECT_EQ(catalogueBytes(), expected);
    EXPECT_TRUE(generalDateText(when).startsWith(QStringLiteral("05/03/2024")));
    EXPECT_EQ(logRecordsFor(QStringLiteral("AddMP3DoDB")), 0);
}

TEST_F(Catalogue, TrackIdsFollowTheHighestInTheFile) {
    writeCatalogue(crlfJoined({catLine(9, "a", "b", "c"), catLine(3, "a", "b", "c")}));
    CatalogClass first;
    first.AddMP3DoDB("/1.mp3", "s", "a", "c", "");
    first.AddMP3DoDB("/2.mp3", "s", "a", "c", "");
    // Another writer appends meanwhile: the first object must not repeat its id.
    CatalogClass other;
    other.AddMP3DoDB("/3.mp3", "s", "a", "c", "");
    first.AddMP3DoDB("/4.mp3", "s", "a", "c", "");
    QStringList ids;
    for (const QString& l : splitLines(QString::fromUtf8(catalogueBytes()))) ids << idOf(l);
    EXPECT_EQ(ids, (QStringList{"TRKID9", "TRKID3", "TRKID10", "TRKID11", "TRKID12", "TRKID13"}));
}

// New ids count on from the higher of the file's top id and the highest id
// ever given, kept beside the catalogue; each add raises that mark, a run of
// adds once at its end. A mark that does not read, or holds a number past the
// range of track numbers, is logged and counts as none; so is a missing mark
// once the catalogue holds ids (a fresh catalogue has none, and logs nothing).
TEST_F(Catalogue, NewIdsCountOnFromTheHighestEverGiven) {
    struct Case {
        const char* what;
        QByteArray markBefore;  // empty: none
        const char* newId;
        int logRecords;
    } cases[] = {
        {"no mark beside a catalogue with ids", {}, "TRKID10", 1},
        {"a mark above the file's top id", "TRKID20\r\n", "TRKID21", 0},
        {"a mark below it", "TRKID4\r\n", "TRKID10", 0},
        {"a garbled mark", "TRKIDx", "TRKID10", 1},
        {"a mark past the 32-bit range", "TRKID2147483648\r\n", "TRKID10", 1},
        {"a mark too large for any number", "TRKID99999999999999999999\r\n", "TRKID10", 1},
        {"an empty mark", "\r\n", "TRKID10", 1},
    };
    const QString mark = catalogueFile() + QStringLiteral(".lastid");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeCatalogue(crlfJoined({catLine(9, "a", "b", "c"), catLine(3, "a", "b", "c")}));
        QFile::remove(mark);
        QFile::remove(errorLogFile());
        if (!c.markBefore.isEmpty()) writeBytes(mark, c.markBefore);
        CatalogClass cat;
        ASSERT_TRUE(cat.AddMP3DoDB("/n.mp3", "s", "a", "c", ""));
        EXPECT_EQ(idOf(splitLines(QString::fromUtf8(catalogueBytes())).last()), QString::fromLatin1(c.newId));
        EXPECT_EQ(readBytes(mark), QByteArray(c.newId) + "\r\n");
        EXPECT_EQ(logRecordsFor(QStringLiteral("AddMP3DoDB")), c.logRecords);
        if (c.logRecords > 0) {
            EXPECT_TRUE(errorLog().contains(mark)) << "the record names the mark";
        }
        // A second add reads no mark (the object keeps its number): nothing more is logged.
        ASSERT_TRUE(cat.AddMP3DoDB("/m.mp3", "s", "a", "c", ""));
        EXPECT_EQ(logRecordsFor(QStringLiteral("AddMP3DoDB")), c.logRecords);
    }
    // A run raises the mark at its end.
    writeCatalogue(crlfJoined({catLine(9, "a", "b", "c")}));
    QFile::remove(mark);
    CatalogClass run;
    ASSERT_TRUE(run.BeginAppends());
    ASSERT_TRUE(run.AddMP3DoDB("/1.mp3", "s", "a", "c", ""));
    ASSERT_TRUE(run.AddMP3DoDB("/2.mp3", "s", "a", "c", ""));
    EXPECT_FALSE(QFile::exists(mark));
    run.EndAppends();
    EXPECT_EQ(readBytes(mark), QByteArray("TRKID11\r\n"));
}

TEST_F(Catalogue, ByteOrderMarkDoesNotHideTheFirstId) {
    const QByteArray stored = "\xEF\xBB\xBF" + crlfJoined({catLine(12, "a", "b", "c"), catLine(4, "a", "b", "c")});
    writeCatalogue(stored);
    writeBytes(catalogueFile() + QStringLiteral(".lastid"), "TRKID12\r\n");
    CatalogClass cat;
    cat.AddMP3DoDB("/1.mp3", "s", "a", "c", "");
    const QByteArray bytes = catalogueBytes();
    EXPECT_TRUE(bytes.startsWith(stored)) << "the stored lines are kept as they are";
    EXPECT_EQ(idOf(splitLines(QString::fromUtf8(bytes)).last()), QStringLiteral("TRKID13"));
    EXPECT_EQ(logRecordsFor(QStringLiteral("AddMP3DoDB")), 0);
}

// An id that is no 32-bit number can never be given to a new track, so it
// blocks no add: it is passed over when the next id is counted, and logged
// with the line and the file once per read of the catalogue.
TEST_F(Catalogue, IdsThatAreNoTrackNumbersArePassedOverAndLogged) {
    struct Case {
        const char* what;
        QByteArray badId;
    } cases[] = {
        {"too large for any number", "TRKID99999999999999999999"},
        {"past the 32-bit range", "TRKID2147483648"},
        {"below it", "TRKID-2147483649"},
        {"not a number", "TRKIDx"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(errorLogFile());
        QFile::remove(catalogueFile() + QStringLiteral(".lastid"));
        const QByteArray bytes = crlfJoined({catLine(7, "a", "b", "c"), kSepUtf8 + c.badId + kSepUtf8 + "bad"});
        writeCatalogue(bytes);
        writeBytes(catalogueFile() + QStringLiteral(".lastid"), "TRKID7\r\n");
        CatalogClass cat;
        ASSERT_TRUE(cat.AddMP3DoDB("/new.mp3", "s", "a", "c", ""));
        ASSERT_TRUE(cat.AddMP3DoDB("/next.mp3", "s", "a", "c", ""));
        const QStringList lines = splitLines(QString::fromUtf8(catalogueBytes()));
        ASSERT_EQ(lines.size(), 4);
        EXPECT_EQ(idOf(lines[2]), QStringLiteral("TRKID8"));
        EXPECT_EQ(idOf(lines[3]), QStringLiteral("TRKID9"));
        EXPECT_EQ(logRecordsFor(QStringLiteral("AddMP3DoDB")), 1) << errorLog().toStdString();
        EXPECT_TRUE(errorLog().contains(QStringLiteral("line 2 \"%1\"").arg(QString::fromLatin1(c.badId))))
            << errorLog().toStdString();
        EXPECT_TRUE(errorLog().contains(catalogueFile()));
    }
}

// The highest track number taken: no number is left, and nothing is appended.
TEST_F(Catalogue, TheLastTrackNumberTakenAppendsNothing) {
    const QByteArray bytes = crlfJoined({catLine(2147483647, "a", "b", "c")});
    writeCatalogue(bytes);
    CatalogClass cat;
    EXPECT_FALSE(cat.AddMP3DoDB("/new.mp3", "s", "a", "c", ""));
    EXPECT_EQ(catalogueBytes(), bytes);
    EXPECT_TRUE(errorLog().contains(QStringLiteral("Overflow: no track number after 2147483647")));
}

// On a full disc the mark beside the catalogue is never left empty or cut
// short, and what is logged is the real cause. Here the line still fits into
// the catalogue's last page but the mark's new copy finds no room; then no room
// is left even for the lock; twice, with room given back between.
TEST_F(Catalogue, AnAddOnAFullDiscKeepsTheMarkWholeAndLogsNoSpace) {
    const QString folder = QFileInfo(catalogueFile()).absolutePath();
    SmallFileSystem disc(folder, 16);
    if (!disc.mounted()) GTEST_SKIP() << disc.whyNot().toStdString();
    const QString mark = catalogueFile() + QStringLiteral(".lastid");
    const QString reserve = folder + QStringLiteral("/reserve");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QFile::remove(errorLogFile());
        writeCatalogue(crlfJoined({catLine(1, "a", "b", "c")}));
        writeBytes(mark, "TRKID1\r\n");
        writeBytes(reserve, "r");
        disc.fill();
        QFile::remove(reserve);  // one page free: the lock takes it
        {
            CatalogClass cat;
            EXPECT_TRUE(cat.AddMP3DoDB("/two.mp3", "s", "a", "c", "")) << errorLog().toStdString();
        }
        EXPECT_EQ(readBytes(mark), QByteArray("TRKID1\r\n"));
        EXPECT_TRUE(errorLog().contains(mark + QStringLiteral(": No space left on device"))) << errorLog().toStdString();
        EXPECT_EQ(splitLines(QString::fromUtf8(catalogueBytes())).size(), 2);

        disc.fill();  // the page the lock gave back
        const QByteArray before = catalogueBytes();
        {
            CatalogClass cat;
            EXPECT_FALSE(cat.AddMP3DoDB("/three.mp3", "s", "a", "c", ""));
        }
        EXPECT_EQ(catalogueBytes(), before);
        EXPECT_EQ(readBytes(mark), QByteArray("TRKID1\r\n"));
        EXPECT_TRUE(errorLog().contains(QStringLiteral("Cannot write the catalogue lock %1: No space left on device")
                                            .arg(CatalogueLock::lockPathFor(catalogueFile()))))
            << errorLog().toStdString();

        disc.freeSpace();
        CatalogClass cat;
        ASSERT_TRUE(cat.AddMP3DoDB("/three.mp3", "s", "a", "c", ""));
        EXPECT_EQ(readBytes(mark), QByteArray("TRKID3\r\n"));
    }
}

TEST_F(Catalogue, LinesWithoutSeparatorAreSkippedByTheIdScan) {
    writeCatalogue("garbage\r\n\r\n" + catLine(4, "a", "b", "c") + "\r\n");
    CatalogClass cat;
    cat.AddMP3DoDB("/new.mp3", "s", "a", "c", "");
    EXPECT_EQ(idOf(splitLines(QString::fromUtf8(catalogueBytes())).last()), QStringLiteral("TRKID5"));
}

TEST_F(Catalogue, ValuesThatWouldBreakTheLineBecomeSpaces) {
    CatalogClass cat;
    cat.AddMP3DoDB(QStringLiteral("/m/a.mp3"), QStringLiteral("Title\r\nTwo"), QStringLiteral("x\u00A6\u00B2\u00A6y"),
                   QStringLiteral("c\u00A6d"), QString());
    const QStringList lines = splitLines(QString::fromUtf8(catalogueBytes()));
    ASSERT_EQ(lines.size(), 1) << errorLog().toStdString();
    const QStringList fields = splitRecord(lines[0]);
    ASSERT_EQ(fields.size(), TrackFieldCount);
    EXPECT_EQ(fields[FieldSongName], QStringLiteral("Title  Two"));
    EXPECT_EQ(fields[FieldArtistName], QStringLiteral("x \u00B2 y"));
    EXPECT_EQ(fields[FieldCategory], QStringLiteral("c d"));
    EXPECT_EQ(logRecordsFor(QStringLiteral("AddMP3DoDB")), 1);
}

// A path is stored exactly as given or not at all: changed, it would name a file
// that does not exist. Only what breaks the line is refused.
TEST_F(Catalogue, AFilePathIsStoredExactlyOrRefused) {
    struct Case {
        QString path;
        bool stored;
    };
    const Case cases[] = {
        {QStringLiteral("/m/A \u00A6 B.mp3"), true},            // a lone "¦"
        {QStringLiteral("/m/x\u00B2\u00A6y \u00A6.mp3 \u00A6"), true},  // ends in "¦": the separator after it still reads
        {QStringLiteral("/m/Caf\u00E9 \uFFFD.mp3"), true},       // any character the file system can name
        {QStringLiteral("/m/A \u00A6\u00B2\u00A6 B.mp3"), false},  // the separator
        {QStringLiteral("/m/A \u00A6\u00B2"), false},             // runs into the separator after it
        {QStringLiteral("/m/a\nb.mp3"), false},
        {QStringLiteral("/m/a\rb.mp3"), false},
    };
    int refused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QByteArray before = catalogueBytes();
        CatalogClass cat;
        EXPECT_EQ(cat.AddMP3DoDB(c.path, QStringLiteral("s"), QStringLiteral("a"), QStringLiteral("c"), QString()),
                  c.stored);
        if (!c.stored) {
            EXPECT_EQ(catalogueBytes(), before);
            EXPECT_EQ(logRecordsFor(QStringLiteral("AddMP3DoDB")), ++refused);
            continue;
        }
        const QStringList fields = splitRecord(splitLines(QString::fromUtf8(catalogueBytes())).last());
        ASSERT_EQ(fields.size(), TrackFieldCount);
        EXPECT_EQ(fields[FieldFilePath], c.path);
    }
    EXPECT_TRUE(errorLog().contains(QStringLiteral("the catalogue cannot hold the path")));
}

// A run reads the whole catalogue once; a catalogue rewritten meanwhile (the
// save server's or the check's atomic rewrite) is read whole again, so an id
// it holds is never handed out twice.
TEST_F(Catalogue, ACatalogueRewrittenDuringARunIsReadWholeAgain) {
    writeCatalogue(crlfJoined({catLine(9, "a", "b", "c")}));
    CatalogClass run;
    run.AddMP3DoDB("/1.mp3", "s", "a", "c", "");  // TRKID10
    // Same size, new file, an id above every number the run has seen.
    QByteArray rewritten = catalogueBytes();
    rewritten.replace("TRKID9", "TRKID7");
    rewritten.replace("TRKID10", "TRKID50");
    ASSERT_TRUE(writeFileAtomic(catalogueFile(), rewritten));
    run.AddMP3DoDB("/2.mp3", "s", "a", "c", "");
    EXPECT_EQ(idOf(splitLines(QString::fromUtf8(catalogueBytes())).last()), QStringLiteral("TRKID51"));
    EXPECT_EQ(catalogueShapeProblems(catalogueBytes()), QStringList());
}

TEST_F(Catalogue, EveryUpperHalfWindows1252ByteIsReadByTheCodePage) {
    const QByteArray legacy = kSep1252 + "TRKID7" + kSep1252 + "Up " + cp1252UpperHalfBytes() + kSep1252 + "Art" + kSep1252 + "Pop\r\n";
    writeCatalogue(legacy);
    CatalogClass cat;
    QStringList found;
    QObject::connect(&cat, &CatalogClass::TrackFound, [&found](const QString& d) { found << d; });
    cat.FindTrack(FieldArtistName, QStringLiteral("Art"));
    ASSERT_EQ(found.size(), 1);
    const QStringList fields = splitRecord(found[0]);
    ASSERT_GT(fields.size(), FieldSongName);
    const QString got = fields[FieldSongName], want = QStringLiteral("Up ") + cp1252UpperHalfText();
    ASSERT_EQ(got.size(), want.size());
    for (int i = 3; i < want.size(); ++i)
        EXPECT_EQ(got[i].unicode(), want[i].unicode()) << "byte 0x" << std::hex << (0x80 + i - 3);
    EXPECT_EQ(catalogueBytes(), legacy);  // reading changes nothing
}

TEST_F(Catalogue, LegacyCatalogueIsSearchedAndConvertedWholeBeforeAppend) {
    // A catalogue in Windows-1252: the separator and "é", no final line end.
    const QByteArray legacy = kSep1252 + "TRKID7" + kSep1252 + "Caf\xE9 Song" + kSep1252 + "Art" + kSep1252 + "Pop";
    writeCatalogue(legacy);
    CatalogClass cat;
    QStringList found;
    QObject::connect(&cat, &CatalogClass::TrackFound, [&found](const QString& d) { found << d; });
    cat.FindTrack(FieldSongName, QStringLiteral("CAF\u00C9"));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0], QString::fromUtf8(kSepUtf8 + "TRKID7" + kSepUtf8 + "Caf\xC3\xA9 Song" + kSepUtf8 + "Art" +
                                          kSepUtf8 + "Pop"));
    EXPECT_EQ(catalogueBytes(), legacy);  // reading changes nothing

    cat.AddMP3DoDB("/n.mp3", "New", "A", "c", "");
    const QByteArray bytes = catalogueBytes();
    EXPECT_TRUE(catscan::isWellFormedUtf8(bytes.constData(), bytes.size()));
    EXPECT_TRUE(bytes.startsWith(found[0].toUtf8() + "\r\n" + kSepUtf8 + "TRKID8" + kSepUtf8 + "New"));
    EXPECT_TRUE(bytes.endsWith("0~0~0~0~0~0~0~0~0~0\r\n"));
}

// UTF-8 lines with one Windows-1252 line appended by an outside tool and a line
// that reads in neither encoding: each line is read in its own encoding and the
// unreadable one is skipped; an append converts the Windows-1252 line alone (a
// whole conversion would break every UTF-8 separator) and keeps the unreadable
// line byte for byte.
TEST_F(Catalogue, MixedEncodingCatalogueIsSearchedLineByLineAndAppendedToKeepingUnreadableLines) {
    const QByteArray utf8Line = catLine(1, QStringLiteral("Caf\u00E9 One"), QStringLiteral("Ann"), QStringLiteral("Pop"));
    const QByteArray legacyLine = kSep1252 + "TRKID2" + kSep1252 + "Na\xEFve Two" + kSep1252 + "Bo" + kSep1252 + "Pop";
    const QByteArray garbage = test::unreadableLine();
    writeCatalogue(utf8Line + "\r\n" + garbage + "\r\n" + legacyLine + "\r\n");
    CatalogClass cat;
    EXPECT_EQ(search(cat, FieldSongName, QStringLiteral("caf\u00E9;na\u00EFve")), (QStringList{"TRKID1", "TRKID2"}));
    EXPECT_EQ(search(cat, FieldCategory, QStringLiteral("pop")), (QStringList{"TRKID1", "TRKID2"}));

    cat.AddMP3DoDB("/n.mp3", "New", "A", "c", "");
    const QByteArray bytes = catalogueBytes();
    EXPECT_TRUE(bytes.startsWith(utf8Line + "\r\n" + garbage + "\r\n" +
                                 kSepUtf8 + "TRKID2" + kSepUtf8 + "Na\xC3\xAFve Two" + kSepUtf8 + "Bo" + kSepUtf8 +
                                 "Pop\r\n" + kSepUtf8 + "TRKID3" + kSepUtf8 + "New"))
        << bytes.toStdString();
    EXPECT_FALSE(errorLog().contains(QStringLiteral("mixes UTF-8"))) << errorLog().toStdString();
}

// A line that reads in neither encoding is kept as it is; when it holds the
// highest id, a new track must not be given that id again. Such a line is a
// UTF-8 line with a stray byte, or a Windows-1252 line with a control byte.
TEST_F(Catalogue, AnUnreadableLinesIdIsNeverGivenToANewTrack) {
    const QByteArray legacyLine = kSep1252 + "TRKID2" + kSep1252 + "Na\xEFve Two" + kSep1252 + "Bo" + kSep1252 + "Pop";
    const QByteArray unreadable[] = {
        catLine(9, QStringLiteral("Caf\u00E9 Nine"), QStringLiteral("Ann"), QStringLiteral("Pop")) + "\xFF",
        kSep1252 + "TRKID9" + kSep1252 + "Nine\x81" + kSep1252 + "Ann" + kSep1252 + "Pop",
    };
    for (const QByteArray& line : unreadable) {
        SCOPED_TRACE(line.toStdString());
        writeCatalogue(catLine(1, "One", "Ann", "Pop") + "\r\n" + line + "\r\n" + legacyLine + "\r\n");
        QFile::remove(catalogueFile() + QStringLiteral(".lastid"));  // each case is a catalogue of its own
        CatalogClass cat;
        cat.AddMP3DoDB("/n.mp3", "New", "A", "c", "");
        const QByteArray bytes = catalogueBytes();
        EXPECT_TRUE(bytes.contains(line + "\r\n")) << "the unreadable line is kept byte for byte";
        EXPECT_TRUE(bytes.contains(kSepUtf8 + "TRKID10" + kSepUtf8 + "New")) << bytes.toStdString();
    }
}

TEST_F(Catalogue, SearchMatchesCategoriesWholeAndOtherFieldsAnywhereInAnyCase) {
    writeCatalogue(crlfJoined({
        catLine(1, "Love Song", "Alpha", "House"),
        catLine(2, "Glove Box", "Beta b", "Deep House"),
        catLine(3, "Night", "Gamma", "house"),
        catLine(4, "LOVELY", "Delta", ""),
        catLine(5, "Caf\u00E9 Stra\u00DFe", "Epsilon", "HOUSE"),
        catLine(6, "Other", "Zeta", ""),
    }));
    struct Case {
        int field;
        const char* criteria;
        QStringList ids;
    };
    const Case cases[] = {
        {FieldCategory, "house", {"TRKID1", "TRKID3", "TRKID5"}},  // whole field, any case; "Deep House" is not one
        {FieldCategory, "hous", {}},
        {FieldSongName, "love", {"TRKID1", "TRKID2", "TRKID4"}},  // anywhere, any case, inside words too
        {FieldSongName, "love;", {"TRKID1", "TRKID2", "TRKID4", "TRKID1", "TRKID2", "TRKID3", "TRKID4", "TRKID5", "TRKID6"}},
        {FieldArtistName, "a; b", {"TRKID1", "TRKID2", "TRKID3", "TRKID4", "TRKID6", "TRKID2"}},  // " b" keeps its blank
        {FieldCategory, ";", {"TRKID4", "TRKID6", "TRKID4", "TRKID6"}},
        {FieldSongName, "CAF\u00C9", {"TRKID5"}},
        {FieldSongName, "stra\u00DFe", {"TRKID5"}},
        {FieldSongName, "", {}},
        {FieldEmpty, "ignored", {"TRKID1", "TRKID2", "TRKID3", "TRKID4", "TRKID5", "TRKID6"}},
        {FieldFilePath, "/music/6", {"TRKID6"}},  // any other field is a substring search
    };
    for (const Case& c : cases) {
        CatalogClass cat;
        cat.SetYieldToEventLoop(false);
        EXPECT_EQ(search(cat, c.field, QString::fromUtf8(c.criteria)), c.ids) << c.field << " " << c.criteria;
    }
    EXPECT_EQ(logRecordsFor(QStringLiteral("FindTrack")), 0);
}

TEST_F(Catalogue, ShortLinesAreSkippedAndLoggedWhileTheSearchGoesOn) {
    writeCatalogue(crlfJoined({catLine(1, "Love", "A", "X"), "", kSepUtf8 + "TRKID2" + kSepUtf8 + "Love",
                               catLine(3, "Love", "B", "Y")}));
    CatalogClass cat;
    EXPECT_EQ(search(cat, FieldArtistName, QStringLiteral("")), QStringList());  // empty criteria: no terms
    EXPECT_EQ(search(cat, FieldArtistName, QStringLiteral(";")), (QStringList{"TRKID1", "TRKID3", "TRKID1", "TRKID3"}));
    EXPECT_EQ(logRecordsFor(QStringLiteral("FindTrack")), 2);  // one record per term
    EXPECT_TRUE(errorLog().contains(QStringLiteral("Module: MP3s\r\nProcedureName: FindTrack")));
    EXPECT_TRUE(errorLog().contains(QStringLiteral("line 2, 3")));

    // Field 0 reads no field: every line, the empty one included, in file order.
    QStringList all;
    QObject::connect(&cat, &CatalogClass::TrackFound, [&all](const QString& d) { all << d; });
    cat.FindTrack(FieldEmpty, QString());
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[1], QString());
    EXPECT_EQ(logRecordsFor(QStringLiteral("FindTrack")), 2);
}

TEST_F(Catalogue, MissingCatalogueIsCreatedEmptyBySearch) {
    CatalogClass cat;
    EXPECT_EQ(search(cat, FieldSongName, QStringLiteral("x")), QStringList());
    EXPECT_TRUE(QFile::exists(catalogueFile()));
    EXPECT_EQ(catalogueBytes(), QByteArray());
}

TEST_F(Catalogue, CancelAndNewerSearchEndAnOlderOne) {
    writeCatalogue(crlfJoined({catLine(1, "x", "a", "c"), catLine(2, "x", "a", "c"), catLine(3, "x", "a", "c")}));
    {
        // Cancel from an event delivered while the search yields.
        CatalogClass cat;
        QStringList ids;
        QObject::connect(&cat, &CatalogClass::TrackFound, [&](const QString& d) {
            ids << idOf(d);
            QTimer::singleShot(0, &cat, [&cat] { cat.Cancel(); });
        });
        cat.FindTrack(FieldSongName, QStringLiteral("x;x"));
        EXPECT_EQ(ids, QStringList{"TRKID1"});
    }
    {
        // A handler that starts a new search on the same object supersedes the running one.
        CatalogClass cat;
        QStringList ids;
        bool nested = false;
        QObject::connect(&cat, &CatalogClass::TrackFound, [&](const QString& d) {
            ids << idOf(d);
            if (!nested) {
                nested = true;
                cat.FindTrack(FieldEmpty, QString());
            }
        });
        cat.FindTrack(FieldSongName, QStringLiteral("x"));
        EXPECT_EQ(ids, (QStringList{"TRKID1", "TRKID1", "TRKID2", "TRKID3"}));
    }
    {
        // A handler may delete the object; the search ends without touching it.
        auto* cat = new CatalogClass;
        int hits = 0;
        QObject::connect(cat, &CatalogClass::TrackFound, [&] {
            ++hits;
            delete cat;
        });
        cat->FindTrack(FieldEmpty, QString());
        EXPECT_EQ(hits, 1);
    }
}

TEST_F(Catalogue, ASearchYieldsAfterItsFirstHitAndThenOnceASliceHasPassed) {
    constexpr int kLines = 300;
    QList<QByteArray> lines;
    for (int i = 1; i <= kLines; ++i) lines << catLine(i, "x", "a", "c");
    writeCatalogue(crlfJoined(lines));
    const QDateTime start(QDate(2024, 1, 2), QTime(10, 0));
    qint64 now = 0;
    qint64 step = 0;     // how far each reading of the clock moves it
    qint64 setBack = 0;  // how far the clock is set back once, at its third reading
    int readings = 0;
    setClockForTesting([&] {
        if (++readings == 3) now -= setBack;
        return start.addMSecs(now += step);
    });
    struct Case {
        const char* what;
        int field;
        qint64 msPerReading;
        int minYields, maxYields;
        qint64 setBackMs = 0;
    };
    const Case cases[] = {
        // A stopped clock: the first hit's yield and no other, however many hits follow.
        {"every line, stopped clock", FieldEmpty, 0, 1, 1},
        {"every line matched, stopped clock", FieldSongName, 0, 1, 1},
        // A slice's worth per reading: a yield at every reading, far fewer than the hits.
        {"every line, running clock", FieldEmpty, CatalogClass::kSearchSliceMs, 3, kLines / 8},
        // Lines that are no hits still end a slice.
        {"no hits, running clock", FieldArtistName, CatalogClass::kSearchSliceMs, 3, kLines / 8},
        // A clock set back an hour during the search: the search still yields
        // for the rest of it, so the window never freezes.
        {"clock set back", FieldEmpty, CatalogClass::kSearchSliceMs, 3, kLines / 8, 3600 * 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        step = c.msPerReading;
        setBack = c.setBackMs;
        readings = 0;
        CatalogClass cat;
        int hits = 0, yields = 0, hitsAtFirstYield = -1;
        QObject::connect(&cat, &CatalogClass::TrackFound, [&] { ++hits; });
        QObject::connect(&cat, &CatalogClass::SliceEnded, [&] {
            if (yields++ == 0) hitsAtFirstYield = hits;
        });
        EXPECT_TRUE(cat.FindTrack(c.field, c.field == FieldArtistName ? QStringLiteral("zz") : QStringLiteral("x")));
        EXPECT_EQ(hits, c.field == FieldArtistName ? 0 : kLines);
        EXPECT_GE(yields, c.minYields);
        EXPECT_LE(yields, c.maxYields);
        EXPECT_EQ(hitsAtFirstYield, std::min(hits, 1));
    }
}

TEST_F(Catalogue, CategoriesAreDistinctUpperCaseAndSorted) {
    writeCatalogue(crlfJoined({catLine(1, "a", "b", "rock"), catLine(2, "a", "b", "Pop"), catLine(3, "a", "b", ""),
                               "short" + kSepUtf8 + "line", catLine(4, "a", "b", "ROCK"), catLine(5, "a", "b", "pop"),
                               catLine(6, "a", "b", "acid")}));
    CatalogClass cat;
    EXPECT_EQ(cat.GetCategories(), (QStringList{"", "ACID", "POP", "ROCK"}));
    EXPECT_EQ(logRecordsFor(QStringLiteral("GetCategories")), 1);  // the short line, skipped

    writeCatalogue(QByteArray());
    EXPECT_EQ(cat.GetCategories(), QStringList{QString()});
    QFile::remove(catalogueFile());
    EXPECT_EQ(cat.GetCategories(), QStringList{QString()});
    EXPECT_TRUE(QFile::exists(catalogueFile()));
}

TEST_F(Catalogue, SortedStringsIgnoresCase) {
    const QStringList sorted = SortedStrings({"b", "A", "a", "", "B2"});
    ASSERT_EQ(sorted.size(), 5);
    EXPECT_EQ(sorted[0], QString());
    EXPECT_EQ(QStringList({sorted[1], sorted[2]}).join(QString()).toUpper(), QStringLiteral("AA"));
    EXPECT_EQ(sorted[3], QStringLiteral("b"));
    EXPECT_EQ(sorted[4], QStringLiteral("B2"));
    EXPECT_TRUE(SortedStrings({}).isEmpty());
}

TEST_F(Catalogue, BackupCopiesTheCatalogueAndKeepsTheOldOneOnFailure) {
    CatalogClass cat;
    writeBytes(backupFile(), "old backup");
    cat.BackupCat();  // no catalogue: the old backup stays
    EXPECT_EQ(readBytes(backupFile()), QByteArray("old backup"));

    const QByteArray bytes = crlfJoined({catLine(1, "a", "b", "c")});
    writeCatalogue(bytes);
    cat.BackupCat();
    EXPECT_EQ(readBytes(backupFile()), bytes);
    EXPECT_EQ(logRecordsFor(QStringLiteral("BackupCat")), 0);

    // A folder where the backup should be: the copy fails, is logged, and nothing is lost.
    QFile::remove(backupFile());
    QDir().mkpath(backupFile() + QStringLiteral("/inside"));
    cat.BackupCat();
    EXPECT_EQ(logRecordsFor(QStringLiteral("BackupCat")), 1);
    EXPECT_TRUE(QDir(backupFile() + QStringLiteral("/inside")).exists());
    EXPECT_EQ(catalogueBytes(), bytes);
    EXPECT_TRUE(errorLog().contains(QStringLiteral("Module: MP3s\r\nProcedureName: BackupCat")));
}

TEST_F(Catalogue, DeleteEmptyPlaylistsGoesOnPastFailures) {
    const QString folder = playlistsFolder();
    writeBytes(folder + QStringLiteral("/a.plt"), QByteArray());
    writeBytes(folder + QStringLiteral("/b.plt"), QByteArray());  // read-only: not removed
    QFile::setPermissions(folder + QStringLiteral("/b.plt"), QFileDevice::ReadOwner);
    writeBytes(folder + QStringLiteral("/c.txt"), QByteArray());
    writeBytes(folder + QStringLiteral("/d.plt"), "TRKID1\r\n");
    QDir().mkpath(folder + QStringLiteral("/sub"));
    writeBytes(folder + QStringLiteral("/sub/e.plt"), QByteArray());
    // A named pipe and a socket look empty but are no playlists: they stay.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe.plt")).constData(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray sockPath = QFile::encodeName(folder + QStringLiteral("/socket.plt"));
    ASSERT_LT(size_t(sockPath.size()), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, sockPath.constData(), size_t(sockPath.size()));
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    CatalogClass cat;
    cat.DeleteEmptyPlayLists();
    ::close(sock);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), (QStringList{"b.plt", "d.plt"}));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/sub/e.plt")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/pipe.plt")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/socket.plt")));
    EXPECT_EQ(logRecordsFor(QStringLiteral("DeleteEmptyPlayLists")), 1);

    QDir(folder).removeRecursively();
    cat.DeleteEmptyPlayLists();
    EXPECT_EQ(logRecordsFor(QStringLiteral("DeleteEmptyPlayLists")), 2);
}

TEST(Utf8Validation, AgreesWithQtDecoderOnRandomBytes) {
    // Qt's own decoder is the independent judge of well-formed UTF-8.
    auto qtAccepts = [](const QByteArray& bytes) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        [[maybe_unused]] const QString text = decoder.decode(bytes);
        return !decoder.hasError();
    };
    // Mostly valid text with the separator, accents and random damage, at every length.
    const QByteArray pieces[] = {"abc", "\xC2\xA6\xC2\xB2\xC2\xA6", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x8E\xB5",
                                 "\xE9", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "\xE2\x82",
                                 "0123456789abcdef", "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF"};
    quint32 seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes;
        const int count = static_cast<int>(next() % 24);
        for (int i = 0; i < count; ++i) {
            const quint32 r = next() % 100;
            bytes += r < 80 ? pieces[r % 5] : r < 95 ? pieces[11 + r % 3] : pieces[5 + r % 6];
        }
        EXPECT_EQ(catscan::isWellFormedUtf8(bytes.constData(), bytes.size()), qtAccepts(bytes)) << bytes.toHex().constData();
    }
}
