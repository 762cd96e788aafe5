// Times a search from the console's search box: from the release of Enter in the
// criteria box to the end of the search, when the last hit is shown in
// "Found: 1000", for a term that hits 1 000 lines of a generated 100 000-line
// catalogue. The same term through the catalogue class's FindTrack (default
// yielding, hits counted by a plain handler) in the same process is the yardstick.
// Medians of repeated runs of each; the console is shown on the platform in use
// (offscreen unless QT_QPA_PLATFORM says otherwise).
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "bench/common/BenchCatalogue.h"
#include "catalogue/CatalogClass.h"
#include "catalogue/ui/InstallSearchArea.h"
#include "core/ModuleState.h"
#include "shell/ConsoleWindow.h"

using namespace velmora;
using velmora::bench::median;

namespace {

constexpr int kLines = 100000;
constexpr int kHits = 1000;
constexpr int kRuns = 9;
const QString kTerm = QStringLiteral("zephyr");

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    // Every hundredth song name carries the term, so the hits spread over the whole file.
    if (!bench::prepareDataFolder(home, bench::generateCatalogue(kLines, QStringLiteral("Zephyr"), kLines / kHits)))
        return 1;
    ResetModuleState();

    ConsoleWindow console;
    SearchArea* area = installSearchArea(console);
    area->LoadResultLabels();
    area->PopulateSearchMethodCombo();
    console.show();
    QApplication::processEvents();

    std::vector<double> uiTimes, classTimes;
    QString shown;
    qint64 classHits = 0;
    for (int run = 0; run < kRuns; ++run) {
        area->criteriaBox()->setText(kTerm);
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        QKeyEvent enter(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(area->criteriaBox(), &enter);
        uiTimes.push_back(timer.nsecsElapsed() / 1e6);
        shown = area->tracksFoundLabel()->text();
        if (shown != QStringLiteral("Found: %1").arg(kHits) || area->searchResults().size() != kHits + 1) {
            std::printf("search area showed \"%s\" with %lld results; expected %d\n", qPrintable(shown),
                        static_cast<long long>(area->searchResults().size() - 1), kHits);
            return 1;
        }

        CatalogClass cat;
        qint64 hits = 0;
        QObject::connect(&cat, &CatalogClass::TrackFound, [&hits](const QString&) { ++hits; });
        timer.restart();
        cat.FindTrack(FieldSongName, kTerm);
        classTimes.push_back(timer.nsecsElapsed() / 1e6);
        classHits = hits;
    }
    if (classHits != kHits) {
        std::printf("FindTrack raised %lld hits; expected %d\n", static_cast<long long>(classHits), kHits);
        return 1;
    }
    const double ui = median(uiTimes), cls = median(classTimes);
    std::printf("catalogue: %d lines; term \"%s\" hits %d song names; %d runs each, medians\n", kLines,
                qPrintable(kTerm), kHits, kRuns);
    std::printf("search_ui_ms: %.2f\n", ui);
    std::printf("findtrack_ms: %.2f\n", cls);
    std::printf("search_ui_ratio: %.2f\n", cls > 0 ? ui / cls : 0.0);
    return 0;
}
