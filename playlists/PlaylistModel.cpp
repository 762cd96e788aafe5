#include "playlists/PlaylistModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include "catalogue/CatalogClass.h"
#include "core/Trap.h"
#include "core/files/DataFolder.h"
#include "core/files/LineFormat.h"
#include "core/files/QuotedInput.h"
#include "core/files/TextFile.h"

namespace velmora {
namespace {

const QString kExtension = QStringLiteral(".plt");

// The first line of each track id in the catalogue text, keyed by the id
// field; ids that stand on more than one line go into `doubled`.
QHash<QString, QString> catalogueLinesById(const QString& catalogueText, QSet<QString>* doubled) {
    QHash<QString, QString> lines;
    for (const QString& line : splitLines(catalogueText)) {
        const QString id = trackIdOfLine(line);
        if (id.isEmpty()) continue;
        if (!lines.contains(id)) lines.insert(id, line);
        else doubled->insert(id);
    }
    return lines;
}

}  // namespace

PlayListEntry& PlaylistModel::entryAt(int index) {
    const int n = PlaylistEntryCount();
    if (index < 1 || index > n)
        raise(ErrSubscriptOutOfRange,
              QStringLiteral("Subscript out of range: playlist entry %1 (entries 1 to %2)").arg(index).arg(n));
    return m_entries[size_t(index) - 1];
}

int PlaylistModel::PlaylistEntryCount() const { return int(m_entries.size()); }

const PlayListEntry& PlaylistModel::PlaylistEntryAt(int index) const {
    return const_cast<PlaylistModel*>(this)->entryAt(index);
}

QStringList PlaylistModel::PlaylistTrackIds() const {
    QStringList ids;
    ids.reserve(qsizetype(m_entries.size()));
    for (const PlayListEntry& e : m_entries) ids << e.TrackID;
    return ids;
}

int PlaylistModel::VisiblePlaylistCount(bool showPlayed) const {
    int visible = 0;
    for (const PlayListEntry& e : m_entries)
        if (HasCatalogueLine(e) && (showPlayed || !e.Played)) ++visible;
    return visible;
}

int PlaylistScrollMaximum(int visible) { return visible - 4 >= 1 ? visible - 4 : 0; }

bool PlaylistModel::AppendPlaylistTrack(const QString& trackDetail) {
    const QStringList fields = splitRecord(trackDetail);
    if (fields.size() <= FieldTrackID)
        raise(ErrSubscriptOutOfRange, QStringLiteral("The track record has no track id: %1").arg(quotedInput(trackDetail)));
    const QString trackId = fields.at(FieldTrackID);
    if (trackId.trimmed().isEmpty())
        raise(ErrInvalidArgument, QStringLiteral("The track record has an empty track id: %1").arg(quotedInput(trackDetail)));
    const int n = PlaylistEntryCount();
    if (n >= kMaxPlaylistEntries)
        raise(ErrOverflow, QStringLiteral("Overflow: the playlist already holds %1 entries").arg(n));
    for (const PlayListEntry& e : m_entries)
        if (e.TrackID == trackId && !e.Played && HasCatalogueLine(e) && sameTrackLine(e.Detail, trackDetail))
            return false;
    AppendPlaylistEntry(PlayListEntry{trackId, trackDetail, false});
    return true;
}

void PlaylistModel::AppendPlaylistEntry(PlayListEntry entry) { m_entries.push_back(std::move(entry)); }

void PlaylistModel::SetPlaylistEntry(int index, PlayListEntry entry) { entryAt(index) = std::move(entry); }

int PlaylistModel::MarkTrackPlayed(const QString& trackId, const QString& line) {
    // The entries of the loaded line's track; when none holds it (the line
    // came from elsewhere), every entry of the id, as a playlist file names it.
    const int n = PlaylistEntryCount();
    auto holds = [&](const PlayListEntry& e, bool sameFile) {
        return e.TrackID == trackId && HasCatalogueLine(e) && (!sameFile || sameTrackLine(e.Detail, line));
    };
    bool sameFile = false;
    if (!line.isEmpty())
        for (const PlayListEntry& e : m_entries)
            if (holds(e, true)) sameFile = true;
    int last = 0;
    int lastExact = 0;
    for (int i = 1; i <= n; ++i) {
        PlayListEntry& e = m_entries[size_t(i) - 1];
        if (!holds(e, sameFile)) continue;
        e.Played = true;
        last = i;
        if (e.Detail == line) lastExact = i;
    }
    // The entry that holds the very line loaded is the deck's own.
    return lastExact > 0 ? lastExact : last;
}

void PlaylistModel::ClearPlaylistEntries() {
    m_entries.clear();
    ++m_generation;
}

void PlaylistModel::ReplacePlaylistEntries(std::vector<PlayListEntry> list) {
    m_entries = std::move(list);
    ++m_generation;
}

// ---- one field of a track line ------------------------------------------------

namespace {

// An empty line has no parts at all, so every field of it is out of range.
QStringList partsOf(const QString& detail) { return detail.isEmpty() ? QStringList() : splitRecord(detail); }

// Numbers enter a line in the C locale, as every number in the project's files.
QString valueText(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double: return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::Float: return QString::number(value.toFloat(), 'g', 7);
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return value.toString();
    }
}

}  // namespace

