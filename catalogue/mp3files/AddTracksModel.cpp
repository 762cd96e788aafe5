/*
 * Builds and edits the add-tracks wizard's records, from drive scan to catalogue append. A scan
 * calls FoundTrackList::start with the catalogue's paths, then scanDrives runs the finder over
 * each drive, and fileFound is fed every file the finder reports: it removes duplicates by file
 * identity, passes over paths the catalogue line cannot hold, skips catalogued paths and reads the
 * ID3v1 tag into a new FoundTrack. The selection page then reads rows through fillSelectionRow and
 * changes records through the setters. runAdd hands each record's addValuesOf to the caller's
 * append, marking records Added so a stopped run can resume.
 */
#include "catalogue/mp3files/AddTracksModel.h"

#include <QFile>
#include <QFileInfo>
#include <unistd.h>

#include "catalogue/CatalogueScan.h"
#include "core/ModuleState.h"
#include "core/files/LineFormat.h"
#include "core/files/TextCodec.h"

namespace velmora {

FoundTrack makeFoundTrack(const QString& filePathName, const QString& fileSize, const QString& created,
                          const QString& modified, const Id3v1Tag& tag, const std::array<QString, 80>& genres) {
    FoundTrack t;
    t.TagArtist = trimBlanks(tag.Artist);
    t.TagSong = trimBlanks(tag.Title);
    t.TagMarker = trimBlanks(tag.Marker);
    // The genre is tested ahead of the marker, so a genre of 80 or more (for example 255) gives
    // "NOT SET" whether or not the file has a marker, and no own values are set.
    if (tag.Genre >= genres.size()) {
        t.TagCategory = kNotSet;
    } else if (!t.TagMarker.isEmpty()) {
        t.TagCategory = genres[tag.Genre];
    } else {
        t.TagCategory = kNoTag;
        t.OwnSong = filePathName;
        t.OwnArtist = kNoTag;
        t.OwnCategory = kNoTag;
        t.UseOwn = true;
    }
    // With no slash, lastIndexOf gives -1, so the whole string becomes the name and the folder is
    // empty; "/m/a.mp3" gives slash 2, folder "/m/" and name "a.mp3".
    const qsizetype slash = filePathName.lastIndexOf(QLatin1Char('/'));
    t.FileName = filePathName.mid(slash + 1);
    t.FolderPath = filePathName.left(slash + 1);
    // A size text that is not a number gives 0.
    t.Size = fileSize.toLongLong();
    t.Created = created;
    t.Modified = modified;
    return t;
}

CataloguedPaths::CataloguedPaths(const QByteArray& storedCatalogue) {
    const QByteArrayView view = withoutByteOrderMark(storedCatalogue);
    // The bytes are copied only when a byte order mark was cut off; otherwise the stored array
    // itself is used.
    const QByteArray bytes = view.size() == storedCatalogue.size() ? storedCatalogue : view.toByteArray();
    catscan::forEachLine(bytes, [this](qint64, std::string_view line) {
        QByteArray decoded;
        // A line without the UTF-8 separator that holds non-ASCII bytes is Windows-1252. It is
        // re-encoded as UTF-8 so it matches contains(), which compares UTF-8 bytes. `decoded`
        // lives to the end of the lambda, so `line` stays valid while fieldOf reads it.
        if (line.find(catscan::kSeparatorUtf8) == std::string_view::npos && !catscan::isAscii(line)) {
            decoded = decodeWindows1252(QByteArray(line.data(), qsizetype(line.size()))).toUtf8();
            line = std::string_view(decoded.constData(), size_t(decoded.size()));
        }
        std::string_view path;
        if (catscan::fieldOf(line, FieldFilePath, &path) && !path.empty())
            m_paths.insert(QByteArray(path.data(), qsizetype(path.size())));
        return true;
    });
}

// Resets every counter and list, so each scan must call this before its first fileFound.
void FoundTrackList::start(CataloguedPaths catalogued) {
    m_catalogued = std::move(catalogued);
    m_seen.clear();
    m_tracks.clear();
    m_passedOver = 0;
    m_lastPassedOver.clear();
}

FoundTrackList::Outcome FoundTrackList::fileFound(const QString& filePathName, const QString& fileSize,
                                                  const QString& created, const QString& modified,
                                                  const FoundFile& file, const std::array<QString, 80>& genres) {
    // The identity is recorded before any other test, so a second path to a passed-over or already
    // catalogued file is also Skipped and not counted again.
    if (m_seen.contains(file.id)) return Outcome::Skipped;
    m_seen.insert(file.id);
    // The native bytes are preferred because they are the name the file system uses; without them
    // the QString path is tested.
    const QString problem =
        file.nativePath.isNull() ? pathLineProblem(filePathName) : pathLineProblem(file.nativePath);
    if (!problem.isEmpty()) {
        ++m_passedOver;
        // Only the newest reason is kept, while the count keeps growing.
        m_lastPassedOver = QStringLiteral("%1: %2")
                               .arg(file.nativePath.isNull() ? readablePath(filePathName.toUtf8())
                                                             : readablePath(file.nativePath),
                                    problem);
        return Outcome::PassedOver;
    }
    if (m_catalogued.contains(filePathName)) return Outcome::Skipped;
    Id3v1Tag tag;  // blank: a file the reader cannot open counts as untagged
    // With the finder's open folder the tag is read relative to it; otherwise it is read by full
    // path.
    if (file.folderFd >= 0 && file.name) ReadID3TagAt(file.folderFd, file.name, tag);
    else ReadID3Tag(filePathName, tag);
    m_tracks.push_back(makeFoundTrack(filePathName, fileSize, created, modified, tag, genres));
    return Outcome::Listed;
}

QString readablePath(QByteArrayView nativePath) {
    QString out;
    const char* p = nativePath.data();
    const qsizetype n = nativePath.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (c == '\r' || c == '\n' || c == '\t') {
            out += c == '\r' ? QStringLiteral("\\r") : c == '\n' ? QStringLiteral("\\n") : QStringLiteral("\\t");
            ++i;
            continue;
        }
        // The length a sequence starting here would have, and whether it is one.
        const int len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        // A lead byte whose sequence runs past the end or is ill-formed is escaped alone, and the
        // scan goes on at the next byte. For example, C3 A9 gives "é" and a lone E9 gives "\xE9".
        if (len > 0 && i + len <= n && catscan::isWellFormedUtf8(p + i, len)) {
            out += QString::fromUtf8(p + i, len);
            i += len;
        } else {
            out += QStringLiteral("\\x") + QString::number(c, 16).toUpper().rightJustified(2, QLatin1Char('0'));
            ++i;
        }
    }
    return out;
}

