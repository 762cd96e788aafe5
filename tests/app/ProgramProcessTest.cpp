#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QThread>
#include <csignal>

#include "AppFixture.h"

namespace velmora::test {
namespace {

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

}  // namespace
}  // namespace velmora::test
