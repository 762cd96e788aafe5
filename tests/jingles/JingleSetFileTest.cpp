// The jingle-set file: its exact bytes, reading it whole or not at all, the
// corrections on reading, the names a set may have, and the list of sets.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "common/TestEnv.h"
#include "core/Trap.h"
#include "core/files/DataFolder.h"
#include "jingles/JingleSetFile.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// The field separator as a set file stores it; the tests compare files against it byte for byte.
const QByteArray kSep = QByteArray("\xC2\xA6\xC2\xB2\xC2\xA6");

// One slot line as the writer produces it: four fields joined by kSep, ended with CR LF.
QByteArray line(const char* path, const char* start, const char* stop, const char* vol) {
    return QByteArray(path) + kSep + start + kSep + stop + kSep + vol + "\r\n";
}

// Slot 0 is filled; the other nine keep the default slot, which the next test shows is written as
// an empty path and three zeros.
JingleSet oneSlotSet() {
    JingleSet set{};
    set[0] = JingleSlot{QStringLiteral("/m/a.mp3"), 1500, 9800, 75};
    return set;
}

// A set's file lies in the jingles folder under its name plus ".jgl".
QString setFile(const QString& name) { return jinglesFolder() + QLatin1Char('/') + name + QStringLiteral(".jgl"); }

TEST(JingleSetFile, OneSlotAndNineEmptySlotsGiveTheExactBytes) {
    TempHome home;
    writeJingleSetFile(QStringLiteral("Station"), oneSlotSet());
    QByteArray expected = line("/m/a.mp3", "1500", "9800", "75");
    // Every written file has ten lines, one per slot, empty slots included.
    for (int i = 1; i < 10; ++i) expected += line("", "0", "0", "0");
    EXPECT_EQ(readBytes(setFile(QStringLiteral("Station"))), expected);
}

TEST(JingleSetFile, WrittenSetReadsBackTheSame) {
    TempHome home;
    JingleSet set = oneSlotSet();
    // A non-ASCII path with blanks and a stop of 131072, past 16 bits, must read back unchanged.
    set[9] = JingleSlot{QStringLiteral("/m/ü ß.mp3"), 0, 65536 * 2, 100};
    writeJingleSetFile(QStringLiteral("Round trip"), set);
    const JingleSetReading r = readJingleSetFile(QStringLiteral("Round trip"));
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(r.table[size_t(i)].Path, set[size_t(i)].Path) << i;
        EXPECT_EQ(r.table[size_t(i)].Start, set[size_t(i)].Start) << i;
        EXPECT_EQ(r.table[size_t(i)].Stop, set[size_t(i)].Stop) << i;
        EXPECT_EQ(r.table[size_t(i)].Vol, set[size_t(i)].Vol) << i;
    }
    // A file that needs no correction reads back with an empty corrections list.
    EXPECT_TRUE(r.corrections.isEmpty());
}

TEST(JingleSetFile, ShortFileFillsTheMissingSlotsAsEmpty) {
    TempHome home;
    // Only three slot lines are written.
    writeBytes(setFile(QStringLiteral("three")),
               line("/m/a.mp3", "1", "2", "3") + line("/m/b.mp3", "4", "5", "6") + line("/m/c.mp3", "7", "8", "9"));
    const JingleSetReading r = readJingleSetFile(QStringLiteral("three"));
    EXPECT_EQ(r.table[2].Path, QStringLiteral("/m/c.mp3"));
    EXPECT_EQ(r.table[2].Vol, 9);
    for (int i = 3; i < 10; ++i) {
        // Missing slots read as the path "Empty" with zeros, unlike a written empty slot, which
        // keeps its empty path.
        EXPECT_EQ(r.table[size_t(i)].Path, QStringLiteral("Empty")) << i;
        EXPECT_EQ(r.table[size_t(i)].Start, 0) << i;
        EXPECT_EQ(r.table[size_t(i)].Stop, 0) << i;
        EXPECT_EQ(r.table[size_t(i)].Vol, 0) << i;
    }
}

