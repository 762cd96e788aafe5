#include "playlists/PlaylistModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include "catalogue/CatalogClass.h"
#include "core/Trap.h"
#include "core/files/DataFolder.h"
#include "core/files/LineFormat.h"
#include "core/files/QuotedInput.h"
#include "core/files/TextFile.h"

namespace velmora {
namespace {

const QString kExtension = QStringLiteral(".plt");

// The list must always hold its placeholder; a list emptied by mistake gets it back.
void ensurePlaceholder() {
    if (gPLEntries.empty()) gPLEntries.assign(1, PlayListEntry{});
}

void unhookDecks() {
    for (QString& index : gLoadedEntryIndex) index.clear();
}

// The first line of each track id in the catalogue text, keyed by the id field.
QHash<QString, QString> catalogueLinesById(const QString& catalogueText) {
    QHash<QString, QString> lines;
    for (const QString& line : splitLines(catalogueText)) {
        const QString id = trackIdOfLine(line);
        if (!id.isEmpty() && !lines.contains(id)) lines.insert(id, line);
    }
    return lines;
}

}  // namespace

int PlaylistEntryCount() {
    ensurePlaceholder();
    return int(gPLEntries.size()) - 1;
}

int VisiblePlaylistCount(bool showPlayed) {
    const int n = PlaylistEntryCount();
    if (showPlayed) return n;
    int played = 0;
    for (int i = 1; i <= n; ++i)
        if (gPLEntries[size_t(i)].Played) ++played;
    return n - played;
}

int PlaylistScrollMaximum(int visible) { return visible - 4 >= 1 ? visible - 4 : 0; }

bool AppendPlaylistTrack(const QString& trackDetail) {
    const QStringList fields = splitRecord(trackDetail);
    if (fields.size() <= FieldTrackID)
        raise(ErrSubscriptOutOfRange, QStringLiteral("The track record has no track id: %1").arg(quotedInput(trackDetail)));
    const QString trackId = fields.at(FieldTrackID);
    if (trackId.trimmed().isEmpty())
        raise(ErrInvalidArgument, QStringLiteral("The track record has an empty track id: %1").arg(quotedInput(trackDetail)));
    const int n = PlaylistEntryCount();
    if (n >= kMaxPlaylistEntries)
        raise(ErrOverflow, QStringLiteral("Overflow: the playlist already holds %1 entries").arg(n));
    for (int i = 1; i <= n; ++i) {
        const PlayListEntry& e = gPLEntries[size_t(i)];
        if (e.TrackID == trackId && !e.Played) return false;
    }
    gPLEntries.push_back(PlayListEntry{trackId, trackDetail, false});
    return true;
}

int MarkTrackPlayed(const QString& trackId) {
    int last = 0;
    const int n = PlaylistEntryCount();
    for (int i = 1; i <= n; ++i) {
        PlayListEntry& e = gPLEntries[size_t(i)];
        if (e.TrackID == trackId) {
            e.Played = true;
            last = i;
        }
    }
    return last;
}

void MarkLoadedOnDeck(int deck, const QString& trackId) {
    if (deck != 0 && deck != 1) raise(ErrSubscriptOutOfRange, QStringLiteral("No deck %1").arg(deck));
    const int last = MarkTrackPlayed(trackId);
    gLoadedEntryIndex[size_t(deck)] = last > 0 ? QString::number(last) : QString();
}

void ClearPlaylistEntries() {
    gPLEntries.assign(1, PlayListEntry{});
    unhookDecks();
}

void ReplacePlaylistEntries(std::vector<PlayListEntry> entries) {
    if (entries.empty()) entries.assign(1, PlayListEntry{});
    gPLEntries = std::move(entries);
    unhookDecks();
}

QString playlistFilePath(const QString& name) { return playlistsFolder() + QLatin1Char('/') + name + kExtension; }

QString playlistNameProblem(const QString& name) {
    if (name.isEmpty()) return QStringLiteral("the name is empty");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("\"%1\" names a folder, not a file").arg(name);
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            return QStringLiteral("the name holds a control character");
        if (forbidden.contains(c)) return QStringLiteral("the name holds the character %1").arg(c);
    }
    return QString();
}

