#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

#include "common/CatalogueLine.h"
#include "common/FullDisc.h"
#include "common/TestEnv.h"
#include "core/Clock.h"
#include "core/ErrorLog.h"
#include "core/Trap.h"
#include "core/Units.h"
#include "core/files/DataFolder.h"
#include "core/files/LineFormat.h"
#include "core/files/QuotedInput.h"
#include "core/files/TextCodec.h"
#include "core/files/TextFile.h"

using namespace velmora;
using velmora::test::readBytes;
using velmora::test::writeBytes;

TEST(TextFiles, Windows1252FileIsReadAndConvertedWholeBeforeAppend) {
    test::TempHome home;
    const QString path = home.file(QStringLiteral("Catalogs/legacy.txt"));
    // "¦²¦" and "é" in Windows-1252, last line without its line end.
    writeBytes(path, QByteArray("\xA6\xB2\xA6TRKID1\xA6\xB2\xA6\xE9t\xE9\r\nno end"));
    const TextReadResult read = readTextFile(path);
    ASSERT_TRUE(read.ok);
    EXPECT_TRUE(read.legacy);
    EXPECT_EQ(splitLines(read.text), (QStringList{kFieldSeparator + QStringLiteral("TRKID1") + kFieldSeparator + QStringLiteral("\u00E9t\u00E9"), QStringLiteral("no end")}));

    ASSERT_TRUE(appendText(path, QStringLiteral("x\r\n")));
    EXPECT_EQ(readBytes(path), QByteArray("\xC2\xA6\xC2\xB2\xC2\xA6TRKID1\xC2\xA6\xC2\xB2\xC2\xA6\xC3\xA9t\xC3\xA9\r\nno end\r\nx\r\n"));
}

TEST(TextCodecTest, Utf8CheckOnLargeTextFindsDamageAnywhere) {
    auto qtAccepts = [](const QByteArray& bytes) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        [[maybe_unused]] const QString text = decoder.decode(bytes);
        return !decoder.hasError();
    };
    // A catalogue-sized text: ASCII with the separator and accents spread through it.
    QByteArray valid;
    while (valid.size() < 300000) valid += "\xC2\xA6\xC2\xB2\xC2\xA6TRKID12\xC2\xA6\xC2\xB2\xC2\xA6" "Caf\xC3\xA9 \xE2\x82\xAC song title\r\n";
    ASSERT_TRUE(qtAccepts(valid));
    // The vectorised check and the portable one that processors without vector
    // instructions run.
    const std::pair<const char*, bool (*)(const char*, qsizetype)> checks[] = {{"vector", &isValidUtf8},
                                                                               {"portable", &isValidUtf8Portable}};
    for (const auto& [name, check] : checks) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(check(valid.constData(), valid.size()));
        // A stray or broken sequence at block edges, inside a sequence and at the very end.
        const qsizetype offsets[] = {0, 15, 16, 65535, 65536, 65537, 150001, valid.size() - 1};
        const QByteArray damage[] = {"\xE9", "\x80", "\xC3", "\xED\xA0\x80", "\xF5\x80\x80\x80", "\xC0\xAF"};
        for (qsizetype at : offsets) {
            for (const QByteArray& bad : damage) {
                QByteArray bytes = valid;
                bytes.insert(at, bad);
                EXPECT_FALSE(qtAccepts(bytes)) << at << " " << bad.toHex().constData();
                EXPECT_FALSE(check(bytes.constData(), bytes.size())) << at << " " << bad.toHex().constData();
            }
        }
        // Short texts of every length, valid and damaged, as the random pieces fall.
        const QByteArray pieces[] = {"a", "\xC2\xA6", "\xE2\x82\xAC", "\xF0\x9F\x8E\xB5", "\xEF\xBF\xBF",
                                     "\xF4\x8F\xBF\xBF", "\xE2\x82", "\xF4\x90\x80\x80", "\xE0\x9F\xBF", "\xBF"};
        quint32 seed = 99;
        auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
        for (int round = 0; round < 2000; ++round) {
            QByteArray bytes;
            const int count = int(next() % 40);
            for (int i = 0; i < count; ++i) bytes += pieces[next() % 100 < 90 ? next() % 6 : 6 + next() % 4];
            EXPECT_EQ(check(bytes.constData(), bytes.size()), qtAccepts(bytes)) << bytes.toHex().constData();
        }
        // A sequence cut off by the end of the text, and the empty text.
        const QByteArray cut = valid + "\xE2\x82";
        EXPECT_FALSE(check(cut.constData(), cut.size()));
        EXPECT_TRUE(check(nullptr, 0));
    }

    // Decoding: a byte-order mark is dropped, a legacy text is read as Windows-1252.
    const DecodedText bom = decodeText("\xEF\xBB\xBFx\xC3\xA9");
    EXPECT_FALSE(bom.legacy);
    EXPECT_EQ(bom.text, QStringLiteral("x\u00E9"));
    const DecodedText legacy = decodeText("\x80\xA6\xE9");
    EXPECT_TRUE(legacy.legacy);
    EXPECT_EQ(legacy.text, QStringLiteral("\u20AC\u00A6\u00E9"));
}

