/*
 * Tests that ReadGenreTable fills the 80-entry genre array from the genres file in the data
 * folder, or from a built-in table when that file is absent. Each test runs under its own
 * temporary home and checks its reported failures through the error-log records counted under
 * "StartupProcedures".
 */
#include <gtest/gtest.h>

#include <QFile>

#include "catalogue/GenreTable.h"
#include "common/ErrorLog.h"
#include "common/TestEnv.h"
#include "core/files/DataFolder.h"

using namespace velmora;
using velmora::test::logRecordsFor;
using velmora::test::writeBytes;

namespace {

class Genres : public ::testing::Test {
protected:
    int failures() const { return logRecordsFor(QStringLiteral("StartupProcedures")); }
    test::TempHome home;
    GenreNames genres;
};

TEST_F(Genres, ShippedTableHasAllEightyNames) {
    QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Genres.gnr"), genresFile());
    EXPECT_TRUE(ReadGenreTable(genres));
    EXPECT_EQ(genres[0], QStringLiteral("Blues"));
    EXPECT_EQ(genres[17], QStringLiteral("Rock"));
    for (const QString& name : genres) EXPECT_FALSE(name.isEmpty());
    EXPECT_EQ(failures(), 0);
}

// A repeated index takes the later line's name, blanks around the number still parse, fields after
// the name are dropped, and Windows-1252 bytes decode.
TEST_F(Genres, LaterLineWinsAndExtraFieldsAreIgnored) {
    // Windows-1252 bytes: "¦²¦" is A6 B2 A6 and "é" is E9.
    writeBytes(genresFile(), QByteArray("0\xA6\xB2\xA6One\r\n 1 \xA6\xB2\xA6" "Caf\xE9\xA6\xB2\xA6ignored\r\n0\xA6\xB2\xA6Zero\r\n"));
    EXPECT_TRUE(ReadGenreTable(genres));
    EXPECT_EQ(genres[0], QStringLiteral("Zero"));
    EXPECT_EQ(genres[1], QStringLiteral("Caf\u00E9"));
    EXPECT_TRUE(genres[2].isEmpty());
    EXPECT_EQ(failures(), 0);
}

TEST_F(Genres, BadLineStopsReadingAndKeepsWhatWasRead) {
    const QByteArray sep("\xC2\xA6\xC2\xB2\xC2\xA6");
    // Each bad line is an index past 79, a negative index, a non-number, a line without the
    // separator, or an empty line. Reading must stop there, so index 2 from the following
    // "Country" line stays empty.
    const QByteArray badLines[] = {"80" + sep + "Out", "-1" + sep + "Out", "x" + sep + "Out", "no separator", ""};
    for (const QByteArray& bad : badLines) {
        // Clears names left by the previous case so they cannot pass this case's checks.
        genres.fill(QString());
        const int before = failures();
        writeBytes(genresFile(), "0" + sep + "Blues\r\n" + bad + "\r\n2" + sep + "Country\r\n");
        EXPECT_FALSE(ReadGenreTable(genres)) << bad.constData();
        EXPECT_EQ(genres[0], QStringLiteral("Blues"));
        EXPECT_TRUE(genres[2].isEmpty()) << "reading went on past " << bad.constData();
        EXPECT_EQ(failures() - before, 1);
    }
    EXPECT_TRUE(test::errorLog().contains(QStringLiteral("Module: StartupProcs\r\n")));
}

// The table comes with the program: a data folder without one reads the
// table built into it (the shipped file, name for name) and creates nothing.
TEST_F(Genres, MissingFileReadsTheTableBuiltIntoTheProgram) {
    EXPECT_TRUE(ReadGenreTable(genres));
    // Keeps the built-in names, then reads the shipped file to prove the two match.
    const std::array<QString, 80> builtIn = genres;
    EXPECT_FALSE(QFile::exists(genresFile()));
    EXPECT_EQ(failures(), 0);
    genres.fill(QString());
    QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Genres.gnr"), genresFile());
    EXPECT_TRUE(ReadGenreTable(genres));
    EXPECT_EQ(genres, builtIn);
    EXPECT_EQ(builtIn[0], QStringLiteral("Blues"));
}

}  // namespace