QString scanResultText(int found, int passedOver) {
    // The count is not made singular: 1 gives "1 MP3 files found".
    QString text = found == 0 ? QStringLiteral("No files found") : QStringLiteral("%1 MP3 files found").arg(found);
    if (passedOver > 0)
        text += QStringLiteral("; %1 passed over: the catalogue cannot hold their names (see Logs/ErrLog.log)")
                    .arg(passedOver);
    return text;
}

void scanDrives(FindFiles& finder, const QList<Drive>& drives, const QList<QString>& mountPoints,
                const std::function<bool(DriveType)>& include, bool& cancel) {
    for (const Drive& drive : drives) {
        // An empty `include` accepts every drive.
        if (include && !include(drive.type)) continue;
        // Ready: the mount point opens (a drive without a medium, or one the user
        // may not read, is skipped without a message).
        const QString root = QFileInfo(drive.rootPath).canonicalFilePath();
        // An empty canonical path means the root does not resolve. Read and search rights are both
        // needed to list the root and enter it.
        if (root.isEmpty() || ::access(QFile::encodeName(root).constData(), R_OK | X_OK) != 0) continue;
        QSet<QByteArray> stop;
        // Every other mount point is a stop folder. This drive's root is left out both as given
        // and in canonical form, so the search can start there.
        for (const QString& m : mountPoints)
            if (m != drive.rootPath && m != root) stop.insert(QFile::encodeName(m));
        finder.setStopFolders(std::move(stop));
        qint64 files = 0, dirs = 0, size = 0;
        finder.Find(QStringLiteral("*.mp3"), root, files, dirs, size, cancel);
        // The flag is cleared so the next scan starts uncancelled, and the drives after this one
        // are not searched.
        if (cancel) {
            cancel = false;
            break;
        }
        if (ProgramEnding()) break;
    }
}