TEST(TextFiles, TemporariesLeftByAKilledWriterAreRemovedByTheNextWrite) {
    test::TempHome home;
    const QString folder = home.file(QStringLiteral("Catalogs/PlayLists"));
    const QString target = folder + QStringLiteral("/Mix.plt");
    writeBytes(target, "TRKID1\r\n");
    auto place = [&](const QString& name, bool old) {
        const QString path = folder + QLatin1Char('/') + name;
        writeBytes(path, "partial");
        if (old) {
            QFile f(path);
            f.open(QIODevice::ReadWrite);
            f.setFileTime(QDateTime::currentDateTime().addSecs(-2 * kStaleTemporaryAgeSeconds),
                          QFileDevice::FileModificationTime);
        }
    };
    place(QStringLiteral("Mix.plt.vbaVQN"), true);    // a killed writer's leftover
    place(QStringLiteral("Mix.plt.DlThWL"), false);   // a writer at work right now
    place(QStringLiteral("Mix.plt.backup"), true);    // the user's own files beside it
    place(QStringLiteral("Mix.plt.Backup"), true);
    place(QStringLiteral("Mix.plt.BACKUP"), true);
    place(QStringLiteral("Mix.plt.lock"), true);
    place(QStringLiteral("Other.plt.csStli"), true);  // another file's temporary
    QDir().mkpath(folder + QStringLiteral("/Mix.plt.agGHae"));

    ASSERT_TRUE(writeTextFileAtomic(target, QStringLiteral("TRKID2\r\n")));
    EXPECT_EQ(readBytes(target), QByteArray("TRKID2\r\n"));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
              (QStringList{"Mix.plt", "Mix.plt.BACKUP", "Mix.plt.Backup", "Mix.plt.DlThWL", "Mix.plt.agGHae",
                           "Mix.plt.backup", "Mix.plt.lock", "Other.plt.csStli"}));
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

