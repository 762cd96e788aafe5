// A writer that dies (SIGKILL) or hits a file-size limit never leaves a cut-off
// catalogue, backup or playlist. The writers run in a child copy of this test
// program (the ChildWriter test, which does nothing unless started by these tests).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>

#include "CatalogueTestUtil.h"
#include "catalogue/CatalogClass.h"
#include "core/ModuleState.h"
#include "core/files/TextFile.h"
#include "playlists/PlaylistModel.h"

using namespace velmora;
using namespace velmora::test;

namespace {

const char* const kModeVariable = "VELMORA_TEST_CHILD_WRITER";
constexpr int kPlaylistEntries = 3000;

const QString kPlaylistName = QStringLiteral("Kill");

// The ids the playlist's file holds.
QStringList fillPlaylist() {
    QStringList ids;
    for (int i = 1; i <= kPlaylistEntries; ++i) ids << QStringLiteral("TRKID%1").arg(i);
    return ids;
}

QByteArray expectedPlaylist() {
    QByteArray out;
    for (int i = 1; i <= kPlaylistEntries; ++i) out += "TRKID" + QByteArray::number(i) + "\r\n";
    return out;
}

QString playlistFile() { return playlistsFolder() + QStringLiteral("/Kill.plt"); }

void limitFileSize(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG instead of killing
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
}

void announceReady() {
    std::printf("child-writer-ready\n");
    std::fflush(stdout);
}

// Starts this test program again as the child writer in `mode`.
void startChild(QProcess& child, const QString& mode) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kModeVariable), mode);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ChildWriter.Run")});
}

// Runs the child writer in `mode` and waits for it to finish by itself.
int runChild(const QString& mode) {
    QProcess child;
    startChild(child, mode);
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        return -1;
    }
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

// Starts the child writer in `mode`, lets it write a random while and kills it.
void runAndKill(const QString& mode) {
    QProcess child;
    startChild(child, mode);
    ASSERT_TRUE(child.waitForStarted(30000));
    QByteArray output;
    while (!output.contains("child-writer-ready")) {
        ASSERT_TRUE(child.waitForReadyRead(60000)) << "child never became ready: " << output.constData();
        output += child.readAllStandardOutput();
    }
    // A random moment, not a wait: nothing checked depends on when the kill
    // lands. Counting the child's writes instead would kill it at the same
    // step of every write (its preparation) and miss a cut-off file.
    QThread::msleep(QRandomGenerator::global()->bounded(5, 60));
    child.kill();  // SIGKILL: no clean-up of any kind
    child.waitForFinished(30000);
}

void expectWholeCatalogue(const QByteArray& bytes) {
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    const QStringList lines = splitLines(QString::fromUtf8(bytes));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList fields = splitRecord(lines[i]);
        ASSERT_EQ(fields.size(), TrackFieldCount) << "line " << i + 1;
        EXPECT_EQ(fields[FieldTrackID], QStringLiteral("TRKID%1").arg(i + 1));
        EXPECT_EQ(fields[FieldCuePoints], QStringLiteral("0~0~0~0~0~0~0~0~0~0"));
    }
}

}  // namespace

TEST(ChildWriter, Run) {
    const QByteArray mode = qgetenv(kModeVariable);
    if (mode.isEmpty()) GTEST_SKIP() << "the writer of the kill tests; runs only in their child process";
    CatalogClass cat;
    const QString longTitle(300, QLatin1Char('t'));
    if (mode == "add-loop") {
        for (int i = 0;; ++i) {
            cat.AddMP3DoDB(QStringLiteral("/music/%1.mp3").arg(i), longTitle, QStringLiteral("Artist"),
                           QStringLiteral("Cat"), QString());
            if (i == 0) announceReady();
        }
    } else if (mode == "savepl-loop") {
        const QStringList ids = fillPlaylist();
        for (int i = 0;; ++i) {
            SavePL(kPlaylistName, ids);
            if (i == 0) announceReady();
        }
    } else if (mode == "backup-loop") {
        for (int i = 0;; ++i) {
            cat.BackupCat();
            if (i == 0) announceReady();
        }
    } else if (mode == "add-fsize") {
        limitFileSize(static_cast<rlim_t>(QFileInfo(catalogueFile()).size() + 100));
        cat.AddMP3DoDB(QStringLiteral("/music/new.mp3"), longTitle, QStringLiteral("A"), QStringLiteral("C"), QString());
    } else if (mode == "savepl-fsize") {
        limitFileSize(2000);
        SavePL(kPlaylistName, fillPlaylist());
    } else if (mode == "backup-fsize") {
        limitFileSize(2000);
        cat.BackupCat();
    } else {
        FAIL() << "unknown child mode " << mode.constData();
    }
}

TEST(KillSafety, KilledAppendLeavesOnlyWholeLines) {
    TempHome home;
    for (int round = 0; round < 4; ++round) runAndKill(QStringLiteral("add-loop"));
    expectWholeCatalogue(readBytes(catalogueFile()));
}

TEST(KillSafety, KilledPlaylistSaveLeavesTheWholePlaylist) {
    TempHome home;
    for (int round = 0; round < 4; ++round) {
        runAndKill(QStringLiteral("savepl-loop"));
        EXPECT_EQ(readBytes(playlistFile()), expectedPlaylist()) << "round " << round;
    }
}

TEST(KillSafety, KilledBackupLeavesAWholeBackup) {
    TempHome home;
    QByteArray catalogue;
    for (int i = 1; i <= 3000; ++i) catalogue += catLine(i, QStringLiteral("Song %1").arg(i), "Artist", "Pop") + "\r\n";
    writeBytes(catalogueFile(), catalogue);
    for (int round = 0; round < 4; ++round) {
        runAndKill(QStringLiteral("backup-loop"));
        EXPECT_EQ(readBytes(backupFile()), catalogue) << "round " << round;
    }
}

TEST(KillSafety, WritesPastAFileSizeLimitLoseNothing) {
    TempHome home;
    const QByteArray catalogue = crlfJoined({catLine(1, "a", "b", "c"), catLine(2, "d", "e", "f")});
    writeBytes(catalogueFile(), catalogue);
    ASSERT_EQ(runChild(QStringLiteral("add-fsize")), 0);
    EXPECT_EQ(readBytes(catalogueFile()), catalogue);  // the part of the line that fitted was taken back
    EXPECT_EQ(logRecordsFor(QStringLiteral("AddMP3DoDB")), 1);

    writeBytes(playlistFile(), "TRKID1\r\n");
    ASSERT_EQ(runChild(QStringLiteral("savepl-fsize")), 0);
    EXPECT_EQ(readBytes(playlistFile()), QByteArray("TRKID1\r\n"));
    EXPECT_EQ(logRecordsFor(QStringLiteral("SavePL")), 1);

    QByteArray big;
    for (int i = 1; i <= 100; ++i) big += catLine(i, "Song", "Artist", "Pop") + "\r\n";
    writeBytes(catalogueFile(), big);
    writeBytes(backupFile(), catalogue);
    ASSERT_EQ(runChild(QStringLiteral("backup-fsize")), 0);
    EXPECT_EQ(readBytes(backupFile()), catalogue);  // the old backup stays whole
    EXPECT_EQ(logRecordsFor(QStringLiteral("BackupCat")), 1);
}
