/*
 * Checks the module's global state: playlist entries read and written by text index and field
 * number, the genre table, and `ResetModuleState`. After a reset, `gPLEntries` holds one
 * placeholder at element 0, and the fixture adds entry 1 as a four-part catalogue line. Failures
 * are checked through the error log: `recordsFor` counts the records under one procedure name, so
 * a test compares counts before and after a call. The `Genres` tests write bytes to the genres
 * file in the data folder and check what `ReadGenreTable` fills, returns and logs. Each fixture
 * resets in both `SetUp` and `TearDown`, so globals never carry over between tests.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>

#include "common/CatalogueLine.h"
#include "common/TestEnv.h"
#include "core/Clock.h"
#include "core/ModuleState.h"
#include "core/files/DataFolder.h"
#include "core/files/LineFormat.h"

using namespace velmora;
using velmora::test::readBytes;
using velmora::test::writeBytes;

namespace {

// Number of error-log records written under one procedure name.
int recordsFor(const QString& procName) {
    const QString log = QString::fromUtf8(readBytes(errorLogFile()));
    // The name is matched together with its trailing CRLF, so one name that begins another is not
    // counted under it.
    return static_cast<int>(log.count(QStringLiteral("ProcedureName: ") + procName + QStringLiteral("\r\n")));
}

class ModuleState : public ::testing::Test {
protected:
    void SetUp() override {
        // After the reset, only the placeholder is left, so this push makes the new entry index 1.
        ResetModuleState();
        // Entry 1 holds four parts: the empty text, an id, a title and an artist.
        gPLEntries.push_back({QStringLiteral("TRKID1"), test::catalogueLine("TRKID1", {"Title", "Artist"}), false});
    }
    void TearDown() override { ResetModuleState(); }
    test::TempHome home;
};

}  // namespace

TEST_F(ModuleState, FieldReadersFollowTheTableOfIndices) {
    struct Case {
        const char* accessor;
        const char* index;
        int field;
        const char* expected;
        bool logged;
    };
    // The quiet cases are "", " 0 " and field 0; "00" logs. So the silent guard depends on the
    // index text, not only on its value. `ExtractField` has no guard and logs for "0" and "".
    const Case cases[] = {
        {"GetMP3Parameters", "1", 3, "Artist", false},
        {"GetMP3Parameters", " 1 ", 2, "Title", false},
        {"GetMP3Parameters", "1", 0, "", false},
        {"GetMP3Parameters", " 0 ", 2, "", false},  // the guard: nothing read, nothing logged
        {"GetMP3Parameters", "", 2, "", false},
        {"GetMP3Parameters", "2", 1, "", true},  // one past the last entry
        {"GetMP3Parameters", "x1", 1, "", true},
        {"GetMP3Parameters", "1", 4, "", true},  // beyond the line's parts
        {"GetMP3Parameters", "1", -1, "", true},
        {"GetMP3Parameters", "00", 1, "", true},  // element 0 is the placeholder: no fields at all
        {"ExtractField", "1", 1, "TRKID1", false},
        {"ExtractField", "0", 1, "", true},  // no guard here
        {"ExtractField", "", 1, "", true},
        {"ExtractField", "2", 1, "", true},
    };
    for (const Case& c : cases) {
        const QString accessor = QString::fromLatin1(c.accessor);
        // Each case checks its own change in the log count, not the running total.
        const int before = recordsFor(accessor);
        const QString got = accessor == QLatin1String("ExtractField") ? ExtractField(QString::fromLatin1(c.index), TrackField(c.field))
                                                                      : GetMP3Parameters(QString::fromLatin1(c.index), TrackField(c.field));
        SCOPED_TRACE(QStringLiteral("%1(\"%2\", %3)").arg(accessor, QString::fromLatin1(c.index)).arg(c.field).toStdString());
        EXPECT_EQ(got, QString::fromUtf8(c.expected));
        EXPECT_EQ(recordsFor(accessor) - before, c.logged ? 1 : 0);
    }
    const QString log = QString::fromUtf8(readBytes(errorLogFile()));
    // Records name their module as well as their procedure; here the module is `modGeneral`.
    EXPECT_TRUE(log.contains(QStringLiteral("Module: modGeneral\r\nProcedureName: ExtractField\r\n")));
}

TEST_F(ModuleState, SetReplacesOneFieldAndHandsBackTheLine) {
    // The caller's text is overwritten with the new line, not appended to.
    QString newRecord = QStringLiteral("caller's");
    SetMP3Parameters(QStringLiteral("1"), FieldSongName, QStringLiteral("New Title"), newRecord);
    const QString expected = test::catalogueLine("TRKID1", {"New Title", "Artist"});
    EXPECT_EQ(gPLEntries[1].Detail, expected);
    EXPECT_EQ(newRecord, expected);
    EXPECT_EQ(recordsFor(QStringLiteral("SetMP3Parameters")), 0);
}

TEST_F(ModuleState, FailedSetChangesNeitherEntryNorRecord) {
    const QString detail = gPLEntries[1].Detail;
    // There are three failures: field 9, which the line lacks; index 2, one past the last entry;
    // and "one", which is not a number. Each logs once and leaves both the caller's string and the
    // entry alone.
    for (const auto& [index, field] : {std::pair{"1", 9}, std::pair{"2", 1}, std::pair{"one", 1}}) {
        QString newRecord = QStringLiteral("caller's");
        SetMP3Parameters(QString::fromLatin1(index), TrackField(field), 5, newRecord);
        EXPECT_EQ(newRecord, QStringLiteral("caller's"));
        EXPECT_EQ(gPLEntries[1].Detail, detail);
    }
    EXPECT_EQ(recordsFor(QStringLiteral("SetMP3Parameters")), 3);

    QString untouched = QStringLiteral("kept");
    // " 0" meets the guard, so nothing is written and nothing is logged.
    SetMP3Parameters(QStringLiteral(" 0"), FieldTrackID, QStringLiteral("x"), untouched);  // the guard: silently nothing
    EXPECT_EQ(untouched, QStringLiteral("kept"));
    EXPECT_EQ(recordsFor(QStringLiteral("SetMP3Parameters")), 3);
}

TEST_F(ModuleState, SetKeepsTheLineWholeAndNumbersInTheCLocale) {
    // Under a German regional locale, 128.5 must still be stored with a point, as the read-back
    // shows.
    setRegionalLocaleForTesting(QLocale(QLocale::German, QLocale::Germany));
    QString newRecord;
    // CR, LF and the separator's first character would split or shift the line.
    SetMP3Parameters(QStringLiteral("1"), FieldArtistName, QStringLiteral("A\r\nB\u00A6\u00B2\u00A6C"), newRecord);
    // CR, LF and each `¦` become spaces, so the line keeps its four parts. The change is logged
    // once.
    EXPECT_EQ(newRecord, test::catalogueLine("TRKID1", {"Title", "A  B \u00B2 C"}));
    EXPECT_EQ(splitRecord(newRecord).size(), 4);
    EXPECT_EQ(recordsFor(QStringLiteral("SetMP3Parameters")), 1);

    SetMP3Parameters(QStringLiteral("1"), FieldSongName, 128.5, newRecord);
    EXPECT_EQ(GetMP3Parameters(QStringLiteral("1"), FieldSongName), QStringLiteral("128.5"));
    // The C locale is put back so later tests do not run under German settings.
    setRegionalLocaleForTesting(QLocale::c());
}

TEST_F(ModuleState, EmptyDetailHasNoFields) {
    gPLEntries.push_back({QStringLiteral("TRKID9"), QString(), false});
    // Entry 2 exists but its detail is empty, so even field 0 fails and logs once.
    EXPECT_EQ(GetMP3Parameters(QStringLiteral("2"), FieldEmpty), QString());
    EXPECT_EQ(recordsFor(QStringLiteral("GetMP3Parameters")), 1);
}

TEST_F(ModuleState, ResetRestoresTheStartState) {
    gCurrentPLName = QStringLiteral("20240101");
    gGenres[3] = QStringLiteral("Dance");
    gLoadedEntryIndex[1] = QStringLiteral("1");
    gJingles[2].Path = QStringLiteral("/x.mp3");
    ResetModuleState();
    // The reset leaves one placeholder entry and one search result, and clears names, genres,
    // loaded indices and jingle paths.
    EXPECT_EQ(gPLEntries.size(), 1u);
    EXPECT_EQ(gSearchResults.size(), 1);
    EXPECT_TRUE(gCurrentPLName.isEmpty());
    EXPECT_TRUE(gGenres[3].isEmpty());
    EXPECT_TRUE(gLoadedEntryIndex[1].isEmpty());
    EXPECT_TRUE(gJingles[2].Path.isEmpty());
}

class Genres : public ::testing::Test {
protected:
    void SetUp() override { ResetModuleState(); }
    void TearDown() override { ResetModuleState(); }
    int failures() const { return recordsFor(QStringLiteral("StartupProcedures")); }
    test::TempHome home;
};

TEST_F(Genres, ShippedTableHasAllEightyNames) {
    // `VELMORA_SOURCE_DIR` points at the source tree, and the shipped table is copied into the
    // test's data folder.
    QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Genres.gnr"), genresFile());
    EXPECT_TRUE(ReadGenreTable());
    EXPECT_EQ(gGenres[0], QStringLiteral("Blues"));
    EXPECT_EQ(gGenres[17], QStringLiteral("Rock"));
    for (const QString& name : gGenres) EXPECT_FALSE(name.isEmpty());
    EXPECT_EQ(failures(), 0);
}

TEST_F(Genres, LaterLineWinsAndExtraFieldsAreIgnored) {
    // Windows-1252 bytes: "¦²¦" is A6 B2 A6 and "é" is E9.
    writeBytes(genresFile(), QByteArray("0\xA6\xB2\xA6One\r\n 1 \xA6\xB2\xA6" "Caf\xE9\xA6\xB2\xA6ignored\r\n0\xA6\xB2\xA6Zero\r\n"));
    EXPECT_TRUE(ReadGenreTable());
    EXPECT_EQ(gGenres[0], QStringLiteral("Zero"));
    EXPECT_EQ(gGenres[1], QStringLiteral("Caf\u00E9"));
    EXPECT_TRUE(gGenres[2].isEmpty());
    EXPECT_EQ(failures(), 0);
}

TEST_F(Genres, BadLineStopsReadingAndKeepsWhatWasRead) {
    const QByteArray sep("\xC2\xA6\xC2\xB2\xC2\xA6");
    // The bad lines are: index 80, past the 80 slots 0 to 79; a negative index; a non-number; no
    // separator; and an empty line.
    const QByteArray badLines[] = {"80" + sep + "Out", "-1" + sep + "Out", "x" + sep + "Out", "no separator", ""};
    for (const QByteArray& bad : badLines) {
        ResetModuleState();
        const int before = failures();
        writeBytes(genresFile(), "0" + sep + "Blues\r\n" + bad + "\r\n2" + sep + "Country\r\n");
        EXPECT_FALSE(ReadGenreTable()) << bad.constData();
        EXPECT_EQ(gGenres[0], QStringLiteral("Blues"));
        // Reading stops at the bad line. Entry 0, read before it, is kept, but entry 2 after it is
        // never read, and one failure is logged.
        EXPECT_TRUE(gGenres[2].isEmpty()) << "reading went on past " << bad.constData();
        EXPECT_EQ(failures() - before, 1);
    }
    EXPECT_TRUE(QString::fromUtf8(readBytes(errorLogFile())).contains(QStringLiteral("Module: StartupProcs\r\n")));
}

// The table comes with the program: a data folder without one reads the
// table built into it (the shipped file, name for name) and creates nothing.
TEST_F(Genres, MissingFileReadsTheTableBuiltIntoTheProgram) {
    // With no genres file present, the table built into the program is read and no file is
    // written.
    EXPECT_TRUE(ReadGenreTable());
    const std::array<QString, 80> builtIn = gGenres;
    EXPECT_FALSE(QFile::exists(genresFile()));
    EXPECT_EQ(failures(), 0);
    ResetModuleState();
    QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Genres.gnr"), genresFile());
    EXPECT_TRUE(ReadGenreTable());
    // The built-in table and the shipped file match name for name.
    EXPECT_EQ(gGenres, builtIn);
    EXPECT_EQ(builtIn[0], QStringLiteral("Blues"));
}