TEST(JingleSetFile, LinesAfterTheTenthAndExtraFieldsAreIgnored) {
    QString text;
    // Twelve lines, each with a fifth field; line i stops at 100 + i. Only the first ten are read
    // and the fifth field is dropped, so slot 9 stops at 109.
    for (int i = 0; i < 12; ++i) text += QStringLiteral("/m/%1.mp3\u00A6\u00B2\u00A60\u00A6\u00B2\u00A6%2\u00A6\u00B2\u00A650\u00A6\u00B2\u00A6extra\r\n").arg(i).arg(100 + i);
    const JingleSetReading r = parseJingleSet(text);
    EXPECT_EQ(r.table[9].Path, QStringLiteral("/m/9.mp3"));
    EXPECT_EQ(r.table[9].Stop, 109);
}

TEST(JingleSetFile, WindowsFileWithoutTheLastLineEndIsRead) {
    TempHome home;
    // Windows-1252: the separator is A6 B2 A6, "é" is E9.
    writeBytes(setFile(QStringLiteral("legacy")), QByteArray("C:\\Music\\Caf\xE9.mp3\xA6\xB2\xA6" "1500\xA6\xB2\xA6" "9800\xA6\xB2\xA6" "75"));
    const JingleSetReading r = readJingleSetFile(QStringLiteral("legacy"));
    EXPECT_EQ(r.table[0].Path, QStringLiteral("C:\\Music\\Café.mp3"));
    EXPECT_EQ(r.table[0].Stop, 9800);
    // A one-line file still fills the remaining slots as "Empty".
    EXPECT_EQ(r.table[1].Path, QStringLiteral("Empty"));
}

// One named bad fourth line per case, used as the test's name.
struct BadLine {
    const char* name;
    QByteArray fourthLine;
};

class JingleSetBadLine : public ::testing::TestWithParam<BadLine> {};

