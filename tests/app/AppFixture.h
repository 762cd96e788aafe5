#pragma once
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>

#include "app/Program.h"
#include "common/RecordingAudioEngine.h"
#include "common/ErrorLog.h"
#include "common/TestEnv.h"
#include "core/Clock.h"
#include "core/ModuleState.h"
#include "core/SettingsRecords.h"
#include "core/SettingsStore.h"
#include "core/Trap.h"
#include "core/files/DataFolder.h"

namespace velmora::test {

// The save server's place, recording what the console asks of it.
struct SaveServerSpy : SaveServerLink {
    QStringList* log;
    explicit SaveServerSpy(QStringList* l) : log(l) {}
    void Create(const QString& file) override { *log << QStringLiteral("Create ") + file; }
    void Release() override {
        if (active) *log << QStringLiteral("Release");
        active = false;
    }
    void setChangeNotSavedNotice(std::function<void(const QString&)> show) override { notice = std::move(show); }
    bool active = true;
    std::function<void(const QString&)> notice;  // what the console set to tell of an unsaved change
};

// Starts the program in process with every outside service recorded: the
// stand-in engine, dialogs that answer as told, an exit that is only noted and
// pauses that are only summed.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSettingsRecords();
        resetSettingsLoadedForTesting();
        ResetModuleState();
        setClockForTesting([] { return QDateTime(QDate(2026, 3, 7), QTime(21, 15)); });
    }
    void TearDown() override {
        program.reset();
        setClockForTesting({});
        resetSettingsRecords();
    }

    ProgramServices services() {
        ProgramServices s;
        s.createEngine = [this] {
            auto e = std::make_unique<RecordingAudioEngine>();
            e->initPlayersAnswer = initPlayersAnswer;
            engine = e.get();
            return std::unique_ptr<AudioEngineInterface>(std::move(e));
        };
        s.createSaveServer = [this] {
            auto spy = std::make_unique<SaveServerSpy>(&saveServerLog);
            saveServer = spy.get();
            return spy;
        };
        s.critical = [this](const QString& t, const QString& x) { dialogs << QStringLiteral("critical|") + t + "|" + x; };
        s.askYesNo = [this](const QString& t, const QString& x) {
            dialogs << QStringLiteral("question|") + t + "|" + x;
            return answerYes;
        };
        s.exitProgram = [this](int code) { exits << code; };
        s.pause = [this](int ms) { pausedMs += ms; };
        s.splashStatusSeen = [this](const QString& t) { splashTexts << t; };
        return s;
    }

    // Main, then the event loop until the first activation has run.
    void start(QStringList args = {}) {
        program = std::make_unique<Program>(args, services());
        program->Main();
        runUntil([&] { return program->ended() || program->firstActivationDone(); });
        QCoreApplication::processEvents();
    }

    template <class Pred>
    static bool runUntil(Pred done, int ms = kGenerousWaitMs) {
        return test::waitUntil(done, ms);
    }

    // Every file and folder under the data folder, relative, sorted.
    static QStringList tree(const QString& root) {
        QStringList out;
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) out << QDir(root).relativeFilePath(it.next());
        out.sort();
        return out;
    }
    static int logCount(const QString& text) {
        return int(errorLog().count(text));
    }

    int initPlayersAnswer = 4;
    bool answerYes = true;
    int pausedMs = 0;
    RecordingAudioEngine* engine = nullptr;
    SaveServerSpy* saveServer = nullptr;
    QStringList saveServerLog, dialogs, splashTexts;
    QList<int> exits;
    std::unique_ptr<Program> program;
};

inline const QString kToday = QStringLiteral("20260307");
// The fatal box when no sound output opens: what to check on this system.
inline const QString kSoundCardMessage =
    QStringLiteral("Sound card error.\r\nNo sound output could be opened: the sound server (PulseAudio or PipeWire) "
                   "is not running or has no output device.\r\nThe server's own message is in Logs/ErrLog.log.");

}  // namespace velmora::test
