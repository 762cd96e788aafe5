#pragma once
#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>

namespace velmora {

// Which file a reported path names: two paths with the same identity (a bind
// mount shows one folder at two places) are one file.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const FileIdentity& a, const FileIdentity& b) {
        return a.device == b.device && a.inode == b.inode;
    }
};
inline size_t qHash(const FileIdentity& id, size_t seed = 0) {
    return ::qHash(id.device, seed) ^ ::qHash(id.inode, seed * 31 + 7);
}

// A reported file as the finder saw it. `folderFd` (its folder, open), `name`
// and `nativePath` are valid only while the FileFound handlers run: a handler
// reads the file through them without walking its whole path again.
// `nativePath` is the path exactly as the file system names it; the reported
// text stands in for bytes that are not UTF-8 with U+FFFD, so it names the file
// only when the two agree.
struct FoundFile {
    FileIdentity id;
    qint64 size = 0;
    int folderFd = -1;
    const char* name = nullptr;
    QByteArrayView nativePath;
};

// Wildcard match of a file name: "*" any run of characters, "?" one, all else
// literal; letters compared without regard to case (ASCII), so "*.mp3" finds
// "SONG.MP3" too.
bool matchesWildcard(QByteArrayView name, QByteArrayView pattern);

// "mm/dd/yyyy hh:nn:ss" in local time, the finder's date text.
QString finderDateText(qint64 secondsSinceEpoch);

// FindFiles: searches a folder tree for files whose names match a wildcard
// pattern, reporting each folder as it enters it (ChangeFolder) and each
// matching regular file (FileFound) with its size and dates. Depth first: a
// folder's own files come before its subfolders, each in the order the file
// system lists them.
//
// The walk keeps its pending folders on a list of its own, not on the call
// stack, so a deep tree cannot exhaust it. Symbolic links are never followed
// (no loops, no file reported twice through a link), and neither are other mount
// points: the search stays on the file system it started on and skips the
// folders named in `stopFolders` (mount points of the same device, as bind mounts
// are). Only regular files are reported: a pipe named song.mp3 would block the
// tag reader. Counts and sizes are 64-bit.
//
// The search yields to the event loop (`setYield`) at most every
// `yieldIntervalMs` while it works, so the window stays responsive without a
// pass through the event loop for each entry; it reads the caller's cancel flag
// at every folder, before every entry and after every yield, and returns at once
// when this object is deleted during a yield.
class FindFiles : public QObject {
    Q_OBJECT
public:
    explicit FindFiles(QObject* parent = nullptr);

    // Mount points the search must not enter (paths without a trailing "/").
    void setStopFolders(QSet<QByteArray> folders) { m_stopFolders = std::move(folders); }
    // What a yield does (default: let Qt handle pending events) and how often.
    void setYield(std::function<void()> yield) { m_yield = std::move(yield); }
    void setYieldIntervalMs(int ms) { m_yieldIntervalMs = ms; }

    // Searches from `SearchPath` (a missing trailing "/" is supplied for the
    // paths reported) for names matching `FindCriteria`. The counts: files
    // reported, folders found plus one for the start folder, and their total size.
    void Find(const QString& FindCriteria, const QString& SearchPath, qint64& NumOfFiles, qint64& NumOfDirs,
              qint64& TotalSizeInBytes, const bool& CancelSearch);

signals:
    // `FilePathName` is the folder's path with its "/" and the name; the size in
    // decimal digits; the dates as finderDateText. `file.id` tells bind-mounted copies apart.
    void FileFound(const QString& FilePathName, const QString& FileSize, const QString& DateCreated,
                   const QString& DateModified, const FoundFile& file);
    // A folder is entered: the start folder exactly as passed, a subfolder as its
    // parent's path, the name and "/".
    void ChangeFolder(const QString& FolderName);

private:
    QSet<QByteArray> m_stopFolders;
    std::function<void()> m_yield;
    int m_yieldIntervalMs = 15;
};

}  // namespace velmora