TEST_P(JingleSetBadLine, RefusesTheWholeFileNamingTheLine) {
    const QByteArray text = line("/a", "0", "1", "2") + line("/b", "0", "1", "2") + line("/c", "0", "1", "2") +
                            GetParam().fourthLine + line("/e", "0", "1", "2");
    try {
        parseJingleSet(QString::fromUtf8(text));
        // Reached only when no Failure was thrown.
        FAIL() << "a bad fourth line was accepted";
    } catch (const Failure& f) {
        EXPECT_TRUE(f.description().contains(QStringLiteral("Line 4"))) << f.description().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JingleSetBadLine,
    ::testing::Values(BadLine{"ThreeFields", QByteArray("/d") + kSep + "0" + kSep + "1\r\n"},
                      BadLine{"StartNotANumber", line("/d", "abc", "1", "2")},
                      BadLine{"StopBlank", line("/d", "0", "", "2")},
                      BadLine{"StopBeyond32Bits", line("/d", "0", "2147483648", "2")},
                      BadLine{"VolumeAbove255", line("/d", "0", "1", "256")},
                      BadLine{"VolumeNegative", line("/d", "0", "1", "-1")},
                      BadLine{"EmptyLine", QByteArray("\r\n")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JingleSetFile, ReadingCorrectsVolumeAndImpossibleStretches) {
    const QByteArray text = line("/a", " 1000 ", "2000.5", "180") +  // blanks, a half rounded to even, volume clamped
                            line("/b", "-5", "100", "50") +           // starts before the track
                            line("/c", "3000", "1000", "50") +        // reversed
                            line("/d", "7", "7", "50");               // no length: kept, it ends at once
    const JingleSetReading r = parseJingleSet(QString::fromUtf8(text));
    // The blanks around 1000 are accepted.
    EXPECT_EQ(r.table[0].Start, 1000);
    // 2000.5 rounds half to even, to 2000.
    EXPECT_EQ(r.table[0].Stop, 2000);
    EXPECT_EQ(r.table[0].Vol, 100);
    // A stretch starting before 0 or reversed empties the slot rather than refusing the file.
    for (int i : {1, 2}) {
        EXPECT_EQ(r.table[size_t(i)].Path, QStringLiteral("Empty")) << i;
        EXPECT_EQ(r.table[size_t(i)].Stop, 0) << i;
    }
    EXPECT_EQ(r.table[3].Path, QStringLiteral("/d"));
    EXPECT_EQ(r.table[3].Stop, 7);
    ASSERT_EQ(r.corrections.size(), 3);
    EXPECT_TRUE(r.corrections.at(0).startsWith(QStringLiteral("Line 1")));
    EXPECT_TRUE(r.corrections.at(2).startsWith(QStringLiteral("Line 3")));
}

TEST(JingleSetFile, NamesThatCannotBeAFileAreRefusedAndNothingIsWritten) {
    TempHome home;
    // Separators, dot names, blank, empty and a name holding a NUL character.
    for (const QString& name : {QStringLiteral("../x"), QStringLiteral("a/b"), QString(), QStringLiteral("."),
                                QStringLiteral(".."), QStringLiteral("   "), QStringLiteral("a\\b"),
                                QStringLiteral("a") + QChar(0) + QStringLiteral("b")}) {
        EXPECT_FALSE(jingleSetNameProblem(name).isEmpty()) << name.toStdString();
        EXPECT_THROW(writeJingleSetFile(name, oneSlotSet()), Failure) << name.toStdString();
        EXPECT_THROW(readJingleSetFile(name), Failure) << name.toStdString();
    }
    // Neither the jingles folder, hidden files included, nor its parent gained a file.
    EXPECT_TRUE(QDir(jinglesFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(QDir(jinglesFolder() + QStringLiteral("/..")).entryList({QStringLiteral("*.jgl")}, QDir::Files).isEmpty());
    // A leading dot, inner dots and characters such as ? * : are allowed.
    for (const QString& name : {QStringLiteral("Friday night"), QStringLiteral(".hidden"), QStringLiteral("a.b"), QStringLiteral("ü?*:")})
        EXPECT_TRUE(jingleSetNameProblem(name).isEmpty()) << name.toStdString();
}

TEST(JingleSetFile, ListHoldsDotNamesSortedWithoutRegardToCase) {
    TempHome home;
    // Only names ending in lowercase ".jgl" with something before it count, so gamma.JGL, the bare
    // .jgl and notes.txt are dropped; twice.jgl.jgl loses only its last ending.
    for (const char* file : {"beta.jgl", "Alpha.jgl", ".early.jgl", "gamma.JGL", "twice.jgl.jgl", ".jgl", "notes.txt", "Delta.jgl"})
        writeBytes(jinglesFolder() + QLatin1Char('/') + QLatin1String(file), QByteArray());
    // A folder named like a set is not listed.
    QDir(jinglesFolder()).mkdir(QStringLiteral("folder.jgl"));
    // The order ignores case, so "beta" falls between "Alpha" and "Delta".
    EXPECT_EQ(jingleSetNames(), QStringList({".early", "Alpha", "beta", "Delta", "twice.jgl"}));
}

// A set that cannot be written (a folder stands at its file) is a failure that
// names the file and its cause once, and leaves the folder as it was.
TEST(JingleSetFile, AWriteThatFailsNamesTheFileAndItsCauseOnce) {
    TempHome home;
    // A folder with a child stands where Blocked.jgl would go, so the write cannot put a file
    // there.
    ASSERT_TRUE(QDir().mkpath(setFile(QStringLiteral("Blocked")) + QStringLiteral("/keep")));
    try {
        writeJingleSetFile(QStringLiteral("Blocked"), oneSlotSet());
        ADD_FAILURE() << "the write went through";
    } catch (const Failure& f) {
        EXPECT_EQ(f.number(), ErrPathFileAccess);
        EXPECT_TRUE(f.description().startsWith(QStringLiteral("Cannot write %1: ").arg(setFile(QStringLiteral("Blocked")))))
            << f.description().toStdString();
        // The file's path appears only once in the message.
        EXPECT_EQ(f.description().count(setFile(QStringLiteral("Blocked"))), 1) << f.description().toStdString();
    }
    // The blocking folder and its child survive the failed write.
    EXPECT_TRUE(QDir(setFile(QStringLiteral("Blocked")) + QStringLiteral("/keep")).exists());
}

TEST(JingleSetFile, MissingFolderOrFileIsAFailure) {
    // The home made here lacks the jingles folder, so listing and reading both throw.
    TempHome home(false);
    EXPECT_THROW(jingleSetNames(), Failure);
    EXPECT_THROW(readJingleSetFile(QStringLiteral("nothing")), Failure);
}

}  // namespace