// A new line keeps its path exactly, or is not made at all when the line
// could not hold that path as it is.
TEST(LineFormatTest, ANewLineHoldsItsPathExactlyOrIsNotMade) {
    struct Case {
        QString path;
        bool held;
    };
    const Case cases[] = {
        {QStringLiteral("/music/A \u00A6 B.mp3"), true},
        {QStringLiteral("/music/x\u00B2.mp3"), true},
        {QStringLiteral("/music/A \u00A6\u00B2\u00A6 B.mp3"), false},
        {QStringLiteral("/music/A \u00A6\u00B2"), false},  // runs into the separator after it
        {QStringLiteral("/music/a\rb.mp3"), false},
        {QStringLiteral("/music/a\nb.mp3"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(pathLineProblem(c.path).isEmpty(), c.held);
        const QString line = makeNewTrackLine(7, QStringLiteral("T\nitle"), QStringLiteral("A"), QStringLiteral("C"),
                                              QString(), QStringLiteral("1/1/2026"), c.path);
        if (c.held) {
            EXPECT_EQ(splitRecord(line).value(FieldFilePath), c.path);
            EXPECT_EQ(splitRecord(line).value(FieldSongName), QStringLiteral("T itle"));
        } else {
            EXPECT_TRUE(line.isEmpty());
        }
    }
    EXPECT_FALSE(pathLineProblem(QByteArrayView("/music/Caf\xe9.mp3")).isEmpty()) << "not UTF-8";
    EXPECT_TRUE(pathLineProblem(QByteArrayView("/music/Caf\xc3\xa9.mp3")).isEmpty());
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

TEST(ErrorLogTest, RecordsFromManyThreadsStayWholeInALegacyLog) {
    test::TempHome home;
    // A log in Windows-1252: converted once, and no record lost meanwhile.
    writeBytes(errorLogFile(), "caf\xE9\r\n");
    constexpr int kThreads = 8, kRecords = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kRecords; ++i)
                LogError(QStringLiteral("Worker"), QStringLiteral("Run"), t, QStringLiteral("record %1").arg(i));
        });
    for (std::thread& t : threads) t.join();
    const QByteArray bytes = readBytes(errorLogFile());
    ASSERT_TRUE(isValidUtf8(bytes));
    const QString text = QString::fromUtf8(bytes);
    EXPECT_TRUE(text.startsWith(QStringLiteral("caf\u00E9\r\n~~~")));
    EXPECT_EQ(text.count(QStringLiteral("\r\nModule: Worker\r\nProcedureName: Run\r\nErrorNumber: ")), kThreads * kRecords);
    EXPECT_EQ(text.count(QString(29, QLatin1Char('~')) + QStringLiteral("\r\nDateTime: ")), kThreads * kRecords);
}

TEST(ClockTest, GeneralDateIsShortDateAndLongTimeWithoutZone) {
    struct Case {
        QLocale locale;
        QDateTime when;
        const char* text;
    };
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedKingdom), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), "05/03/2024 14:07:09"},
        {QLocale(QLocale::English, QLocale::UnitedStates), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), "3/5/24 2:07:09 PM"},
        {QLocale(QLocale::German, QLocale::Germany), QDateTime(QDate(2024, 3, 5), QTime(0, 0, 1)), "05.03.24 00:00:01"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), QDateTime(QDate(2024, 3, 5), QTime(0, 0)), "05/03/2024"},
    };
    for (const Case& c : cases) {
        setRegionalLocaleForTesting(c.locale);
        EXPECT_EQ(generalDateText(c.when), QString::fromUtf8(c.text)) << c.locale.name().toStdString();
    }
    setRegionalLocaleForTesting(QLocale::system());
}

TEST(UnitsTest, RoundsHalfToEvenAndReadsBgrColours) {
    EXPECT_EQ(vbRound(2.5), 2);
    EXPECT_EQ(vbRound(3.5), 4);
    EXPECT_EQ(vbRound(-0.5), 0);
    EXPECT_EQ(twipsToPixels(1330), 89);
    const QColor c = colorFromBgr(0xFFFF64);
    EXPECT_EQ(c, QColor(100, 255, 255));
    EXPECT_EQ(bgrFromColor(c), 0xFFFF64);
    EXPECT_EQ(rgbClamped(300, -4, 12), QColor(255, 0, 12));
}

