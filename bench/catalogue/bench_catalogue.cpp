// Times a one-term FindTrack (hits counted by a plain handler, no yielding) on a
// generated 100 000-line catalogue against `grep -c -i -F` of the same term on the
// same file, taking the median of repeated runs of each in this one process.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "catalogue/CatalogClass.h"
#include "core/files/DataFolder.h"
#include "core/files/LineFormat.h"

using namespace velmora;

namespace {

constexpr int kLines = 100000;
constexpr int kRuns = 15;
const QString kTerm = QStringLiteral("fire");
constexpr int kField = FieldArtistName;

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
        const QString song = word() + QLatin1Char(' ') + word() + QLatin1Char(' ') + word();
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
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    if (!home.isValid()) return 1;
    qputenv("VELMORA_HOME", home.path().toUtf8());
    QDir(home.path()).mkpath(QStringLiteral("Catalogs"));
    QDir(home.path()).mkpath(QStringLiteral("Logs"));
    const QString file = catalogueFile();
    const QByteArray generated = generateCatalogue();
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly)) return 1;
        out.write(generated);
    }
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
