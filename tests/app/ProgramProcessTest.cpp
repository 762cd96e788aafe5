#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>

#include "AppFixture.h"
#include "app/SingleInstance.h"
#include "app/wiring/ConsoleMain.h"
#include "catalogue/wizard/AddTracksWizard.h"
#include "catalogue/wizard/CatalogueTools.h"
#include "common/CatalogueLine.h"
#include "common/FixtureDrive.h"
#include "core/SettingsFile.h"

namespace velmora::test {
namespace {

// This test program, started again as the console program that drives itself
// (the ChildProgram test below), in the mode it names.
const char* const kChildVariable = "VELMORA_TEST_CHILD_PROGRAM";
// The add run holds (yielding, so the event loop runs) once this many tracks are in.
const char* const kHoldVariable = "VELMORA_TEST_HOLD_AT";

// The real program in a fresh data folder, on the engine's null output, telling
// its start-up and shut-down steps on stderr; killed if a check fails.
struct RunningProgram {
    QProcess p;
    QByteArray err;  // what it printed on stderr so far
    ~RunningProgram() {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
    void launch() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VELMORA_AUDIO", "null");
        env.insert("VELMORA_TRACE_STARTUP", "1");
        env.remove("VELMORA_PELLWICK");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(QStringLiteral(VELMORA_BIN_DIR "/velmora"), {});
    }
    // This test program as the console that drives itself in `mode`.
    void launchChild(const QByteArray& mode, int holdAt) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VELMORA_AUDIO", "null");
        env.insert("VELMORA_TRACE_STARTUP", "1");
        env.insert("VELMORA_PELLWICK", VELMORA_BIN_DIR "/pellwick");
        env.insert(kChildVariable, QString::fromLatin1(mode));
        env.insert(kHoldVariable, QString::number(holdAt));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ChildProgram.Run")});
    }
    // Waits (generously) until the program has printed `step`.
    bool reached(const QByteArray& step) {
        const QByteArray line = "velmora: " + step + "\n";
        test::waitUntil([&] {
            err += p.readAllStandardError();
            return err.contains(line) || p.state() == QProcess::NotRunning;
        }, 2 * kGenerousWaitMs);
        err += p.readAllStandardError();
        return err.contains(line);
    }
    // Starts it and waits for the end of its first activation.
    bool start() {
        launch();
        return p.waitForStarted(10000) && reached("started");
    }
    bool finish() {
        const bool done = p.waitForFinished(60000);
        err += p.readAllStandardError();
        return done;
    }
    // Never kill(0, …): that would signal the test's own process group.
    void signal(int sig) {
        const qint64 pid = p.processId();
        ASSERT_GT(pid, 0) << "the program is not running";
        ::kill(pid_t(pid), sig);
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
    TempHome home(false);
    RunningProgram program;
    ASSERT_TRUE(program.start()) << "the console did not come up: " << program.err.toStdString();
    program.signal(SIGTERM);
    ASSERT_TRUE(program.finish());
    EXPECT_EQ(program.p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.p.exitCode(), 0);

    const SettingsFile s = SettingsFile::parse(readBytes(home.configPath() + "/Velmora/Velmora.conf"));
    EXPECT_EQ(s.value("GlobalParams", "MonVol"), QStringLiteral("75"));
    EXPECT_EQ(s.value("Hardware", "OutputDeck1PA"), QStringLiteral("0"));
    // The genre table comes with the program: nothing is missing, nothing logged.
    EXPECT_EQ(QString::fromUtf8(readBytes(home.file("Logs/ErrLog.log"))).count("DateTime: "), 0)
        << readBytes(home.file("Logs/ErrLog.log")).toStdString();
}

// A Ctrl+C in a terminal reaches the console and its save server alike; the
// server often ends first. Its clean end is its release, not a failure.
TEST(ProgramProcess, CtrlCThatReachesBothProgramsLeavesNoSaveServerFailure) {
    TempHome home(false);
    RunningProgram program;
    ASSERT_TRUE(program.start()) << "the console did not come up";
    const QList<qint64> servers = program.children();
    ASSERT_EQ(servers.size(), 1) << "the save server runs beside the console";
    ::kill(pid_t(servers[0]), SIGINT);
    // The server is gone, and the console has collected its end, before the
    // console's own signal comes.
    const QString serverEntry = QStringLiteral("/proc/%1").arg(servers[0]);
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(serverEntry); })) << "the save server did not end";
    program.signal(SIGINT);
    ASSERT_TRUE(program.finish());
    EXPECT_EQ(program.p.exitCode(), 0);
    const QString log = QString::fromUtf8(readBytes(home.file("Logs/ErrLog.log")));
    EXPECT_FALSE(log.contains("Pellwick")) << log.toStdString();
    EXPECT_EQ(log.count("DateTime: "), 0) << log.toStdString();
}

