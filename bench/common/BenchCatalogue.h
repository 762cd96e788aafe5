#pragma once
// What the catalogue benchmarks share: a generated catalogue of random but
// repeatable tracks, a private data folder holding it, and the median of runs.
// Header-only, so that this folder adds no target of its own.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "core/files/DataFolder.h"
#include "core/files/LineFormat.h"

namespace velmora::bench {

// `lines` catalogue lines (UTF-8, CR LF): three-word song names and two-word
// artists from a small word list (one word with an accent), seven categories.
// When `markEvery` is above 0, every markEvery-th song name ends in " " and
// `marker`, so a search for the marker hits lines spread over the whole file.
// The same arguments always give the same bytes.
inline QByteArray generateCatalogue(int lines, const QString& marker = QString(), int markEvery = 0) {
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
    bytes.reserve(qsizetype(lines) * 230);
    for (int i = 1; i <= lines; ++i) {
        QString song = word() + QLatin1Char(' ') + word() + QLatin1Char(' ') + word();
        if (markEvery > 0 && i % markEvery == 0) song += QLatin1Char(' ') + marker;
        const QString artist = word() + QLatin1Char(' ') + word();
        const QString path = QStringLiteral("/music/%1/%1 - %2.mp3").arg(artist, song);
        bytes += makeNewTrackLine(i, song, artist, QString::fromLatin1(categories[rng.bounded(7)]), QString(),
                                  QStringLiteral("01/02/2024 10:11:12"), path)
                     .toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

// Makes `home` the data folder (VELMORA_HOME) with its Catalogs and Logs folders
// and writes `catalogue` as its catalogue file; false when that fails.
inline bool prepareDataFolder(const QTemporaryDir& home, const QByteArray& catalogue) {
    if (!home.isValid()) return false;
    qputenv("VELMORA_HOME", home.path().toUtf8());
    if (!QDir(home.path()).mkpath(QStringLiteral("Catalogs")) || !QDir(home.path()).mkpath(QStringLiteral("Logs")))
        return false;
    QFile out(catalogueFile());
    return out.open(QIODevice::WriteOnly) && out.write(catalogue) == catalogue.size();
}

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace velmora::bench
