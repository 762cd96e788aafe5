#pragma once
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "catalogue/mp3files/FileFinder.h"
#include "catalogue/mp3files/Id3v1.h"
#include "catalogue/mp3files/MountTable.h"

namespace velmora {

// The add-tracks wizard's record of one MP3 file found by the drive scan.
struct FoundTrack {
    QString FolderPath;  // the file's folder, ending with "/"
    QString FileName;    // the name with its extension
    qint64 Size = 0;
    QString Created;
    QString Modified;
    QString OwnArtist;
    QString OwnCategory;
    QString OwnSong;
    bool UseOwn = false;    // the own values go into the catalogue, else the tag's
    bool Excluded = false;  // the user keeps the file out
    bool Added = false;     // appended to the catalogue
    QString TagSong;
    QString TagArtist;
    QString TagCategory;
    QString TagMarker;  // "TAG" for a file with an ID3v1 tag, "" without

    QString fullPath() const { return FolderPath + FileName; }
    bool hasTag() const { return trimBlanks(TagMarker).toUpper() == QLatin1String("TAG"); }
};

inline const QString kNoTag = QStringLiteral("NO TAG");
inline const QString kNotSet = QStringLiteral("NOT SET");

// The record of a found file from its tag. A tagged file takes its genre's name
// (genres 0..79 from the genre table, "NOT SET" for any other number). A file
// without a tag gets "NO TAG" as its category and its own values at once: its
// full path as title and "NO TAG" as artist and category, used in place of the
// (empty) tag values whether or not the user ever scrolls to its row.
FoundTrack makeFoundTrack(const QString& filePathName, const QString& fileSize, const QString& created,
                          const QString& modified, const Id3v1Tag& tag, const std::array<QString, 80>& genres);

// The paths the catalogue already holds: field 8 of every line, compared
// exactly (the file system tells letter cases apart, and /m/a.mp3 must not hide
// /m/a.mp3.bak). `storedCatalogue` is the file's bytes as they stand: a line
// with the UTF-8 separator is read on its bytes, so one kept because it reads
// in neither encoding still names its file; any other line is Windows-1252.
class CataloguedPaths {
public:
    CataloguedPaths() = default;
    explicit CataloguedPaths(const QByteArray& storedCatalogue);
    bool contains(const QString& path) const { return m_paths.contains(path.toUtf8()); }
    qsizetype size() const { return m_paths.size(); }

private:
    QSet<QByteArray> m_paths;
};

// The drive scan's collection: every MP3 file the catalogue lacks, each once,
// with its tag read. A file reached twice in one scan (a bind mount shows a
// folder at two places) is listed at the first path found. A file whose path
// the catalogue line cannot hold as it is (pathLineProblem) is passed over:
// it could be stored only under a path that does not exist.
class FoundTrackList {
public:
    enum class Outcome { Listed, Skipped, PassedOver };
    void start(CataloguedPaths catalogued);
    // Takes a file the finder reported; Listed when it became a new record.
    // `file.nativePath`, when given, is the path as the file system names it.
    Outcome fileFound(const QString& filePathName, const QString& fileSize, const QString& created,
                      const QString& modified, const FoundFile& file, const std::array<QString, 80>& genres);
    std::vector<FoundTrack>& tracks() { return m_tracks; }
    const std::vector<FoundTrack>& tracks() const { return m_tracks; }
    int count() const { return int(m_tracks.size()); }
    int passedOver() const { return m_passedOver; }
    // Why the last file that was passed over was: its path for people to read
    // (bytes that are not UTF-8 as \xHH) and the reason.
    const QString& lastPassedOverText() const { return m_lastPassedOver; }

private:
    CataloguedPaths m_catalogued;
    QSet<FileIdentity> m_seen;
    std::vector<FoundTrack> m_tracks;
    int m_passedOver = 0;
    QString m_lastPassedOver;
};

// A file system path for a message: UTF-8 read as it is, any other byte as
// \xHH, and CR, LF and tab as \r, \n, \t, so the text fits one line of a log.
QString readablePath(QByteArrayView nativePath);

// The found list's status line after a scan: "No files found" or "n MP3 files
// found", then how many files were passed over and where the log names them.
QString scanResultText(int found, int passedOver);

// The drive loop of a scan: for each drive in order that `include` accepts (it
// is asked when the scan reaches the drive, so a box changed during a scan
// counts for the drives after it) and that is ready (its mount point opens), the
// finder searches it for "*.mp3" from its canonical root without entering any
// other mount point. After a drive in which `cancel` was seen, the flag is
// cleared and the loop ends.
void scanDrives(FindFiles& finder, const QList<Drive>& drives, const QList<QString>& mountPoints,
                const std::function<bool(DriveType)>& include, bool& cancel);

// The found list: nine rows; the scroll bar's maximum lets the last row reach
// the last file.
inline constexpr int kFoundRows = 9;
inline int foundScrollMax(int found) { return found < kFoundRows ? 0 : found - kFoundRows; }
QString foundRowCaption(const FoundTrack& t);  // name, "   Path: ", folder

// The selection page: ten rows.
inline constexpr int kSelectionRows = 10;
inline int selectionScrollMax(int found) { return found < kSelectionRows ? 0 : found - kSelectionRows; }

// What one row of the selection page shows.
struct SelectionRowView {
    bool include = true;
    bool useTag = false;
    bool enabled = true;  // the title, artist and category boxes
    QString title, artist, category;
};

// The page fill for one record: what its row shows. A file without a tag is
// switched to its own values; the category the row shows becomes the record's
// own category (as the category box's change does).
SelectionRowView fillSelectionRow(FoundTrack& t);

// Row edits.
void setIncluded(FoundTrack& t, bool selected);
// `selected` is the use-tag box's new state; unticked switches to own values,
// each empty own value taking what the row shows now.
void setUseTag(FoundTrack& t, bool selected, const QString& shownTitle, const QString& shownArtist,
               const QString& shownCategory);
// Typed titles and artists are stored trimmed; the box keeps what was typed.
void setOwnSong(FoundTrack& t, const QString& typed);
void setOwnArtist(FoundTrack& t, const QString& typed);
void setOwnCategory(FoundTrack& t, const QString& text);

// What an added record writes into the catalogue.
struct AddValues {
    QString filePath, song, artist, category;
};
AddValues addValuesOf(const FoundTrack& t);

struct AddRunResult {
    int added = 0;
    int failed = 0;
    int excluded = 0;
    bool finished = false;  // false when the run was stopped before its end
};

// The add run: every record not excluded is handed to `append` in order; only
// a successful append marks it Added, a failed one is counted. After each
// record (added, failed or excluded) `progress(i, n)` runs, 1-based; it returns
// false to stop the run (its window is going).
AddRunResult runAdd(std::vector<FoundTrack>& tracks, const std::function<bool(const AddValues&)>& append,
                    const std::function<bool(int i, int n)>& progress);

// "Processing 3 of 12 MP3s" and the closing line of a run.
QString addProgressText(int i, int n);
QString addSummaryText(const AddRunResult& r);

}  // namespace velmora
