#include "app/Program.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "app/MainLoadProcs.h"
#include "app/StartCloseProcs.h"
#include "audio/AudioEngineInterface.h"
#include "core/Clock.h"
#include "core/ErrorLog.h"
#include "core/ModuleState.h"
#include "core/SettingsStore.h"
#include "core/Trap.h"
#include "core/files/DataFolder.h"
#include "core/files/TextFile.h"

#include "catalogue/CatalogClass.h"
#include "playlists/PlaylistModel.h"

namespace velmora {

namespace {
const QString kFrmMain = QStringLiteral("frmMain");
const QString kModGeneral = QStringLiteral("modGeneral");
constexpr int kPlayerCount = 4;

// The title of the boxes that end the program.
const QString kErrorTitle = QStringLiteral("ERROR!");
// Says what to check on this system; the server's own error is in the log.
const QString kSoundCardText =
    QStringLiteral("Sound card error.\r\nNo sound output could be opened: the sound server (PulseAudio or PipeWire) "
                   "is not running or has no output device.\r\nThe server's own message is in Logs/ErrLog.log.");
const QString kQuitTitle = QStringLiteral("Velmora");
const QString kSaveFailureTitle = QStringLiteral("Velmora");
const QString kQuitText = QStringLiteral("Some tracks are still playing\r\n\r\nAre you sure you want to quit?");

// The folders the console needs under the data folder, parents first.
const char* const kFolders[] = {"Logs", "Catalogs", "Catalogs/Jingles", "Catalogs/PlayLists"};

// Makes one folder; on failure, why, in the system's words.
bool makeFolder(const QString& path, QString* why) {
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0) return true;
    const int error = errno;
    if (error == EEXIST) {
        if (QFileInfo(path).isDir()) return true;
        *why = QStringLiteral("something that is not a folder stands at that name");
    } else {
        *why = QString::fromLocal8Bit(std::strerror(error));
    }
    return false;
}

QString displayText(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

// The catalogue backup and the sweep of empty playlists come from the catalogue class.
void backupCatalogue() { CatalogClass().BackupCat(); }
void deleteEmptyPlayLists() { CatalogClass().DeleteEmptyPlayLists(); }
}  // namespace

ProgramServices ProgramServices::standard() {
    ProgramServices s;
    s.createConsole = [] { return std::make_unique<BasicConsoleSurface>(); };
    s.critical = [](const QString& title, const QString& text) {
        QMessageBox box(QMessageBox::Critical, title, displayText(text), QMessageBox::Ok);
        box.exec();
    };
    s.askYesNo = [](const QString& title, const QString& text) {
        QMessageBox box(QMessageBox::Critical, title, displayText(text), QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes;
    };
    s.exitProgram = [](int code) { QCoreApplication::exit(code); };
    s.pause = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
    return s;
}

Program::Program(QStringList arguments, ProgramServices services, QObject* parent)
    : QObject(parent), m_arguments(std::move(arguments)), m_services(std::move(services)) {
    const ProgramServices std = ProgramServices::standard();
    if (!m_services.createConsole) m_services.createConsole = std.createConsole;
    if (!m_services.critical) m_services.critical = std.critical;
    if (!m_services.askYesNo) m_services.askYesNo = std.askYesNo;
    if (!m_services.exitProgram) m_services.exitProgram = std.exitProgram;
    if (!m_services.pause) m_services.pause = std.pause;
    SetProgramEnding(false);
}

Program::~Program() {
    if (m_console && m_console->window()) m_console->window()->removeEventFilter(this);
    if (m_saveServer) m_saveServer->Release();
    delete m_splash.data();
    // The console's areas hold the engine and the save server's client: they go first.
    m_console.reset();
    m_saveServer.reset();
    SetProgramEnding(false);  // the ending belonged to this program's life
}

void Program::lifeStep(const QString& step) {
    if (m_services.lifeStepSeen) m_services.lifeStepSeen(step);
}

void Program::yield() { QCoreApplication::processEvents(QEventLoop::AllEvents); }
void Program::pause(int ms) { m_services.pause(ms); }

void Program::setSplashStatus(const QString& text) {
    if (m_splash) m_splash->setStatus(text);
    if (m_services.splashStatusSeen) m_services.splashStatusSeen(text);
    yield();
    pause(50);
}

int Program::Main() {
    m_instance = std::make_unique<SingleInstance>(dataFolder());
    if (!m_instance->acquire()) {
        // Another console runs on this data folder: end at once, touch nothing.
        m_secondInstance = true;
        m_ended = true;
        m_instance.reset();
        return 0;
    }

    // Until the console is shown, a session end is only noted and run between
    // the steps below: run from inside the toolkit's own work (the splash's
    // show, a status text's repaint) it would delete the splash under itself.
    m_inStartup = true;
    m_splash = new SplashWindow(m_services.splashPicture ? m_services.splashPicture() : QPixmap());
    m_splash->show();

    QString startFailure;
    const bool ok = trapped(kModGeneral, QStringLiteral("Main"), [&] {
        try {
            prepareDataFolder();
        } catch (const Failure& f) {
            startFailure = f.description();  // for the box below
            throw;
        }
    });
    if (stopHere()) return m_exitCode;
    if (!ok) {
        // Without its folders the console cannot keep anything: end, leaving no
        // hidden process behind. The log may be unwritable too, so say it here.
        qCritical("velmora: start-up failed; see the error log or the data folder's permissions");
        // A user who started it from the desktop sees no stderr: the box says
        // which folder and why.
        delete m_splash.data();
        m_services.critical(kErrorTitle,
                            QStringLiteral("Velmora cannot use its data folder %1\r\n%2")
                                .arg(QDir::toNativeSeparators(dataFolder()),
                                     startFailure.isEmpty() ? QStringLiteral("See Logs/ErrLog.log.") : startFailure));
        fatalEnd(1);
        return m_exitCode;
    }

    if (!formLoad() || stopHere()) return m_exitCode;

    // Named and created after the Load (which sweeps empty playlists) and before
    // the console is shown, so nothing added during start-up lands in a file
    // with an empty name.
    const QString today = createTodaysPlaylist();
    // A list already saved today is the current playlist again.
    trapped(kModGeneral, QStringLiteral("Main"), [&] { m_console->TodaysPlaylistNamed(today); });

    if (stopHere()) return m_exitCode;
    delete m_splash.data();
    QWidget* w = m_console->window();
    w->installEventFilter(this);
    w->show();
    w->activateWindow();
    lifeStep(QStringLiteral("console shown"));
    // Some platforms never deliver the activation event; the first activation
    // then runs from here, once the event loop turns.
    QTimer::singleShot(0, this, [this] {
        if (!m_ended && !m_firstActivation) formActivate();
    });
    m_inStartup = false;
    if (stopHere()) return m_exitCode;
    return 0;
}

void Program::prepareDataFolder() {
    setSplashStatus(QStringLiteral("Backing up catalog file..."));
    if (stopHere()) return;
    backupCatalogue();
    setSplashStatus(QStringLiteral("Backing up catalog file... Done"));
    if (stopHere()) return;

    setSplashStatus(QStringLiteral("Check directory structure..."));
    if (stopHere()) return;
    const QString home = dataFolder();
    if (!QDir().mkpath(home))
        raise(ErrPathNotFound, QStringLiteral("The data folder cannot be created: %1").arg(home));
    for (const char* folder : kFolders) {
        const QString path = dataPath(QString::fromLatin1(folder));
        QString why;
        if (!makeFolder(path, &why))
            raise(ErrPathNotFound, QStringLiteral("The folder cannot be created: %1 (%2)").arg(path, why));
    }
    setSplashStatus(QStringLiteral("Check directory structure... Done"));
    if (stopHere()) return;

    setSplashStatus(QStringLiteral("Loading controls..."));
}

bool Program::formLoad() {
    m_console = m_services.createConsole();
    bool soundCardFailed = false;
    const bool ok = trapped(kFrmMain, QStringLiteral("Form_Load"), [&] {
        setSplashStatus(QStringLiteral("Initializing mixing station..."));
        if (stopHere()) return;
        deleteEmptyPlayLists();
        if (m_services.createEngine) m_engine = m_services.createEngine();
        if (!m_engine) {
            soundCardFailed = true;  // no engine at all is no sound output at all
            return;
        }
        // The decks join the engine before the load draws them idle.
        m_console->EngineCreated(*m_engine);
        if (MainLoadProcs(*m_console, *m_engine).FormLoad() == MainLoadProcs::Result::SoundCardFailure) {
            soundCardFailed = true;
            return;
        }
        setSplashStatus(QStringLiteral("Initializing mixing station... Done"));
        if (stopHere()) return;
        m_saveServer = m_services.createSaveServer ? m_services.createSaveServer() : nullptr;
        if (!m_saveServer) raise(ErrCannotCreateObject, QStringLiteral("The save server is not available"));
        // Joined before it starts, so no confirmation can come unheard.
        m_console->SaveServerCreated(*m_saveServer);
        // An edit that cannot be stored must not look stored: the user is told.
        m_saveServer->setChangeNotSavedNotice([this](const QString& text) {
            if (!m_ended && !m_shuttingDown) m_services.critical(kSaveFailureTitle, text);
        });
        m_saveServer->Create(catalogueFile());
    });
    (void)ok;  // a failed save server start is logged; the console runs on without it
    if (soundCardFailed && !m_ended) {
        m_services.critical(kErrorTitle, kSoundCardText);
        fatalEnd(1);
        return false;
    }
    return !m_ended;
}

QString Program::createTodaysPlaylist() {
    const QString name = currentDateTime().date().toString(QString::fromLatin1(kTodayFormat));
    trapped(kModGeneral, QStringLiteral("Main"), [&] {
        const QString path = playlistFilePath(name);
        QString error;
        if (!createEmptyFileIfMissing(path, &error))
            raise(ErrPathFileAccess, QStringLiteral("Today's playlist cannot be created: %1 %2").arg(path, error));
    });
    return name;
}

void Program::formActivate() {
    if (m_ended || m_shuttingDown) return;
    trapped(kFrmMain, QStringLiteral("Form_Activate"), [&] {
        if (!m_firstActivation) {
            m_firstActivation = true;  // set first: a failed run is not repeated
            StartCloseProcs::Hooks hooks{[this] { yield(); }, [this](int ms) { pause(ms); },
                                         [this] { return !m_ended && !m_shuttingDown; }};
            StartCloseProcs(*m_console, hooks).StartupProcedures();
            if (m_ended || m_shuttingDown) return;
            lifeStep(QStringLiteral("started"));
        }
        for (int deck = 0; deck < 2; ++deck) m_console->ShowChannelVolumeOnMeter(deck, m_console->ChannelFader(deck));
        yield();
        if (m_ended || m_shuttingDown) return;
        m_console->ResetTapTempo();
        if (m_arguments.join(QLatin1Char(' ')) == QLatin1String("SP"))
            m_console->SetTitleCaption(QStringLiteral("Executing from: ") + QDir::toNativeSeparators(dataFolder()));
    });
}

bool Program::formQueryUnload() {
    bool goOn = true;
    trapped(kFrmMain, QStringLiteral("Form_QueryUnload"), [&] {
        if (!m_engine) return;
        for (int player = 0; player < kPlayerCount; ++player) {
            if (m_engine->GetPlayerStatus(player) != PlayerStatus::Playing) continue;
            goOn = m_services.askYesNo(kQuitTitle, kQuitText);
            break;  // asked once at most
        }
    });
    return goOn;
}

void Program::formUnload() {
    if (m_shuttingDown || m_ended) return;
    m_shuttingDown = true;
    // A scan, an add run or a check that yields under this shut-down stops at its
    // next step, so nothing writes on after the program has ended.
    SetProgramEnding(true);
    lifeStep(QStringLiteral("shutting down"));
    if (m_saveServer) m_saveServer->ShuttingDown();
    trapped(kFrmMain, QStringLiteral("Form_Unload"), [&] {
        if (m_console && m_console->window()) m_console->window()->hide();
        yield();
        if (m_engine)
            for (int player = 0; player < kPlayerCount; ++player) m_engine->StopSound(player);
    });
    if (m_console) trapped(kFrmMain, QStringLiteral("Form_Unload"), [&] { m_console->SaveUnsavedFiles(); });
    // Settings go to the store only when they were loaded: a run that ended
    // before the first activation must not overwrite them with zeros.
    if (settingsLoaded() && trapped(kFrmMain, QStringLiteral("Form_Unload"), [] { SetGlobalParameters(); }))
        lifeStep(QStringLiteral("settings written"));
    finish(0);
}

void Program::requestClose() {
    if (m_ended || m_shuttingDown) return;
    if (formQueryUnload()) formUnload();
}

void Program::endSession() {
    if (m_ended || m_shuttingDown) return;
    if (m_inStartup) {
        m_endRequested = true;  // the start-up runs it at its next step
        // A box the start-up waits on (the sound card error) would hold that
        // step until somebody answers it: the session's end answers it.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QDialog*>(w); box && box->isVisible() && box->isModal()) box->reject();
        return;
    }
    formUnload();
}

bool Program::stopHere() {
    if (m_endRequested && !m_ended && !m_shuttingDown) {
        m_inStartup = false;
        formUnload();
    }
    return m_ended || m_shuttingDown;
}

void Program::fatalEnd(int code) { finish(code); }

void Program::finish(int code) {
    if (m_ended) return;
    m_ended = true;
    m_exitCode = code;
    delete m_splash.data();
    if (m_saveServer) trapped(kFrmMain, QStringLiteral("Form_Unload"), [&] { m_saveServer->Release(); });
    if (m_console && m_console->window()) {
        m_console->window()->removeEventFilter(this);
        m_console->window()->hide();
    }
    if (m_instance) m_instance->release();
    lifeStep(QStringLiteral("ended"));
    m_services.exitProgram(code);
}

bool Program::eventFilter(QObject* watched, QEvent* event) {
    if (m_console && watched == m_console->window()) {
        if (event->type() == QEvent::WindowActivate) {
            formActivate();
        } else if (event->type() == QEvent::Close) {
            event->ignore();  // the window stays until the shut-down hides it
            requestClose();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace velmora