// A signal at any moment of the start-up (the splash showing each of its texts),
// of the run or of the shut-down ends the program the clean way: exit code 0,
// the data folder's lock released, the settings written once when they were
// loaded and not at all before.
TEST(ProgramProcess, ASignalAtAnyMomentEndsTheProgramCleanly) {
    enum Settings { NotWritten, Written, EitherWay };
    struct Moment {
        const char* step;
        int sig;
        Settings settings;
    };
    const Moment moments[] = {
        {"Backing up catalog file...", SIGTERM, NotWritten},
        {"Backing up catalog file... Done", SIGINT, NotWritten},
        {"Check directory structure...", SIGHUP, NotWritten},
        {"Check directory structure... Done", SIGTERM, NotWritten},
        {"Loading controls...", SIGINT, NotWritten},
        {"Initializing mixing station...", SIGHUP, NotWritten},
        // The console may be shown and its settings loaded before the signal is read.
        {"Initializing mixing station... Done", SIGTERM, EitherWay},
        {"console shown", SIGINT, EitherWay},
        {"started", SIGHUP, Written},
        {"shutting down", SIGTERM, Written},  // a second signal while the first is handled
    };
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.step);
        TempHome home(false);
        RunningProgram program;
        program.launch();
        ASSERT_TRUE(program.p.waitForStarted(10000));
        if (QByteArray(m.step) == "shutting down") {
            // Two signals back to back: the second comes while the first is handled.
            ASSERT_TRUE(program.reached("started"));
            program.signal(SIGINT);
            program.signal(m.sig);
        } else {
            ASSERT_TRUE(program.reached(m.step)) << program.err.toStdString();
            program.signal(m.sig);
        }
        ASSERT_TRUE(program.finish()) << "the program did not end";
        EXPECT_EQ(program.p.exitStatus(), QProcess::NormalExit) << program.err.toStdString();
        EXPECT_EQ(program.p.exitCode(), 0) << program.err.toStdString();
        EXPECT_EQ(program.err.count("velmora: ended\n"), 1) << program.err.toStdString();
        const bool written = QFileInfo::exists(home.configPath() + "/Velmora/Velmora.conf");
        EXPECT_EQ(program.err.count("velmora: settings written\n"), written ? 1 : 0) << program.err.toStdString();
        if (m.settings != EitherWay) {
            EXPECT_EQ(written, m.settings == Written);
        }
        EXPECT_FALSE(QFileInfo::exists(home.file("Catalogs/MP3Tracks.clg.lock")));
        SingleInstance next(home.path());
        EXPECT_TRUE(next.acquire()) << "the data folder's lock is released";
    }
}

// A named pipe where the error log or the settings file belongs would block the
// start-up for ever (no writer ever comes). The console opens neither as a
// file: it says so on stderr (and in the log when the log works), starts, and
// ends on SIGTERM leaving the pipe in its place.
TEST(ProgramProcess, ANamedPipeAtTheLogOrSettingsNameIsRefusedAndTheConsoleRuns) {
    struct Case {
        const char* name;
        bool settings;
    };
    for (const Case c : {Case{"log", false}, Case{"settings", true}}) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const QString settingsFile = home.configPath() + "/Velmora/Velmora.conf";
        QDir().mkpath(home.configPath() + "/Velmora");
        const QString pipe = c.settings ? settingsFile : home.file("Logs/ErrLog.log");
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        // A bad stored value gives the start-up something to log.
        if (!c.settings) writeBytes(settingsFile, "[GlobalParams]\nMonVol=loud\n");
        RunningProgram program;
        ASSERT_TRUE(program.start()) << "the start-up hung on the pipe: " << program.err.toStdString();
        program.signal(SIGTERM);
        ASSERT_TRUE(program.finish()) << "SIGTERM did not end it";
        EXPECT_EQ(program.p.exitCode(), 0);
        EXPECT_TRUE(program.err.contains("Not a regular file: " + QFile::encodeName(pipe))) << program.err.toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(pipe).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe is left where it was";
        if (c.settings) {
            const QString log = QString::fromUtf8(readBytes(home.file("Logs/ErrLog.log")));
            EXPECT_TRUE(log.contains("Not a regular file: " + pipe)) << log.toStdString();
        }
    }
}