std::vector<PlayListEntry> ReadPlaylistFile(const QString& name, int* missing) {
    // Only a name that would leave the playlist folder is refused here: a file made
    // elsewhere may carry characters that a new name may not.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        raise(ErrFileNotFound, QStringLiteral("No playlist file for the name \"%1\"").arg(name));
    const QString path = playlistFilePath(name);
    const TextReadResult playlist = readTextFile(path);
    if (!playlist.exists) raise(ErrFileNotFound, QStringLiteral("File not found: %1").arg(path));
    if (!playlist.ok) raise(ErrPathFileAccess, QStringLiteral("Cannot read %1: %2").arg(path, playlist.error));
    const TextReadResult catalogue = readTextFile(catalogueFile());
    if (!catalogue.ok)
        raise(catalogue.exists ? ErrPathFileAccess : ErrFileNotFound,
              QStringLiteral("Cannot read the catalogue %1: %2").arg(catalogueFile(), catalogue.error));
    const QHash<QString, QString> lines = catalogueLinesById(catalogue.text);

    std::vector<PlayListEntry> entries(1);
    int notFound = 0;
    for (const QString& raw : splitLines(playlist.text)) {
        // A blank line names no track; ids carry no blanks, so stray ones around an id are dropped.
        const QString id = raw.trimmed();
        if (id.isEmpty()) continue;
        const auto it = lines.constFind(id);
        if (it == lines.constEnd()) {
            ++notFound;
            continue;
        }
        if (int(entries.size()) - 1 >= kMaxPlaylistEntries)
            raise(ErrOverflow, QStringLiteral("Overflow: %1 holds more than %2 entries").arg(path).arg(kMaxPlaylistEntries));
        entries.push_back(PlayListEntry{id, it.value(), false});
    }
    if (missing) *missing = notFound;
    return entries;
}

QStringList SavedPlaylistNames() {
    QStringList names;
    const QDir dir(playlistsFolder());
    if (!dir.exists()) raise(ErrPathNotFound, QStringLiteral("Path not found: %1").arg(dir.path()));
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& file : files) {
        if (!file.endsWith(kExtension, Qt::CaseSensitive)) continue;
        const QString name = file.left(file.size() - kExtension.size());
        if (!name.isEmpty()) names << name;  // a bare ".plt" names no playlist
    }
    return SortedStrings(names);
}

void RenameCurrentPlaylist(const QString& newName) {
    const QString current = gCurrentPLName;
    if (newName == current) return;
    const QString problem = playlistNameProblem(newName);
    if (!problem.isEmpty())
        raise(ErrInvalidArgument, QStringLiteral("The playlist cannot be named \"%1\": %2").arg(newName, problem));
    const QString from = playlistFilePath(current);
    if (!QFileInfo(from).isFile()) raise(ErrFileNotFound, QStringLiteral("File not found: %1").arg(from));

    // Any other file of the new name, whatever its letter case, would be lost or doubled.
    const QString wanted = newName + kExtension;
    const QString currentFile = QFileInfo(from).fileName();
    const QStringList files = QDir(playlistsFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                                QDir::NoDotAndDotDot);
    for (const QString& file : files) {
        if (file == currentFile) continue;
        if (file.compare(wanted, Qt::CaseInsensitive) == 0)
            raise(ErrPathFileAccess, QStringLiteral("File already exists: %1").arg(file));
    }
    const QString to = playlistsFolder() + QLatin1Char('/') + wanted;
    QFile file(from);
    if (!file.rename(to))
        raise(ErrPathFileAccess, QStringLiteral("Cannot rename %1 to %2: %3").arg(from, to, file.errorString()));
    gCurrentPLName = newName;
}

}  // namespace velmora
