#include <QLabel>
#include <QTest>

#include "common/ConsoleControls.h"
#include "AppFixture.h"
#include "app/ConsoleSurface.h"
#include "app/SingleInstance.h"

#include "app/wiring/ShellConsoleSurface.h"
#include "decks/Decks.h"
#include "controls/DualHFader.h"
#include "controls/HFader.h"
#include "controls/VFader.h"
#include "controls/VUMeter.h"
#include "shell/ConsoleWindow.h"
#include "audio/AudioEngine.h"

namespace velmora::test {
namespace {

TEST_F(AppTest, WithoutTheSaveServerTheConsoleStartsAndLogsOnce) {
    TempHome home;
    writeBytes(home.file("Catalogs/Genres.gnr"), "0\xC2\xA6\xC2\xB2\xC2\xA6" "Blues\r\n");
    ProgramServices s = services();
    s.createSaveServer = [] { return std::unique_ptr<SaveServerLink>(); };
    program = std::make_unique<Program>(QStringList{}, s);
    program->Main();
    runUntil([&] { return program->ended() || program->firstActivationDone(); });
    EXPECT_FALSE(program->ended());
    EXPECT_TRUE(program->firstActivationDone());
    EXPECT_TRUE(program->console()->window()->isVisible());
    EXPECT_EQ(logCount("DateTime: "), 1) << readBytes(errorLogFile()).toStdString();
    EXPECT_EQ(logCount("ProcedureName: Form_Load"), 1);
    program->requestClose();
    EXPECT_EQ(exits, QList<int>{0}) << "the shut-down does without it too";
}

// The program's own console window through the whole start-up: the idle console
// as the user first sees it, saved as a picture beside the test program.
TEST_F(AppTest, IdleConsoleAfterStartUpScreenshot) {
    TempHome home;
    writeBytes(home.file("Catalogs/Genres.gnr"), "0\xC2\xA6\xC2\xB2\xC2\xA6" "Blues\r\n");
    ProgramServices s = services();
    ShellConsoleSurface* surface = nullptr;
    s.createConsole = [&surface] {
        auto c = std::make_unique<ShellConsoleSurface>();
        surface = c.get();
        return std::unique_ptr<ConsoleSurface>(std::move(c));
    };
    program = std::make_unique<Program>(QStringList{}, s);
    program->Main();
    runUntil([&] { return program->ended() || program->firstActivationDone(); });
    ASSERT_TRUE(program->firstActivationDone());
    ASSERT_NE(surface, nullptr);
    auto* w = qobject_cast<ConsoleWindow*>(surface->window());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));

    // The faders as the start-up leaves them, on the real controls.
    EXPECT_EQ(test::channelFader(*w, 0)->CurrVolume(), 75);
    EXPECT_EQ(test::channelFader(*w, 1)->CurrVolume(), 75);
    EXPECT_EQ(test::crossFader(*w)->CurrVolume(0), 50);
    EXPECT_EQ(test::crossFader(*w)->CurrVolume(1), 50);
    // The stand-in answers 50 for the output volume asked before its players exist.
    EXPECT_EQ(test::masterVolume(*w)->CurrPitch(), -19.0f);
    EXPECT_EQ(w->titleText(), "Trenholt Velmora");
    EXPECT_FALSE(QFileInfo::exists(errorLogFile())) << readBytes(errorLogFile()).toStdString();

    const QImage shot = w->grab().toImage();
    // The painted gradient on the background (grey 26 at the left edge, under
    // the title strip and menu bar), the title strip near black.
    EXPECT_EQ(QColor(shot.pixel(1, 300)), QColor(26, 26, 26));
    EXPECT_EQ(QColor(shot.pixel(200, 10)), QColor(0x14, 0x14, 0x14));
    const QString path = test::picturePath(QStringLiteral("idle-console-after-startup.png"));
    EXPECT_TRUE(shot.save(path)) << path.toStdString();

    // Each activation drops the tap runs and hides the tap bars.
    surface->decks()->context().decks[0].taps.tap(1000);
    test::consolePanel(*w, QStringLiteral("picBPMTap"), 0)->show();
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(w, &activate);
    EXPECT_EQ(surface->decks()->context().decks[0].taps.count(), 0);
    EXPECT_FALSE(test::consolePanel(*w, QStringLiteral("picBPMTap"), 0)->isVisible());
}

// No output at all: the sound server's socket is missing. The real engine cannot
// create its players, so the console shows the sound-card error and ends.
TEST_F(AppTest, NoSoundOutputAtAllShowsTheSoundCardErrorAndEnds) {
    TempHome home;
    const QByteArray oldServer = qgetenv("PULSE_SERVER"), oldAudio = qgetenv("VELMORA_AUDIO");
    const bool hadServer = qEnvironmentVariableIsSet("PULSE_SERVER"), hadAudio = qEnvironmentVariableIsSet("VELMORA_AUDIO");
    qputenv("PULSE_SERVER", QByteArray("unix:" + home.path().toLocal8Bit() + "/no-such-socket"));
    qunsetenv("VELMORA_AUDIO");
    ProgramServices s = services();
    s.createEngine = [] { return std::unique_ptr<AudioEngineInterface>(std::make_unique<AudioEngine>()); };
    program = std::make_unique<Program>(QStringList{}, s);
    program->Main();
    if (hadServer) qputenv("PULSE_SERVER", oldServer); else qunsetenv("PULSE_SERVER");
    if (hadAudio) qputenv("VELMORA_AUDIO", oldAudio); else qunsetenv("VELMORA_AUDIO");

    EXPECT_TRUE(program->ended());
    EXPECT_EQ(exits, QList<int>{1});
    EXPECT_EQ(dialogs, QStringList{"critical|ERROR!|" + kSoundCardMessage});
    EXPECT_FALSE(program->console()->window()->isVisible());
    EXPECT_TRUE(saveServerLog.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(SettingsStore::filePath()));
    // The box names what to check here; the log holds the server's own error.
    EXPECT_FALSE(dialogs.value(0).contains(QStringLiteral("control panel")));
    EXPECT_TRUE(dialogs.value(0).contains(QStringLiteral("sound server")));
    const QString log = errorLog();
    EXPECT_TRUE(log.contains(QStringLiteral("No sound server: "))) << log.toStdString();
    SingleInstance next(home.path());
    EXPECT_TRUE(next.acquire()) << "the instance lock is released";
}

}  // namespace
}  // namespace velmora::test