void trace(const char* step) {
    std::fprintf(stderr, "velmora: %s\n", step);
    std::fflush(stderr);
}

// Drives the add-tracks wizard as a user would: scan, "Next >>", "Add Tracks"
// confirmed. With `holdAt`, once that many tracks are in, the run is held in one
// of its yields (the event loop goes on, so a signal is handled there) until the
// program ends.
void driveAddRun(int holdAt) {
    AddTracksWizard* w = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<AddTracksWizard*>(top); t && t->isVisible()) w = t;
    if (!w) return trace("no wizard");
    w->lblAddBy_Click(0);
    w->lblScan_Click(0);
    w->lblScan_Click(0);  // "Next >>"
    if (holdAt > 0) {
        w->setAddYieldIntervalMs(0);  // a yield after every record, so the hold comes at its record
        auto* hold = new QTimer(w);
        hold->setInterval(0);
        QObject::connect(hold, &QTimer::timeout, w, [w, hold, holdAt] {
            int added = 0;
            for (const FoundTrack& t : w->foundTracks()) added += t.Added ? 1 : 0;
            if (added < holdAt) return;
            hold->stop();
            trace("add run held");
            while (!ProgramEnding()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        });
        hold->start();
    }
    trace("add run started");
    w->lblSelectionSum_Click(0);
    trace(w->isVisible() ? "add run ended, wizard open" : "add run ended, wizard closed");
}

}  // namespace

// The console program in a child copy of this test program, driving its own
// add-tracks wizard; does nothing unless started by the tests above.
TEST(ChildProgram, Run) {
    const QByteArray mode = qgetenv(kChildVariable);
    if (mode.isEmpty()) GTEST_SKIP() << "the console of the add-run signal test; runs only in its child process";
    ASSERT_EQ(mode, "add-run");
    const int holdAt = qEnvironmentVariableIntValue(kHoldVariable);
    const SignalPipe::Deferral deferral;
    const int code = runConsoleProgram(deferral, [holdAt](Program& program) {
        QWidget* console = program.console() ? program.console()->window() : nullptr;
        QTimer::singleShot(0, qApp, [holdAt] { driveAddRun(holdAt); });
        mp3MenuAction(0, console, CatalogueToolsHooks{[](const QString&, const QString&) { return true; }});
    });
    EXPECT_EQ(code, 0);
}

namespace {

// SIGTERM while the add-tracks wizard appends: the run stops at its next step,
// the shut-down runs and the program ends; the catalogue holds only whole lines,
// each id once, and nothing was appended after the end.
TEST(ProgramProcess, SigtermDuringAnAddRunStopsTheRunAndEndsTheProgram) {
    TempHome home(false);
    FixtureDrive drive;
    constexpr int kTracks = 120, kHoldAt = 40;
    for (int i = 0; i < kTracks; ++i)
        drive.addTrack(QStringLiteral("Crate/%1.mp3").arg(i, 3, 10, QLatin1Char('0')),
                       QByteArray("Title ") + QByteArray::number(i), "Artist");
    RunningProgram program;
    program.launchChild("add-run", kHoldAt);
    ASSERT_TRUE(program.p.waitForStarted(10000));
    ASSERT_TRUE(program.reached("add run held")) << program.err.toStdString();
    program.signal(SIGTERM);
    ASSERT_TRUE(program.finish()) << "the program did not end";
    EXPECT_EQ(program.p.exitStatus(), QProcess::NormalExit) << program.err.toStdString();
    EXPECT_EQ(program.p.exitCode(), 0) << program.err.toStdString();
    EXPECT_EQ(program.err.count("velmora: ended\n"), 1) << program.err.toStdString();
    EXPECT_TRUE(program.err.contains("velmora: add run ended, wizard closed\n")) << program.err.toStdString();

    const QByteArray catalogue = readBytes(home.file("Catalogs/MP3Tracks.clg"));
    EXPECT_EQ(catalogueShapeProblems(catalogue), QStringList());
    EXPECT_EQ(catalogue.count('\n'), kHoldAt) << "the run went on after the program's end";
}

}  // namespace
}  // namespace velmora::test
