// Times a search from the console's search box: from the release of Enter in the
// criteria box to the end of the search, when the last hit is shown in
// "Found: 1000", for a term that hits 1 000 lines of a generated 100 000-line
// catalogue. The same term through the catalogue class's FindTrack (default
// yielding, hits counted by a plain handler) in the same process is the yardstick.
// Medians of repeated runs of each; the console is shown on the platform in use
// (offscreen unless QT_QPA_PLATFORM says otherwise).
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "catalogue/CatalogClass.h"
#include "catalogue/ui/InstallSearchArea.h"
#include "core/ModuleState.h"
#include "core/files/DataFolder.h"
#include "core/files/LineFormat.h"

using namespace velmora;

namespace {

constexpr int kLines = 100000;
constexpr int kHits = 1000;
constexpr int kRuns = 9;
const QString kTerm = QStringLiteral("zephyr");

QByteArray generateCatalogue() {
    static const char* words[] = {"love", "night", "dance", "fire", "heart", "blue", "summer", "rain",
                                  "city", "dream", "gold", "wild", "star", "moon", "river", "Café"};
    static const char* categories[] = {"House", "Techno", "Trance", "Pop", "Rock", "Disco", "funk"};
    QRandomGenerator rng(20240101);
    auto word = [&] {
        QString w = QString::fromUtf8(words[rng.bounded(16)]);
        w[0] = w[0].toUpper();
        return w;
    };
    QByteArray bytes;
    bytes.reserve(kLines * 230);
    for (int i = 1; i <= kLines; ++i) {
        // Every hundredth song carries the term, so the hits spread over the whole file.
        QString song = word() + QLatin1Char(' ') + word() + QLatin1Char(' ') + word();
        if (i % (kLines / kHits) == 0) song += QStringLiteral(" Zephyr");
        const QString artist = word() + QLatin1Char(' ') + word();
        const QString path = QStringLiteral("/music/%1/%1 - %2.mp3").arg(artist, song);
        bytes += makeNewTrackLine(i, song, artist, QString::fromLatin1(categories[rng.bounded(7)]), QString(),
                                  QStringLiteral("01/02/2024 10:11:12"), path)
                     .toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    if (!home.isValid()) return 1;
    qputenv("VELMORA_HOME", home.path().toUtf8());
    QDir(home.path()).mkpath(QStringLiteral("Catalogs"));
    QDir(home.path()).mkpath(QStringLiteral("Logs"));
    {
        QFile out(catalogueFile());
        if (!out.open(QIODevice::WriteOnly)) return 1;
        out.write(generateCatalogue());
    }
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
        if (shown != QStringLiteral("Found: %1").arg(kHits) || gSearchResults.size() != kHits + 1) {
            std::printf("search area showed \"%s\" with %lld results; expected %d\n", qPrintable(shown),
                        static_cast<long long>(gSearchResults.size() - 1), kHits);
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
