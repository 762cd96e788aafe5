#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QThread>
#include <csignal>

#include "AppFixture.h"

namespace velmora::test {
namespace {

// The running program in a fresh data folder, killed if a check fails.
struct RunningProgram {
    QProcess p;
    ~RunningProgram() {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
    // Starts the program on the null output and waits for its first activation
    // (which ends by reading the genre table, missing here).
    bool start(const TempHome& home) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VELMORA_AUDIO", "null");
        env.remove("VELMORA_PELLWICK");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QStringLiteral(VELMORA_BIN_DIR "/velmora"), {});
        if (!p.waitForStarted(10000)) return false;
        QElapsedTimer t;
        t.start();
        while (!readBytes(home.file("Logs/ErrLog.log")).contains("StartupProcedures") && t.elapsed() < 30000)
            QThread::msleep(50);
        return readBytes(home.file("Logs/ErrLog.log")).contains("StartupProcedures");
    }
    // The program's child processes (its save server).
    QList<qint64> children() const {
        QList<qint64> out;
        const QString pid = QString::number(p.processId());
        const QByteArray list = readBytes(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
        for (const QByteArray& c : list.split(' '))
            if (!c.trimmed().isEmpty()) out << c.trimmed().toLongLong();
        return out;
    }
};

// The real program, on the engine's null output: it starts, and a SIGTERM runs
// the shut-down (settings written, save server released) and ends it cleanly.
TEST(ProgramProcess, StartsAndEndsCleanlyOnSigterm) {
#ifndef VELMORA_PROGRAM_HAS_ENGINE
    GTEST_SKIP() << "the program is built without the audio engine";
#endif
    TempHome home(false);
    QProcess p;
    // A failed check must not leave the console running behind the test.
    struct KillOnExit {
        QProcess& process;
        ~KillOnExit() {
            if (process.state() != QProcess::NotRunning) {
                process.kill();
                process.waitForFinished(5000);
            }
        }
    } killOnExit{p};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VELMORA_AUDIO", "null");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(VELMORA_BIN_DIR "/velmora"), {});
    ASSERT_TRUE(p.waitForStarted(10000));

    // The first activation ends by reading the genre table, which is missing here.
    QElapsedTimer t;
    t.start();
    while (!readBytes(home.file("Logs/ErrLog.log")).contains("StartupProcedures") && t.elapsed() < 30000)
        QThread::msleep(50);
    ASSERT_TRUE(readBytes(home.file("Logs/ErrLog.log")).contains("StartupProcedures"))
        << "the console did not come up";
    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(15000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);

    QSettings s(home.configPath() + "/Velmora/Velmora.conf", QSettings::IniFormat);
    EXPECT_EQ(s.value("GlobalParams/MonVol").toString(), "75");
    EXPECT_EQ(s.value("Hardware/OutputDeck1PA").toString(), "0");
    EXPECT_EQ(QString::fromUtf8(readBytes(home.file("Logs/ErrLog.log"))).count("DateTime: "), 1)
        << readBytes(home.file("Logs/ErrLog.log")).toStdString();
}

// A Ctrl+C in a terminal reaches the console and its save server alike; the
// server often ends first. Its clean end is its release, not a failure.
TEST(ProgramProcess, CtrlCThatReachesBothProgramsLeavesNoSaveServerFailure) {
#ifndef VELMORA_PROGRAM_HAS_ENGINE
    GTEST_SKIP() << "the program is built without the audio engine";
#endif
    TempHome home(false);
    RunningProgram program;
    ASSERT_TRUE(program.start(home)) << "the console did not come up";
    const QList<qint64> servers = program.children();
    ASSERT_EQ(servers.size(), 1) << "the save server runs beside the console";
    ::kill(pid_t(servers[0]), SIGINT);
    QThread::msleep(300);  // the server is gone before the console hears of it
    ::kill(pid_t(program.p.processId()), SIGINT);
    ASSERT_TRUE(program.p.waitForFinished(15000));
    EXPECT_EQ(program.p.exitCode(), 0);
    const QString log = QString::fromUtf8(readBytes(home.file("Logs/ErrLog.log")));
    EXPECT_FALSE(log.contains("Pellwick")) << log.toStdString();
    EXPECT_EQ(log.count("DateTime: "), 1) << "only the missing genre table";
}

}  // namespace
}  // namespace velmora::test
