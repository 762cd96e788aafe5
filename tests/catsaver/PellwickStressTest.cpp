// Pellwick under pressure: appends racing its rewrites, and a SIGKILL at random
// moments of a stream of saves.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <map>
#include <set>

#include "common/PellwickHarness.h"
#include "common/TestEnv.h"
#include "core/files/CatalogueLock.h"
#include "core/files/TextFile.h"

using namespace velmora;
using namespace velmora::test;
using velmora::pellwick::Event;

namespace {

QString idOf(int n) { return trackId(n); }
QString lineFor(int n, const QString& title) {
    return TrackRecord().id(idOf(n)).song(title).artist(QStringLiteral("Artïst %1").arg(n)).category("Cat")
        .dateAdded("01.01.2024").filePath(QStringLiteral("/music/%1.mp3").arg(n)).line();
}

TEST(PellwickStressTest, SavesAndConcurrentLockedAppendsLoseNoLine) {
    QTemporaryDir dir;
    const QString catalogue = dir.path() + "/MP3Tracks.clg";
    constexpr int kTracks = 5000;  // big enough that a rewrite takes a while
    QStringList lines;
    for (int n = 1; n <= kTracks; ++n) lines << lineFor(n, "original");
    writeBytes(catalogue, utf8Lines(lines));

    PellwickHarness p;
    ASSERT_TRUE(p.start());
    p.init(catalogue);

    constexpr int kRounds = 50;
    constexpr int kMostAppendsPerRound = 10;
    int appends = 0, appendFailures = 0;
    std::map<QString, QString> latest;
    for (int round = 0; round < kRounds; ++round) {
        const int n = 1 + (round * 97) % kTracks;
        const QString line = lineFor(n, QStringLiteral("edit %1").arg(round));
        latest[idOf(n)] = line;
        p.save(round, idOf(n), line);
        // The console's side of an append, under the catalogue lock as the
        // add-tracks wizard does it: one at once, then again and again until
        // Pellwick answers the save ("ready" is the first event), so the appends
        // race the whole rewrite however fast or slow the machine is.
        const size_t answered = size_t(round) + 2;
        for (int a = 0; a < kMostAppendsPerRound && (a == 0 || !p.waitForEvents(answered, 0)); ++a) {
            CatalogueLock lock(catalogue);
            if (!lock.isLocked() || !appendText(catalogue, lineFor(1000 + appends, "appended") + "\r\n")) ++appendFailures;
            ++appends;
        }
        ASSERT_TRUE(p.waitForEvents(answered));
    }
    EXPECT_EQ(appendFailures, 0);
    ASSERT_TRUE(p.closeAndWait());
    for (const Event& e : p.answers()) EXPECT_EQ(e.kind, Event::Saved) << e.reason.toStdString();

    const QStringList result = splitLines(QString::fromUtf8(readBytes(catalogue)));
    ASSERT_EQ(result.size(), kTracks + appends);
    for (int n = 1; n <= kTracks; ++n) {
        const auto it = latest.find(idOf(n));
        EXPECT_EQ(result[n - 1], it == latest.end() ? lineFor(n, "original") : it->second) << n;
    }
    for (int i = 0; i < appends; ++i) EXPECT_EQ(result[kTracks + i], lineFor(1000 + i, "appended")) << i;
}

TEST(PellwickStressTest, SigkillAtRandomMomentsLeavesEveryLineOldOrNew) {
    QTemporaryDir dir;
    const QString catalogue = dir.path() + "/MP3Tracks.clg";
    constexpr int kTracks = 20000;  // a few MB, so a kill often lands inside a rewrite
    QStringList lines;
    std::map<int, std::set<QString>> versions;
    for (int n = 1; n <= kTracks; ++n) {
        lines << lineFor(n, "original");
        versions[n].insert(lines.back());
    }
    writeBytes(catalogue, utf8Lines(lines));

    QRandomGenerator random(20240607);
    int serial = 0;
    for (int attempt = 0; attempt < 8; ++attempt) {
        SCOPED_TRACE(attempt);
        PellwickHarness p;
        ASSERT_TRUE(p.start());
        p.init(catalogue);
        // A random moment, not a wait: every line must be old or new wherever
        // the kill lands, and saves streaming in until then keep Pellwick
        // rewriting, so the kill falls at any step of a rewrite.
        const int killAfterMs = 60 + int(random.bounded(400));
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < killAfterMs) {
            const int n = 1 + int(random.bounded(kTracks));
            const QString line = lineFor(n, QStringLiteral("edit %1 with a different length %2").arg(++serial).arg(QString(int(random.bounded(30)), 'x')));
            versions[n].insert(line);
            p.save(serial, idOf(n), line);
            QThread::usleep(3000);
        }
        ::kill(pid_t(p.process().processId()), SIGKILL);
        ASSERT_TRUE(p.waitForExit());

        const QByteArray bytes = readBytes(catalogue);
        ASSERT_TRUE(bytes.endsWith("\r\n"));
        const QStringList result = splitLines(QString::fromUtf8(bytes));
        ASSERT_EQ(result.size(), kTracks);
        int bad = 0;
        for (int n = 1; n <= kTracks; ++n)
            if (!versions[n].count(result[n - 1]) && ++bad <= 3) ADD_FAILURE() << "line " << n << ": " << result[n - 1].toStdString();
        ASSERT_EQ(bad, 0);
    }
    // A lock left by a killed Pellwick does not hold up the next one.
    PellwickHarness p;
    ASSERT_TRUE(p.start());
    p.init(catalogue);
    const QString last = lineFor(1, "after the kills");
    p.save(1, idOf(1), last);
    ASSERT_TRUE(p.waitForEvents(2));
    EXPECT_EQ(p.answers()[0].kind, Event::Saved);
    EXPECT_TRUE(readBytes(catalogue).startsWith(last.toUtf8() + "\r\n"));
}

}  // namespace
