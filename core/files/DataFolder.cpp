/*
 * Works out where the program's data lives and builds paths beneath it. Every named path goes
 * through dataPath, which takes the root from dataFolder and walks it component by component with
 * resolveUnder, so paths reuse folders that exist under a different letter case. The environment
 * is read on each call, and nothing is cached.
 */
#include "core/files/DataFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace velmora {

QString dataFolder() {
    const QString home = qEnvironmentVariable("VELMORA_HOME");
    // VELMORA_HOME takes precedence over XDG_DATA_HOME, and no "Velmora" folder is appended to it.
    if (!home.isEmpty()) return QDir::cleanPath(home);
    QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (xdg.isEmpty()) xdg = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(xdg + QStringLiteral("/Velmora"));
}

QString resolveUnder(const QString& base, const QString& relativePath) {
    QString current = base;
    // SkipEmptyParts drops doubled and leading slashes, so "/Logs//ErrLog.log" walks only two
    // components.
    const QStringList parts = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        QString chosen = part;
        const QDir dir(current);
        // The directory is searched only when the exact name is missing. The first
        // case-insensitive match in entryList's order wins, and if nothing matches or the folder
        // does not exist, the given spelling is kept.
        if (dir.exists() && !QFileInfo::exists(dir.filePath(part))) {
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
            for (const QString& entry : entries) {
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    chosen = entry;
                    break;
                }
            }
        }
        // The walk continues beneath the chosen name even when it does not exist yet. For example,
        // "Catalogs/PlayLists" under a base that holds only "catalogs" gives
        // base/catalogs/PlayLists.
        current = current + QLatin1Char('/') + chosen;
    }
    return current;
}

QString dataPath(const QString& relativePath) { return resolveUnder(dataFolder(), relativePath); }
QString playlistsFolder() { return dataPath(QStringLiteral("Catalogs/PlayLists")); }
QString jinglesFolder() { return dataPath(QStringLiteral("Catalogs/Jingles")); }
QString logsFolder() { return dataPath(QStringLiteral("Logs")); }
QString helpFolder() { return dataPath(QStringLiteral("Help")); }
QString catalogueFile() { return dataPath(QStringLiteral("Catalogs/MP3Tracks.clg")); }
QString backupFile() { return dataPath(QStringLiteral("Catalogs/MP3Tracks.bkp")); }
QString genresFile() { return dataPath(QStringLiteral("Catalogs/Genres.gnr")); }
QString errorLogFile() { return dataPath(QStringLiteral("Logs/ErrLog.log")); }

}  // namespace velmora