QString SetRecordField(const QString& record, TrackField field, const QVariant& value, bool* sanitized) {
    QStringList parts = partsOf(record);
    if (field < 0 || field >= parts.size())
        raise(ErrSubscriptOutOfRange,
              QStringLiteral("Subscript out of range: field %1 of a track line with %2 fields").arg(field).arg(parts.size()));
    bool changed = false;
    parts[field] = sanitizeFieldValue(valueText(value), &changed);
    if (sanitized) *sanitized = changed;
    return joinRecord(parts);
}

void PlaylistModel::StoreConfirmedEntryDetail(qint32 playListIndex, const QString& newDetail) {
    if (playListIndex < 1 || playListIndex > PlaylistEntryCount()) return;
    PlayListEntry& entry = entryAt(playListIndex);
    const QString trackId = trackIdOfLine(newDetail).trimmed();
    if (trackId.isEmpty() || entry.TrackID.trimmed() != trackId) return;
    entry.Detail = newDetail;
}

QString playlistFilePath(const QString& name) { return resolveUnder(playlistsFolder(), name + kExtension); }

QString SavePL(const QString& playlistName, const QStringList& trackIds, const QString& loggedBefore) {
    const QString proc = QStringLiteral("SavePL");
    QString failure;
    const bool ended = trapped(QStringLiteral("modGeneral"), proc, [&] {
        try {
            // The name comes from the user; it must stay a plain file in the playlist folder.
            if (playlistName.contains(QLatin1Char('/')) || playlistName.contains(QChar(0)))
                raise(ErrInvalidArgument,
                      QStringLiteral("Playlist name \"%1\" is not a plain file name; not saved").arg(playlistName));
            QStringList ids;
            bool anyChanged = false;
            for (const QString& id : trackIds) {
                bool changed = false;
                ids << sanitizeFieldValue(id, &changed);
                anyChanged = anyChanged || changed;
            }
            if (anyChanged)
                LogError(QStringLiteral("modGeneral"), proc, ErrInvalidArgument,
                         QStringLiteral("A track id held CR, LF or \"\u00A6\"; those characters became a space"));
            const QString folder = playlistsFolder();
            if (!QFileInfo(folder).isDir()) raise(ErrPathNotFound, QStringLiteral("Path not found: %1").arg(folder));
            QString error;
            if (!writeTextFileAtomic(playlistFilePath(playlistName), joinLinesCrLf(ids), &error))
                raise(ErrPathFileAccess, error);
        } catch (const Failure& f) {
            failure = f.description();
            if (failure.isEmpty() || failure != loggedBefore) throw;
        }
    });
    if (!ended && failure.isEmpty()) failure = QStringLiteral("the file could not be written");
    return failure;
}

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

namespace {

// Blanks around an id are dropped, and so is a byte-order mark left inside the file
// where two files were joined: it is not part of the id, and a write that put such an
// id on the first line would have it read back as the file's own mark.
QString idOfPlaylistLine(const QString& line) {
    qsizetype from = 0;
    qsizetype to = line.size();
    const auto stray = [](QChar c) { return c.isSpace() || c.unicode() == 0xFEFF; };
    while (from < to && stray(line.at(from))) ++from;
    while (to > from && stray(line.at(to - 1))) --to;
    return line.mid(from, to - from);
}

}  // namespace

std::vector<PlayListEntry> ReadPlaylistFile(const QString& name, int* missing, QStringList* doubledIds) {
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
    QSet<QString> doubled;
    const QHash<QString, QString> lines = catalogueLinesById(catalogue.text, &doubled);

    std::vector<PlayListEntry> read;
    int notFound = 0;
    for (const QString& raw : splitLines(playlist.text)) {
        // A blank line names no track; ids carry no blanks, so stray ones around an id are dropped.
        const QString id = idOfPlaylistLine(raw);
        if (id.isEmpty()) continue;
        if (int(read.size()) >= kMaxPlaylistEntries)
            raise(ErrOverflow, QStringLiteral("Overflow: %1 holds more than %2 entries").arg(path).arg(kMaxPlaylistEntries));
        // An id the catalogue does not hold keeps its place, so the next write of the file keeps it.
        const auto it = lines.constFind(id);
        if (it == lines.constEnd()) ++notFound;
        // The file names the track by its id alone: an id on several catalogue
        // lines can only be given the first of them.
        if (doubledIds && doubled.contains(id) && !doubledIds->contains(id)) *doubledIds << id;
        read.push_back(PlayListEntry{id, it == lines.constEnd() ? QString() : it.value(), false});
    }
    if (missing) *missing = notFound;
    return read;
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

void PlaylistModel::RenameCurrentPlaylist(const QString& newName) {
    const QString current = m_currentName;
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
    // The new name exactly as given: a change of letter case alone renames the file too.
    const QString to = playlistsFolder() + QLatin1Char('/') + wanted;
    QFile file(from);
    if (!file.rename(to))
        raise(ErrPathFileAccess, QStringLiteral("Cannot rename %1 to %2: %3").arg(from, to, file.errorString()));
    m_currentName = newName;
}

}  // namespace velmora
