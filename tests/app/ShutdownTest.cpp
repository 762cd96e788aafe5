/*
 * Drives the program's end through the AppTest fixture. A close request asks the user only while a
 * player plays, and a session end raised by a signal skips the question. Every end shown here
 * stops the players, writes settings only when they were loaded, releases the save server and
 * exits. The fixture records dialogs as kind|title|text, along with engine calls, exit codes and
 * save-server calls, and each test checks these after the end. The single-instance lock is freed
 * too, which a fresh SingleInstance acquiring it confirms.
 */
#include <QSettings>
#include <csignal>

#include "AppFixture.h"
#include "app/SignalPipe.h"
#include "app/SingleInstance.h"

namespace velmora::test {
namespace {

// The question is written as kind|title|text, the form in which the fixture records each dialog.
const QString kQuestion =
    "question|Velmora|Some tracks are still playing\r\n\r\nAre you sure you want to quit?";

// Keeps only the engine calls that begin with StopSound, so the order checks below ignore every
// other call.
QStringList stopCalls(const QStringList& calls) { return calls.filter(QRegularExpression("^StopSound")); }

TEST_F(AppTest, CloseAsksOnlyWhilePlayingAndNoKeepsTheConsole) {
    TempHome home;
    start();
    ASSERT_FALSE(program->ended());
    engine->player(2).status = PlayerStatus::Playing;  // only the jingle player plays
    engine->player(3).status = PlayerStatus::Playing;
    answerYes = false;
    // With No answered, the request leaves the program running and the console visible, and it
    // stops no player.
    program->requestClose();
    EXPECT_EQ(dialogs, QStringList{kQuestion}) << "asked once";
    EXPECT_FALSE(program->ended());
    EXPECT_TRUE(program->console()->window()->isVisible());
    EXPECT_TRUE(stopCalls(engine->calls).isEmpty());
    EXPECT_TRUE(exits.isEmpty());

    // The window's own close (its close button) goes the same way; Yes ends it.
    answerYes = true;
    // Closing the window takes the same path. The question is asked a second time, and Yes stops
    // players 0 to 3 in that order before exiting with code 0.
    program->console()->window()->close();
    EXPECT_EQ(dialogs.size(), 2);
    EXPECT_TRUE(program->ended());
    EXPECT_EQ(stopCalls(engine->calls), (QStringList{"StopSound(0)", "StopSound(1)", "StopSound(2)", "StopSound(3)"}));
    EXPECT_EQ(exits, QList<int>{0});
}

TEST_F(AppTest, CloseWithNothingPlayingWritesSettingsAndReleasesEverything) {
    TempHome home;
    start();
    // Values changed after start-up must appear in the INI file written at the end, which is read
    // back below with QSettings.
    gGlobalParams.MonVol = 33;
    gHardware.OutputMonitor = 2;
    program->requestClose();
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_TRUE(program->ended());
    EXPECT_FALSE(program->console()->window()->isVisible());
    EXPECT_EQ(saveServerLog.last(), "Release");
    EXPECT_EQ(exits, QList<int>{0});
    QSettings s(SettingsStore::filePath(), QSettings::IniFormat);
    EXPECT_EQ(s.value("GlobalParams/MonVol").toString(), "33");
    EXPECT_EQ(s.value("Hardware/OutputMonitor").toString(), "2");
    // A value the test never set is written as well.
    EXPECT_EQ(s.value("VUVolSettings/LEDSize").toString(), "105");
    // The end released the instance lock, so a new holder on the same folder gets it.
    SingleInstance next(home.path());
    EXPECT_TRUE(next.acquire());
}

TEST_F(AppTest, ShutDownBeforeSettingsWereLoadedWritesNone) {
    TempHome home;
    // Main is run without start(), so the settings are not yet loaded when the session ends.
    program = std::make_unique<Program>(QStringList{}, services());
    program->Main();  // console shown; the first activation has not run yet
    ASSERT_FALSE(program->firstActivationDone());
    program->endSession();
    EXPECT_TRUE(program->ended());
    EXPECT_FALSE(QFileInfo::exists(SettingsStore::filePath()));
    EXPECT_EQ(saveServerLog.last(), "Release");
    EXPECT_EQ(exits, QList<int>{0});
    // Pending events are run after the end, and the first activation must still not happen.
    QCoreApplication::processEvents();
    EXPECT_FALSE(program->firstActivationDone()) << "nothing starts after the end";
}

TEST_F(AppTest, UnwritableSettingsAreLoggedAndTheProgramStillEnds) {
    TempHome home;
    // A file stands where the settings folder would be created, so writing the settings fails. The
    // failure is logged once under Form_Unload, and the exit code stays 0.
    writeBytes(home.configPath() + "/Velmora", "a file where the settings folder belongs");
    start();
    program->requestClose();
    EXPECT_TRUE(program->ended());
    EXPECT_EQ(logCount("ProcedureName: Form_Unload"), 1);
    EXPECT_EQ(saveServerLog.last(), "Release");
    EXPECT_EQ(exits, QList<int>{0});
}

TEST_F(AppTest, TerminationSignalRunsTheShutDownWithoutTheQuestion) {
    TempHome home;
    SignalPipe pipe;
    ASSERT_TRUE(pipe.installed());
    start();
    // The pipe turns the raised signal into sessionEnding, which is handled in the event loop, so
    // the test spins the loop until the program has ended.
    QObject::connect(&pipe, &SignalPipe::sessionEnding, program.get(), [this](int) { program->endSession(); });
    engine->player(0).status = PlayerStatus::Playing;
    for (int sig : {SIGTERM}) ::raise(sig);
    runUntil([&] { return program->ended(); });
    EXPECT_TRUE(program->ended());
    EXPECT_TRUE(dialogs.isEmpty()) << "no question at session end";
    // Player 0 was playing, yet no question is asked and all four StopSound calls are made.
    EXPECT_EQ(stopCalls(engine->calls).size(), 4);
    EXPECT_TRUE(QFileInfo::exists(SettingsStore::filePath()));
    EXPECT_EQ(saveServerLog.last(), "Release");
}

TEST_F(AppTest, SignalDuringTheSplashEndsWithoutWritingSettings) {
    TempHome home;
    SignalPipe pipe;
    ProgramServices s = services();
    // The lambda below reads program through this pointer, so it calls endSession on whichever
    // Program is current when the signal arrives.
    std::unique_ptr<Program>* holder = &program;
    // The signal arrives while the splash shows its first status text.
    s.splashStatusSeen = [&](const QString& t) {
        splashTexts << t;
        // The signal is raised on the first splash text only. The size check below confirms that
        // no later text was shown.
        if (splashTexts.size() == 1) ::raise(SIGHUP);
    };
    program = std::make_unique<Program>(QStringList{}, s);
    QObject::connect(&pipe, &SignalPipe::sessionEnding, program.get(), [holder](int) { (*holder)->endSession(); });
    program->Main();
    EXPECT_TRUE(program->ended());
    EXPECT_EQ(splashTexts.size(), 1);
    // The end comes before any console exists and before settings are loaded, so no settings file
    // is written.
    EXPECT_EQ(program->console(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(SettingsStore::filePath()));
    EXPECT_EQ(exits, QList<int>{0});
}

}  // namespace
}  // namespace velmora::test
