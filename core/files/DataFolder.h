#pragma once
#include <QString>

namespace velmora {

// The data folder, where the catalogue, playlists, jingle sets, logs and help
// live: VELMORA_HOME when set, else
// $XDG_DATA_HOME/Velmora, else ~/.local/share/Velmora.
QString dataFolder();

// Joins a relative path ("Catalogs/PlayLists") under `base`, matching each existing
// component without regard to letter case, so an existing "catalogs" folder is
// used rather than duplicated. Components that do not exist keep the given case.
QString resolveUnder(const QString& base, const QString& relativePath);

// Paths under the data folder, resolved as above.
QString dataPath(const QString& relativePath);
QString playlistsFolder();
QString jinglesFolder();
QString logsFolder();
QString helpFolder();
QString catalogueFile();  // Catalogs/MP3Tracks.clg
QString backupFile();     // Catalogs/MP3Tracks.bkp
QString genresFile();     // Catalogs/Genres.gnr
QString errorLogFile();   // Logs/ErrLog.log

}  // namespace velmora