QString foundRowCaption(const FoundTrack& t) { return t.FileName + QStringLiteral("   Path: ") + t.FolderPath; }

// A row that uses own values shows "NOT SET" for a blank own category. An untagged record is
// switched to its own values, with "NO TAG" for a blank category. A tagged row shows the tag's
// values, and its boxes are disabled.
SelectionRowView fillSelectionRow(FoundTrack& t) {
    SelectionRowView v;
    v.include = !t.Excluded;
    const QString ownCategory = trimBlanks(t.OwnCategory);
    if (t.UseOwn) {
        v.category = ownCategory.isEmpty() ? kNotSet : t.OwnCategory;
    } else if (!t.hasTag()) {
        t.UseOwn = true;  // a file without a tag has only its own values
        v.category = ownCategory.isEmpty() ? kNoTag : ownCategory;
    }
    v.useTag = !t.UseOwn;
    if (t.UseOwn) {
        v.title = t.OwnSong;
        v.artist = t.OwnArtist;
        v.enabled = true;
    } else {
        v.title = t.TagSong;
        v.artist = t.TagArtist;
        v.category = t.TagCategory;
        v.enabled = false;
    }
    // This write-back means a tagged row's tag category becomes its own category, so a later
    // setUseTag(false) keeps it rather than taking the shown text.
    t.OwnCategory = v.category;
    return v;
}

void setIncluded(FoundTrack& t, bool selected) { t.Excluded = !selected; }

void setUseTag(FoundTrack& t, bool selected, const QString& shownTitle, const QString& shownArtist,
               const QString& shownCategory) {
    // Ticking the box only changes the flag; the own values stay stored for a later switch back.
    t.UseOwn = !selected;
    if (selected) return;
    // Only empty own values are filled: an own song of "" with "Song" shown becomes "Song", while
    // a typed title already stored stays as it is.
    if (t.OwnSong.isEmpty()) t.OwnSong = trimBlanks(shownTitle);
    if (t.OwnArtist.isEmpty()) t.OwnArtist = trimBlanks(shownArtist);
    if (t.OwnCategory.isEmpty()) t.OwnCategory = shownCategory;
}

void setOwnSong(FoundTrack& t, const QString& typed) { t.OwnSong = trimBlanks(typed); }
void setOwnArtist(FoundTrack& t, const QString& typed) { t.OwnArtist = trimBlanks(typed); }
void setOwnCategory(FoundTrack& t, const QString& text) { t.OwnCategory = text; }

AddValues addValuesOf(const FoundTrack& t) {
    if (t.UseOwn) return {t.fullPath(), t.OwnSong, t.OwnArtist, t.OwnCategory};
    return {t.fullPath(), t.TagSong, t.TagArtist, t.TagCategory};
}

AddRunResult runAdd(std::vector<FoundTrack>& tracks, const std::function<bool(const AddValues&)>& append,
                    const std::function<bool(int i, int n)>& progress) {
    AddRunResult r;
    const int n = int(tracks.size());
    // `i` is 1-based, so progress receives 1..n.
    for (int i = 1; i <= n; ++i) {
        // Read afresh: the user may still change later records while the run yields.
        FoundTrack& t = tracks[size_t(i - 1)];
        if (t.Excluded) {
            ++r.excluded;
        } else if (!t.Added) {
            if (append(addValuesOf(t))) {
                t.Added = true;
                ++r.added;
            } else {
                ++r.failed;
            }
        }
        // A stop returns the partial counts with finished still false.
        if (progress && !progress(i, n)) return r;
    }
    r.finished = true;
    return r;
}

QString addProgressText(int i, int n) { return QStringLiteral("Processing %1 of %2 MP3s").arg(i).arg(n); }

QString addSummaryText(const AddRunResult& r) {
    QString text = QStringLiteral("Added %1 MP3s").arg(r.added);
    if (r.failed > 0) text += QStringLiteral(", %1 failed (see the error log)").arg(r.failed);
    return text;
}

}  // namespace velmora