// Lines this program wrote (UTF-8) beside a Windows-1252 line from another program: each
// line is read by its own encoding, and the first append converts them so, never
// turning the UTF-8 lines into garbage.
TEST(TextFiles, MixedEncodingFileIsReadAndConvertedLineByLine) {
    test::TempHome home;
    const QString path = home.file(QStringLiteral("Catalogs/mixed.txt"));
    writeBytes(path, QByteArray("\xC2\xA6\xC2\xB2\xC2\xA6TRKID1\xC2\xA6\xC2\xB2\xC2\xA6" "caf\xC3\xA9\r\n"
                                "\xA6\xB2\xA6TRKID2\xA6\xB2\xA6" "caf\xE9\r\n"));
    const TextReadResult read = readTextFile(path);
    ASSERT_TRUE(read.ok);
    const QString s = kFieldSeparator;
    EXPECT_EQ(splitLines(read.text), (QStringList{s + "TRKID1" + s + QStringLiteral("caf\u00E9"), s + "TRKID2" + s + QStringLiteral("caf\u00E9")}));

    ASSERT_TRUE(appendText(path, QStringLiteral("x\r\n")));
    EXPECT_EQ(readBytes(path), QByteArray("\xC2\xA6\xC2\xB2\xC2\xA6TRKID1\xC2\xA6\xC2\xB2\xC2\xA6" "caf\xC3\xA9\r\n"
                                          "\xC2\xA6\xC2\xB2\xC2\xA6TRKID2\xC2\xA6\xC2\xB2\xC2\xA6" "caf\xC3\xA9\r\nx\r\n"));
}

// Before a write, a file holding UTF-8 lines is made UTF-8 line by line: a
// Windows-1252 line is converted, a line that reads in neither encoding stays
// byte for byte.
TEST(TextFiles, AMixedFileIsMadeUtf8LineByLineKeepingUnreadableLines) {
    test::TempHome home;
    const QString path = home.file(QStringLiteral("Catalogs/mixed.txt"));
    const QByteArray utf8("\xC2\xA6\xC2\xB2\xC2\xA6TRKID1\xC2\xA6\xC2\xB2\xC2\xA6" "caf\xC3\xA9\r\n");
    struct Case {
        const char* name;
        QByteArray line, written;
    };
    const Case cases[] = {
        {"windows-1252", "caf\xE9\r\n", "caf\xC3\xA9\r\n"},
        {"no text", test::unreadableLine() + "\r\n", test::unreadableLine() + "\r\n"},
        {"undefined code", "a\x81" "b\r\n", "a\x81" "b\r\n"},
        {"utf-8 with a stray byte", QByteArray(utf8).insert(20, '\xFF'), QByteArray(utf8).insert(20, '\xFF')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path, utf8 + c.line + utf8);
        ASSERT_TRUE(ensureUtf8File(path));
        EXPECT_EQ(readBytes(path), utf8 + c.written + utf8);
    }
}

// A byte-order mark at the start of a file is dropped before the encoding is
// decided: with Windows-1252 bytes later on it must not become "ï»¿" in line 1,
// neither when read nor when the file is converted before a write.
TEST(TextFiles, AByteOrderMarkIsDroppedBeforeDecodingInEitherEncoding) {
    test::TempHome home;
    const QString path = home.file(QStringLiteral("Catalogs/marked.txt"));
    const QByteArray line1("\xEF\xBB\xBF\xA6\xB2\xA6TRKID1\xA6\xB2\xA6x\r\n");
    const QByteArray utf8Line1 = "\xC2\xA6\xC2\xB2\xC2\xA6TRKID1\xC2\xA6\xC2\xB2\xC2\xA6x\r\n";
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"utf-8", "\xEF\xBB\xBF" + utf8Line1 + "caf\xC3\xA9\r\n"},
        {"windows-1252", line1 + "caf\xE9\r\n"},
        {"mixed", "\xEF\xBB\xBF" + utf8Line1 + "caf\xE9\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitLines(decodeText(c.bytes).text).value(0),
                  kFieldSeparator + QStringLiteral("TRKID1") + kFieldSeparator + QStringLiteral("x"));
        writeBytes(path, c.bytes);
        ASSERT_TRUE(ensureUtf8File(path));
        EXPECT_FALSE(readBytes(path).contains("\xC3\xAF\xC2\xBB\xC2\xBF")) << "the mark became characters";
        EXPECT_EQ(splitLines(readTextFile(path).text).value(1), QStringLiteral("caf\u00E9"));
    }
}

