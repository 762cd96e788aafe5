#pragma once
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

#include "app/ConsoleSurface.h"
#include "app/SaveServerLink.h"
#include "app/SingleInstance.h"
#include "app/SplashWindow.h"

namespace velmora {

class AudioEngineInterface;

// What the program takes from its surroundings; tests replace any of it to
// answer dialogs, intercept the program's end and watch the splash.
struct ProgramServices {
    std::function<std::unique_ptr<AudioEngineInterface>()> createEngine;
    std::function<std::unique_ptr<ConsoleSurface>()> createConsole;
    std::function<std::unique_ptr<SaveServerLink>()> createSaveServer;
    std::function<QPixmap()> splashPicture;
    // A modal critical-stop box with one OK button.
    std::function<void(const QString& title, const QString& text)> critical;
    // A modal question with Yes (default) and No; true for Yes.
    std::function<bool(const QString& title, const QString& text)> askYesNo;
    // Ends the program with the exit code; by default it leaves the event loop.
    std::function<void(int code)> exitProgram;
    std::function<void(int ms)> pause;
    std::function<void(const QString& status)> splashStatusSeen;  // optional observer
    // Optional observer of the program's life: "console shown", "started" (the
    // first activation done), "shutting down", "settings written", "ended".
    std::function<void(const QString& step)> lifeStepSeen;

    // Real dialogs, QCoreApplication::exit, blocking sleeps, the given factories.
    static ProgramServices standard();
};

// The console's life: single instance, splash, backup, folders, the console's
// Load, first activation, close question and shut-down.
class Program : public QObject {
    Q_OBJECT
public:
    Program(QStringList arguments, ProgramServices services, QObject* parent = nullptr);
    ~Program() override;

    // The start-up up to the console shown. Returns the exit code when the
    // program has already ended (second instance, fatal failure), else 0 and the
    // caller runs the event loop.
    int Main();

    bool ended() const { return m_ended; }
    int exitCode() const { return m_exitCode; }
    bool secondInstance() const { return m_secondInstance; }
    bool firstActivationDone() const { return m_firstActivation; }
    ConsoleSurface* console() const { return m_console.get(); }
    AudioEngineInterface* engine() const { return m_engine.get(); }
    SplashWindow* splash() const { return m_splash; }

    // The close request (close button, File > Quit): asks while a player plays.
    void requestClose();
    // The session ends (signal, logout): the same shut-down without the question.
    void endSession();

    static constexpr const char* kTodayFormat = "yyyyMMdd";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setSplashStatus(const QString& text);
    void yield();
    void pause(int ms);
    // The backup and the data folder's folders; raises when a folder cannot be made.
    void prepareDataFolder();
    bool formLoad();
    void formActivate();
    bool formQueryUnload();
    void formUnload();
    // Names today's playlist after the date and creates its empty file when missing; returns the name.
    QString createTodaysPlaylist();
    void fatalEnd(int code);
    void finish(int code);
    void lifeStep(const QString& step);
    // Runs a session end noted during the start-up; true when the program is
    // ending and the start-up stops here.
    bool stopHere();

    QStringList m_arguments;
    ProgramServices m_services;
    std::unique_ptr<SingleInstance> m_instance;
    QPointer<SplashWindow> m_splash;
    std::unique_ptr<AudioEngineInterface> m_engine;
    std::unique_ptr<ConsoleSurface> m_console;
    std::unique_ptr<SaveServerLink> m_saveServer;
    bool m_firstActivation = false;
    bool m_shuttingDown = false;
    bool m_ended = false;
    bool m_inStartup = false;     // Main is running: a session end waits for its next step
    bool m_endRequested = false;  // a session end came during the start-up
    bool m_secondInstance = false;
    int m_exitCode = 0;
};

}  // namespace velmora
