#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "common/TestEnv.h"
#include "core/Clock.h"
#include "core/ErrorLog.h"
#include "core/Trap.h"
#include "core/Units.h"
#include "core/files/DataFolder.h"
#include "core/files/LineFormat.h"
#include "core/files/TextFile.h"

using namespace velmora;
using velmora::test::readBytes;
using velmora::test::writeBytes;

TEST(TextFiles, Windows1252FileIsReadAndConvertedWholeBeforeAppend) {
    test::TempHome home;
    const QString path = home.file(QStringLiteral("Catalogs/legacy.txt"));
    // "¦²¦" and "é" as Windows wrote them, last line without its line end.
    writeBytes(path, QByteArray("\xA6\xB2\xA6TRKID1\xA6\xB2\xA6\xE9t\xE9\r\nno end"));
    const TextReadResult read = readTextFile(path);
    ASSERT_TRUE(read.ok);
    EXPECT_TRUE(read.legacy);
    EXPECT_EQ(splitLines(read.text), (QStringList{kFieldSeparator + QStringLiteral("TRKID1") + kFieldSeparator + QStringLiteral("\u00E9t\u00E9"), QStringLiteral("no end")}));

    ASSERT_TRUE(appendText(path, QStringLiteral("x\r\n")));
    EXPECT_EQ(readBytes(path), QByteArray("\xC2\xA6\xC2\xB2\xC2\xA6TRKID1\xC2\xA6\xC2\xB2\xC2\xA6\xC3\xA9t\xC3\xA9\r\nno end\r\nx\r\n"));
}

TEST(TextFiles, SplitLinesAcceptsCrLfAndLf) {
    EXPECT_EQ(splitLines(QStringLiteral("a\r\nb\nc")), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(splitLines(QStringLiteral("a\r\n\r\n")), (QStringList{"a", ""}));
    EXPECT_TRUE(splitLines(QString()).isEmpty());
}

TEST(TextFiles, FailedAtomicWriteKeepsTheOldFile) {
    test::TempHome home;
    const QString path = home.file(QStringLiteral("Catalogs/keep.txt"));
    writeBytes(path, "old\r\n");
    // A folder where the temporary file would go makes the write fail even as root.
    QDir().mkpath(home.file(QStringLiteral("Catalogs/sub")));
    QString error;
    EXPECT_FALSE(writeTextFileAtomic(home.file(QStringLiteral("Catalogs/sub")), QStringLiteral("new"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(writeTextFileAtomic(path, QStringLiteral("new\r\n")));
    EXPECT_EQ(readBytes(path), QByteArray("new\r\n"));
}

TEST(DataFolderPaths, ExistingFolderIsMatchedWithoutRegardToCase) {
    test::TempHome home(false);
    QDir(home.path()).mkpath(QStringLiteral("catalogs/playlists"));
    EXPECT_EQ(playlistsFolder(), home.path() + QStringLiteral("/catalogs/playlists"));
    EXPECT_EQ(jinglesFolder(), home.path() + QStringLiteral("/catalogs/Jingles"));
}

TEST(LineFormatTest, FindLineByIdMatchesTheIdFieldOnly) {
    const QString s = kFieldSeparator;
    const QString text = s + "TRKID12" + s + "x" + s + "TRKID1" + s + "\r\n" + s + "TRKID1" + s + "y\r\n" + s + "TRKID10" + s + "z";
    EXPECT_EQ(findLineById(text, QStringLiteral("TRKID1")), s + "TRKID1" + s + "y");
    EXPECT_EQ(findLineById(text, QStringLiteral("TRKID10")), s + "TRKID10" + s + "z");
    EXPECT_TRUE(findLineById(text, QStringLiteral("TRKID2")).isEmpty());
}

TEST(LineFormatTest, UnsafeCharactersInValuesBecomeSpaces) {
    bool changed = false;
    EXPECT_EQ(sanitizeFieldValue(QStringLiteral("a\r\nb\u00A6c"), &changed), QStringLiteral("a  b c"));
    EXPECT_TRUE(changed);
    EXPECT_EQ(sanitizeFieldValue(QStringLiteral("plain \u00B2"), &changed), QStringLiteral("plain \u00B2"));
    EXPECT_FALSE(changed);
}

TEST(ErrorLogTest, WritesExactRecordsOnlyWhileTheLogsFolderExists) {
    test::TempHome home;
    setRegionalLocaleForTesting(QLocale(QLocale::English, QLocale::UnitedKingdom));
    setClockForTesting([] { return QDateTime(QDate(2026, 12, 12), QTime(0, 0)); });
    LogError(QStringLiteral("frmMain"), QStringLiteral("Form_Load"), -5, QStringLiteral("first"));
    trapped(QStringLiteral("modGeneral"), QStringLiteral("GetVolVU"), [] { raise(ErrTypeMismatch, QStringLiteral("Type mismatch")); });
    const QString tilde(29, QLatin1Char('~'));
    const QString expected = tilde + "\r\nDateTime: 12/12/2026\r\nModule: frmMain\r\nProcedureName: Form_Load\r\nErrorNumber: -5\r\nErrorDesc: first\r\n\r\n" +
                             tilde + "\r\nDateTime: 12/12/2026\r\nModule: modGeneral\r\nProcedureName: GetVolVU\r\nErrorNumber: 13\r\nErrorDesc: Type mismatch\r\n\r\n";
    EXPECT_EQ(QString::fromUtf8(readBytes(errorLogFile())), expected);

    QDir(logsFolder()).removeRecursively();
    LogError(QStringLiteral("frmMain"), QStringLiteral("x"), 1, QStringLiteral("lost"));
    EXPECT_FALSE(QFile::exists(errorLogFile()));
    setClockForTesting({});
}

TEST(UnitsTest, RoundingAndColours) {
    EXPECT_EQ(vbRound(2.5), 2);
    EXPECT_EQ(vbRound(3.5), 4);
    EXPECT_EQ(vbRound(-0.5), 0);
    EXPECT_EQ(twipsToPixels(1330), 89);
    const QColor c = colorFromBgr(0xFFFF64);
    EXPECT_EQ(c, QColor(100, 255, 255));
    EXPECT_EQ(bgrFromColor(c), 0xFFFF64);
    EXPECT_EQ(rgbClamped(300, -4, 12), QColor(255, 0, 12));
}