// A named pipe (no writer) or a device at a file's name is refused at once, by
// every reader and writer of the file layer, and by the error log.
TEST(TextFiles, ANamedPipeOrDeviceIsRefusedWithoutWaiting) {
    test::TempHome home;
    const QString pipe = home.file(QStringLiteral("Logs/ErrLog.log"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& path : {pipe, QStringLiteral("/dev/null")}) {
        SCOPED_TRACE(path.toStdString());
        const TextReadResult read = readTextFile(path);
        EXPECT_FALSE(read.ok);
        EXPECT_EQ(read.error, QStringLiteral("Not a regular file: ") + path);
        QString error;
        EXPECT_FALSE(ensureUtf8File(path, &error));
        EXPECT_EQ(error, QStringLiteral("Not a regular file: ") + path);
        EXPECT_FALSE(copyFileAtomic(path, home.file(QStringLiteral("copy")), &error));
        EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("copy"))));
    }
    EXPECT_FALSE(appendText(pipe, QStringLiteral("x")));
    LogError(QStringLiteral("frmMain"), QStringLiteral("Form_Load"), 1, QStringLiteral("lost, not stuck"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(pipe).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(QuotedInputTest, LongInputIsCutTo200CharactersAndSaysItsLength) {
    EXPECT_EQ(quotedInput(QStringLiteral("abc")), QStringLiteral("\"abc\""));
    EXPECT_EQ(quotedInput(QString(200, QLatin1Char('x'))), QLatin1Char('"') + QString(200, QLatin1Char('x')) + QLatin1Char('"'));
    EXPECT_EQ(quotedInput(QString(201, QLatin1Char('x'))),
              QLatin1Char('"') + QString(200, QLatin1Char('x')) + QStringLiteral("\"... (201 characters in all)"));
}

namespace {

// Writes `bytes` to `path` atomically, expecting failure with `reason` and the
// file as it was; then (room given back) the write that follows succeeds.
void expectRefusedWhole(const QString& path, const QByteArray& old, const QString& reason) {
    QString error;
    EXPECT_FALSE(writeFileAtomic(path, "TRKID1234567890\r\n", &error));
    EXPECT_TRUE(error.contains(reason)) << error.toStdString();
    EXPECT_EQ(readBytes(path), old) << "the file is neither emptied nor cut short";
}

}  // namespace

// A short text that does not fit is refused, never committed empty or torn (the
// temporary's buffer is written out and checked before the rename), and the
// reason is the system's own; twice, and the write after room comes back works.
TEST(TextFiles, AnAtomicWriteOutOfRoomKeepsTheOldFileAndSaysWhy) {
    test::TempHome home;
    const QString path = home.file(QStringLiteral("Catalogs/MP3Tracks.clg.lastid"));
    writeBytes(path, "TRKID5\r\n");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        {
            test::FileSizeLimit limit(4);
            expectRefusedWhole(path, "TRKID5\r\n", QStringLiteral("File too large"));
        }
        EXPECT_TRUE(writeFileAtomic(path, "TRKID5\r\n"));
    }

    test::SmallFileSystem disc(home.file(QStringLiteral("small")), 8);
    if (!disc.mounted()) GTEST_SKIP() << disc.whyNot().toStdString();
    const QString onDisc = home.file(QStringLiteral("small/MP3Tracks.clg.lastid"));
    writeBytes(onDisc, "TRKID5\r\n");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        disc.fill();
        expectRefusedWhole(onDisc, "TRKID5\r\n", QStringLiteral("No space left on device"));
        disc.freeSpace();
        EXPECT_TRUE(writeFileAtomic(onDisc, "TRKID5\r\n"));
    }
}
