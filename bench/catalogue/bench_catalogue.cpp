// Times a one-term FindTrack (hits counted by a plain handler, no yielding) on a
// generated 100 000-line catalogue against `grep -c -i -F` of the same term on the
// same file, taking the median of repeated runs of each in this one process.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "bench/common/BenchCatalogue.h"
#include "catalogue/CatalogClass.h"

using namespace velmora;
using velmora::bench::median;

namespace {

constexpr int kLines = 100000;
constexpr int kRuns = 15;
const QString kTerm = QStringLiteral("fire");
constexpr int kField = FieldArtistName;

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    const QByteArray generated = bench::generateCatalogue(kLines);
    if (!bench::prepareDataFolder(home, generated)) return 1;
    const QString file = catalogueFile();
    // The plain way to count the hits, to check the fast search's result.
    qint64 expectedHits = 0;
    for (const QString& line : QString::fromUtf8(generated).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        if (splitRecord(line).value(kField).contains(kTerm, Qt::CaseInsensitive)) ++expectedHits;
    std::printf("catalogue: %d lines, %lld bytes; term \"%s\" in field %d\n", kLines,
                static_cast<long long>(QFileInfo(file).size()), qPrintable(kTerm), kField);

    CatalogClass cat;
    cat.SetYieldToEventLoop(false);
    qint64 hits = 0;
    QObject::connect(&cat, &CatalogClass::TrackFound, [&hits](const QString&) { ++hits; });

    std::vector<double> findMs, grepMs;
    qint64 findHits = 0;
    QByteArray grepCount;
    for (int run = 0; run < kRuns; ++run) {
        hits = 0;
        QElapsedTimer timer;
        timer.start();
        cat.FindTrack(kField, kTerm);
        findMs.push_back(timer.nsecsElapsed() / 1e6);
        findHits = hits;

        QProcess grep;
        timer.restart();
        grep.start(QStringLiteral("grep"), {QStringLiteral("-c"), QStringLiteral("-i"), QStringLiteral("-F"), kTerm, file});
        grep.waitForFinished(-1);
        grepMs.push_back(timer.nsecsElapsed() / 1e6);
        grepCount = grep.readAllStandardOutput().trimmed();
    }
    const double findMedian = median(findMs), grepMedian = median(grepMs);
    std::printf("find_median_ms: %.2f\n", findMedian);
    std::printf("grep_median_ms: %.2f (grep lines: %s)\n", grepMedian, grepCount.constData());
    if (findHits != expectedHits) {
        std::printf("error: FindTrack found %lld lines, a plain scan %lld\n", static_cast<long long>(findHits),
                    static_cast<long long>(expectedHits));
        return 1;
    }
    std::printf("find_vs_grep_ratio: %.2f\n", findMedian / grepMedian);
    std::printf("find_hits: %lld\n", static_cast<long long>(findHits));
    return 0;
}
