// Times searches from the console's search box, from the release of Enter in the
// criteria box to the end of the search, when the last hit is shown in the
// "Found:" count, on a generated 100 000-line catalogue:
//  - a term that hits 1 000 song names spread over the file;
//  - "Get All", every line;
//  - a term that every song name holds (the catalogue written again with the
//    term in each song name).
// The same search through the catalogue class's FindTrack (default yielding,
// hits counted by a plain handler) in the same process is each case's yardstick.
// After "Get All", the 100 000 results are sorted by each column by a click on
// its header. Medians of repeated runs; the console is shown on the platform in
// use (offscreen unless QT_QPA_PLATFORM says otherwise).
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "bench/common/BenchCatalogue.h"
#include "catalogue/CatalogClass.h"
#include "catalogue/ui/InstallSearchArea.h"
#include "core/ModuleState.h"
#include "core/files/DataFolder.h"
#include "shell/ConsoleWindow.h"

using namespace velmora;
using velmora::bench::median;

namespace {

constexpr int kLines = 100000;
constexpr int kHits = 1000;
constexpr int kRuns = 9;
constexpr int kLargeRuns = 3;
const QString kTerm = QStringLiteral("zephyr");

constexpr int kSongItem = 0;  // the mode list's items
constexpr int kGetAllItem = 3;

struct Case {
    const char* name;
    int modeItem;
    int field;  // what FindTrack searches
    QString term;
    int hits;
    int runs;
};

struct Figures {
    double ui = 0, cls = 0;
};

// Runs one case `runs` times each way; false, with a line saying why, when a
// run shows another count than expected.
bool runCase(SearchArea* area, const Case& c, Figures* out) {
    std::vector<double> uiTimes, classTimes;
    for (int run = 0; run < c.runs; ++run) {
        area->searchModeList()->setCurrentIndex(c.modeItem);
        area->criteriaBox()->setText(c.term);
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        QKeyEvent enter(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(area->criteriaBox(), &enter);
        uiTimes.push_back(timer.nsecsElapsed() / 1e6);
        const QString shown = area->tracksFoundLabel()->text();
        if (shown != QStringLiteral("Found: %1").arg(c.hits) || area->searchResults().size() != c.hits + 1) {
            std::printf("%s: search area showed \"%s\" with %lld results; expected %d\n", c.name, qPrintable(shown),
                        static_cast<long long>(area->searchResults().size() - 1), c.hits);
            return false;
        }

        CatalogClass cat;
        qint64 hits = 0;
        QObject::connect(&cat, &CatalogClass::TrackFound, [&hits](const QString&) { ++hits; });
        timer.restart();
        cat.FindTrack(c.field, c.term);
        classTimes.push_back(timer.nsecsElapsed() / 1e6);
        if (hits != c.hits) {
            std::printf("%s: FindTrack raised %lld hits; expected %d\n", c.name, static_cast<long long>(hits), c.hits);
            return false;
        }
    }
    out->ui = median(uiTimes);
    out->cls = median(classTimes);
    return true;
}

void report(const char* prefix, const Figures& f) {
    std::printf("%s_ui_ms: %.2f\n", prefix, f.ui);
    std::printf("%s_findtrack_ms: %.2f\n", prefix, f.cls);
    std::printf("%s_ui_ratio: %.2f\n", prefix, f.cls > 0 ? f.ui / f.cls : 0.0);
}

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

    std::printf("catalogue: %d lines; medians of %d runs (%d for the cases over every line)\n", kLines, kRuns,
                kLargeRuns);
    Figures narrow, all, every;
    if (!runCase(area, {"term", kSongItem, FieldSongName, kTerm, kHits, kRuns}, &narrow)) return 1;
    std::printf("term \"%s\" hits %d song names\n", qPrintable(kTerm), kHits);
    std::printf("search_ui_ms: %.2f\n", narrow.ui);
    std::printf("findtrack_ms: %.2f\n", narrow.cls);
    std::printf("search_ui_ratio: %.2f\n", narrow.cls > 0 ? narrow.ui / narrow.cls : 0.0);

    if (!runCase(area, {"Get All", kGetAllItem, 0, QString(), kLines, kLargeRuns}, &all)) return 1;
    std::printf("\"Get All\" lists %d lines\n", kLines);
    report("getall", all);

    // Each column's header sorts the 100 000 results of "Get All"; each sort
    // turns the direction, so the runs alternate descending and ascending.
    static const char* columns[ResultGrid::ColumnCount] = {"song", "artist", "rating", "bpm", "category"};
    for (int col = 0; col < ResultGrid::ColumnCount; ++col) {
        std::vector<double> times;
        for (int run = 0; run < kLargeRuns; ++run) {
            QElapsedTimer timer;
            timer.start();
            emit area->grid().cell(col, 0)->clicked();
            times.push_back(timer.nsecsElapsed() / 1e6);
        }
        if (area->searchResults().size() != kLines + 1) {
            std::printf("sorting by %s left %lld results\n", columns[col],
                        static_cast<long long>(area->searchResults().size() - 1));
            return 1;
        }
        std::printf("sort_%s_ms: %.2f\n", columns[col], median(times));
    }

    // The same lines with the term in every song name.
    {
        QFile out(catalogueFile());
        const QByteArray bytes = bench::generateCatalogue(kLines, QStringLiteral("Zephyr"), 1);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size()) return 1;
    }
    if (!runCase(area, {"every line", kSongItem, FieldSongName, kTerm, kLines, kLargeRuns}, &every)) return 1;
    std::printf("term \"%s\" hits all %d song names\n", qPrintable(kTerm), kLines);
    report("everyline", every);
    return 0;
}
