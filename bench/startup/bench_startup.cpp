// Start-up time of the console: from the program's entry (single-instance check,
// splash, catalogue backup, folders, the console's Load with its four players and
// the save server) to the console shown, the start-up's own pauses included; and
// on to the end of the first activation (settings, drawing, the display
// self-test). Each run uses a fresh data and settings folder and the program's
// own wiring on the null audio output (VELMORA_AUDIO=null unless set).
//
// Usage: bench_startup [runs]   (default 5). The last line is
// "startup_to_shown_ms: <median>".
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/Program.h"
#include "app/wiring/ServiceFactories.h"
#include "core/ModuleState.h"
#include "core/SettingsRecords.h"
#include "core/SettingsStore.h"

namespace {

struct RunTimes {
    double shownMs = 0;
    double readyMs = 0;
    bool ok = false;
};

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

RunTimes runOnce() {
    RunTimes out;
    QTemporaryDir dir;
    if (!dir.isValid()) return out;
    const QString home = dir.path() + QStringLiteral("/home");
    QDir().mkpath(home + QStringLiteral("/Catalogs"));
    // What the install step ships: the genre table, so the start-up runs to its end.
    QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Genres.gnr"), home + QStringLiteral("/Catalogs/Genres.gnr"));
    qputenv("VELMORA_HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toLocal8Bit());

    velmora::resetSettingsRecords();
    velmora::resetSettingsLoadedForTesting();
    velmora::ResetModuleState();

    velmora::ProgramServices services = velmora::ProgramServices::standard();
    velmora::addStandardFactories(services);
    services.exitProgram = [](int) {};  // the bench keeps running after each shut-down

    QElapsedTimer timer;
    timer.start();
    velmora::Program program(QStringList{}, services);
    program.Main();
    out.shownMs = double(timer.nsecsElapsed()) / 1e6;
    if (program.ended()) {
        std::printf("run ended during start-up (exit code %d)\n", program.exitCode());
        return out;
    }
    while (!program.firstActivationDone() && timer.elapsed() < 15000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    out.readyMs = double(timer.nsecsElapsed()) / 1e6;
    out.ok = program.firstActivationDone();
    program.endSession();
    QCoreApplication::processEvents();
    return out;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("VELMORA_AUDIO")) qputenv("VELMORA_AUDIO", "null");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setQuitOnLastWindowClosed(false);

    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    std::vector<double> shown, ready;
    for (int i = 0; i < runs; ++i) {
        const RunTimes t = runOnce();
        if (!t.ok) {
            std::printf("run %d failed: the console did not come up\n", i + 1);
            return 1;
        }
        std::printf("run %d: console shown %.1f ms, first activation done %.1f ms\n", i + 1, t.shownMs, t.readyMs);
        shown.push_back(t.shownMs);
        ready.push_back(t.readyMs);
    }
    std::printf("pauses of the start-up: 350 ms before the console shows, 750 ms in its first activation\n");
    std::printf("startup_to_ready_ms: %.1f\n", median(ready));
    std::printf("startup_to_shown_ms: %.1f\n", median(shown));
    return 0;
}
