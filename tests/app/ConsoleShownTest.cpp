#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <optional>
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

// A change the save server cannot store is told in a box while the console
// runs; once the shut-down has begun nothing more is shown.
TEST_F(AppTest, AChangeThatCannotBeSavedIsToldInABox) {
    TempHome home;
    start();
    ASSERT_FALSE(program->ended());
    ASSERT_NE(saveServer, nullptr);
    ASSERT_TRUE(saveServer->notice) << "the console set no notice for unsaved changes";
    const QString text = QStringLiteral("The change to Blue Monday could not be saved: Disk full");
    saveServer->notice(text);
    EXPECT_EQ(dialogs, QStringList{"critical|Velmora|" + text});
    program->requestClose();
    saveServer->notice(text);
    EXPECT_EQ(dialogs.size(), 1);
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
// The real engine finds no sound server while this lives: the server's socket
// is one that does not exist, and no other audio backend is chosen.
class NoSoundServer {
public:
    explicit NoSoundServer(const TempHome& home)
        : m_server(qgetenv("PULSE_SERVER")),
          m_audio(qgetenv("VELMORA_AUDIO")),
          m_hadServer(qEnvironmentVariableIsSet("PULSE_SERVER")),
          m_hadAudio(qEnvironmentVariableIsSet("VELMORA_AUDIO")) {
        qputenv("PULSE_SERVER", QByteArray("unix:" + home.path().toLocal8Bit() + "/no-such-socket"));
        qunsetenv("VELMORA_AUDIO");
    }
    ~NoSoundServer() {
        if (m_hadServer) qputenv("PULSE_SERVER", m_server); else qunsetenv("PULSE_SERVER");
        if (m_hadAudio) qputenv("VELMORA_AUDIO", m_audio); else qunsetenv("VELMORA_AUDIO");
    }
    NoSoundServer(const NoSoundServer&) = delete;
    NoSoundServer& operator=(const NoSoundServer&) = delete;

private:
    QByteArray m_server, m_audio;
    bool m_hadServer, m_hadAudio;
};

TEST_F(AppTest, NoSoundOutputAtAllShowsTheSoundCardErrorAndEnds) {
    TempHome home;
    std::optional<NoSoundServer> noServer(std::in_place, home);
    ProgramServices s = services();
    s.createEngine = [] { return std::unique_ptr<AudioEngineInterface>(std::make_unique<AudioEngine>()); };
    program = std::make_unique<Program>(QStringList{}, s);
    program->Main();
    noServer.reset();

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

// A session that ends (a signal, a logout) while the sound card error waits for
// its answer answers the box, and the program ends as the box's OK ends it.
TEST_F(AppTest, ASessionEndWhileTheSoundCardErrorShowsClosesTheBoxAndEnds) {
    TempHome home;
    std::optional<NoSoundServer> noServer(std::in_place, home);
    ProgramServices s = services();
    s.createEngine = [] { return std::unique_ptr<AudioEngineInterface>(std::make_unique<AudioEngine>()); };
    s.critical = ProgramServices::standard().critical;  // the real box
    program = std::make_unique<Program>(QStringList{}, s);

    // Once the box shows, the session ends; a box still shown after that is
    // answered here, so that the test ends either way.
    QString seen;
    bool stillShown = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !seen.isEmpty()) return;
        seen = box->windowTitle();
        program->endSession();
        stillShown = box->isVisible();
        if (stillShown) box->accept();
    });
    poll.start();
    program->Main();
    poll.stop();
    noServer.reset();

    EXPECT_EQ(seen, QStringLiteral("ERROR!"));
    EXPECT_FALSE(stillShown) << "the session's end answers the box";
    EXPECT_TRUE(program->ended());
    EXPECT_EQ(exits, QList<int>{1});
    EXPECT_FALSE(QFileInfo::exists(SettingsStore::filePath()));
}

}  // namespace
}  // namespace velmora::test
