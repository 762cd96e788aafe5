#include "catalogue/mp3files/FileFinder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <vector>

#include "core/ModuleState.h"
#include "core/Trap.h"

namespace velmora {

namespace {

const QString kModule = QStringLiteral("FindFiles");

inline char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Closes a directory stream when the step that opened it ends, however it ends.
struct DirCloser {
    DIR* dir = nullptr;
    ~DirCloser() {
        if (dir) closedir(dir);
    }
};

struct Dates {
    qint64 created = 0;
    qint64 modified = 0;
};

// Size, dates and identity of a directory entry, without following a link.
// False when the entry is gone or is not a regular file.
bool regularFileFacts(int dirFd, const char* name, qint64* size, Dates* dates, FileIdentity* id) {
    struct statx sx {};
    if (statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME | STATX_INO,
              &sx) != 0)
        return false;
    if (!S_ISREG(sx.stx_mode)) return false;
    *size = static_cast<qint64>(sx.stx_size);
    dates->modified = sx.stx_mtime.tv_sec;
    // File systems without a birth time give the last write as the creation.
    dates->created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec;
    id->device = (quint64(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    id->inode = sx.stx_ino;
    return true;
}

}  // namespace

bool matchesWildcard(QByteArrayView name, QByteArrayView pattern) {
    // Greedy match with one backtrack point for the last "*": linear for the
    // patterns the wizard uses, correct for any.
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || asciiLower(pattern[p]) == asciiLower(name[n]))) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

QString finderDateText(qint64 secondsSinceEpoch) {
    const time_t t = static_cast<time_t>(secondsSinceEpoch);
    struct tm local {};
    if (!localtime_r(&t, &local)) return QString();
    char text[80];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", local.tm_mon + 1, local.tm_mday,
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    return QString::fromLatin1(text);
}

FindFiles::FindFiles(QObject* parent) : QObject(parent), m_yield([] { QCoreApplication::processEvents(); }) {}

void FindFiles::Find(const QString& FindCriteria, const QString& SearchPath, qint64& NumOfFiles, qint64& NumOfDirs,
                     qint64& TotalSizeInBytes, const bool& CancelSearch) {
    qint64 files = 0, dirs = 0, total = 0;
    QPointer<FindFiles> self(this);
    // Work on copies: a handler may change the caller's strings.
    const QByteArray pattern = QFile::encodeName(FindCriteria);
    const QString startName = SearchPath;
    const std::function<void()> yield = m_yield;
    QElapsedTimer sinceYield;
    sinceYield.start();

    // Yields when the interval has passed; false when the search must end.
    // The clock is read every few entries only: an entry costs far less than a read of it.
    unsigned entries = 0;
    auto yieldAndGoOn = [&]() -> bool {
        if ((m_yieldIntervalMs <= 0 || (++entries & 15u) == 1u) && sinceYield.elapsed() >= m_yieldIntervalMs) {
            if (yield) yield();
            sinceYield.restart();
            if (!self) return false;
        }
        return !CancelSearch && !ProgramEnding();
    };

    struct Pending {
        QByteArray path;     // with its trailing "/"
        QString reportName;  // what ChangeFolder carries
    };
    std::vector<Pending> pending;
    {
        QByteArray root = QFile::encodeName(startName);
        if (!root.endsWith('/')) root += '/';
        pending.push_back({root, startName});
    }
    dev_t rootDevice = 0;
    bool first = true;

    while (!pending.empty()) {
        Pending folder = std::move(pending.back());
        pending.pop_back();
        if (!yieldAndGoOn()) break;

        // Opened before it is announced, so that a folder on another file
        // system is skipped without a trace; never through a link.
        const int fd = ::open(folder.path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            struct stat st {};
            if (fstat(fd, &st) == 0) {
                if (first) rootDevice = st.st_dev;
                else if (st.st_dev != rootDevice) {
                    ::close(fd);
                    --dirs;  // counted when found; it belongs to another drive
                    continue;
                }
            }
        }
        first = false;

        const bool folderOk = trapped(kModule, QStringLiteral("FindFilesAPI"), [&] {
            emit ChangeFolder(folder.reportName);
            if (!self) return;
            if (fd < 0) return;  // a folder that cannot be listed yields nothing
            DirCloser closer{fdopendir(fd)};
            if (!closer.dir) {
                ::close(fd);
                return;
            }
            std::vector<Pending> subfolders;
            while (true) {
                if (!yieldAndGoOn()) return;
                errno = 0;
                const dirent* entry = readdir(closer.dir);
                if (!entry) break;
                const char* name = entry->d_name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
                unsigned char type = entry->d_type;
                if (type == DT_UNKNOWN) {
                    struct stat st {};
                    if (fstatat(dirfd(closer.dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                    type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
                }
                const QByteArrayView nameView(name, qsizetype(std::strlen(name)));
                if (type == DT_DIR) {
                    QByteArray sub = folder.path + nameView.toByteArray();
                    if (m_stopFolders.contains(sub)) continue;
                    ++dirs;
                    QString report = QFile::decodeName(folder.path) + QFile::decodeName(nameView.toByteArray()) +
                                     QLatin1Char('/');
                    sub += '/';
                    subfolders.push_back({std::move(sub), std::move(report)});
                    continue;
                }
                if (type != DT_REG || !matchesWildcard(nameView, pattern)) continue;
                FoundFile found;
                found.folderFd = dirfd(closer.dir);
                found.name = name;
                Dates dates;
                if (!regularFileFacts(found.folderFd, name, &found.size, &dates, &found.id)) continue;
                ++files;
                total += found.size;
                // The start folder's files carry the path as passed, with its "/".
                QString reportFolder = folder.reportName;
                if (!reportFolder.endsWith(QLatin1Char('/'))) reportFolder += QLatin1Char('/');
                const QByteArray nativePath = folder.path + nameView.toByteArray();
                found.nativePath = nativePath;
                emit FileFound(reportFolder + QFile::decodeName(nameView.toByteArray()), QString::number(found.size),
                               finderDateText(dates.created), finderDateText(dates.modified), found);
                if (!self) return;
            }
            // Depth first in the order found: the first subfolder is taken next.
            for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) pending.push_back(std::move(*it));
        });
        if (!self) break;
        if (!folderOk) continue;  // logged; the search goes on with the next folder
    }

    NumOfFiles = files;
    NumOfDirs = dirs + 1;
    TotalSizeInBytes = total;
}

}  // namespace velmora
