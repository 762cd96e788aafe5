/*
 * Checks which catalogued MP3 files are gone and deletes their lines. CatalogueCheckWalk reads the
 * UTF-8 catalogue text in steps of lines, collecting each line whose field-8 path no longer names
 * a regular file. The window shows checkProgressText between steps and checkSummaryText at the
 * end. deleteListedLines then takes the collected lines under the catalogue lock, converts a
 * non-UTF-8 file first, drops matching lines with removeListedLines, raises the track id mark and
 * writes the file atomically.
 */
#include "catalogue/mp3files/CatalogueCheck.h"

#include <QFileInfo>
#include <QHash>
#include <sys/stat.h>

#include "catalogue/CatalogueScan.h"
#include "core/Trap.h"
#include "catalogue/TrackIdMark.h"
#include "core/files/CatalogueLock.h"
#include "core/files/LineFormat.h"
#include "core/files/TextCodec.h"
#include "core/files/TextFile.h"

namespace velmora {

namespace {
// The UTF-8 byte order mark: the walk skips it, and removal copies it to the output unchanged.
constexpr char kBom[] = "\xEF\xBB\xBF";
}

bool trackFileExists(const char* path) {
    struct stat st {};
    // stat follows links, so a dangling link, a folder or a path that cannot be reached counts as
    // missing.
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

CatalogueCheckWalk::CatalogueCheckWalk(QByteArray catalogueUtf8)
    : m_text(std::move(catalogueUtf8)), m_exists(trackFileExists) {
    if (m_text.startsWith(kBom)) m_pos = 3;
}

bool CatalogueCheckWalk::step(qint64 maxLines) {
    qint64 read = 0;
    const char* const data = m_text.constData();
    std::string_view lastPath;
    // A `maxLines` of 0 or below means no limit; step(100) reads at most 100 lines and leaves
    // m_pos at the next one.
    while (m_pos < m_text.size() && (maxLines <= 0 || read < maxLines)) {
        const char* p = data + m_pos;
        const qsizetype left = m_text.size() - m_pos;
        const void* nl = std::memchr(p, '\n', size_t(left));
        const qsizetype lineLen = nl ? static_cast<const char*>(nl) - p : left;
        qsizetype contentLen = lineLen;
        // A CRLF line end is cut to its content, so the path does not end in '\r'.
        if (contentLen > 0 && p[contentLen - 1] == '\r') --contentLen;
        m_pos += nl ? lineLen + 1 : lineLen;
        ++m_lineNumber;
        ++read;
        const std::string_view line(p, size_t(contentLen));
        std::string_view path;
        if (!catscan::fieldOf(line, FieldFilePath, &path)) {
            ++m_skipped;
            // Every short line is counted, but only the first ten line numbers are kept for the
            // report.
            if (m_firstSkipped.size() < 10) m_firstSkipped << m_lineNumber;
            continue;
        }
        // The path view is not NUL-terminated, so it is copied into a reused buffer before the
        // C-string look-up.
        m_pathBuffer.assign(path.data(), path.size());
        // The whole line is kept, without its line end, because removeListedLines matches lines by
        // their exact text.
        if (!m_exists(m_pathBuffer.c_str())) m_missing << QByteArray(line.data(), qsizetype(line.size()));
        lastPath = path;
    }
    // Only the last path of a step is ever shown.
    if (lastPath.data()) m_currentPath = QByteArray(lastPath.data(), qsizetype(lastPath.size()));
    return atEnd();
}

QString checkProgressText(qint64 lineNumber, const QString& path) {
    return QStringLiteral("Locating Trk %1:  %2").arg(lineNumber).arg(path);
}

QString checkSummaryText(qsizetype missing, qint64 skipped) {
    QString text = missing == 0 ? QStringLiteral(" Done, there are no missing MP3 files.")
                                : QStringLiteral(" Done, there are %1 missing MP3 files.").arg(missing);
    if (skipped == 1) text += QStringLiteral(" 1 unreadable catalogue line was skipped.");
    else if (skipped > 1) text += QStringLiteral(" %1 unreadable catalogue lines were skipped.").arg(skipped);
    return text;
}

QByteArray removeListedLines(QByteArrayView catalogue, const QList<QByteArray>& listed, int* removed) {
    QHash<QByteArray, int> wanted;
    // Listed lines form a multiset: A listed twice against three catalogue lines of A removes two
    // and keeps the third.
    for (const QByteArray& l : listed) ++wanted[l];
    QByteArray out;
    out.reserve(catalogue.size());
    int count = 0;
    qsizetype pos = 0;
    if (catalogue.startsWith(QByteArrayView(kBom))) {
        out += catalogue.first(3);
        pos = 3;
    }
    while (pos < catalogue.size()) {
        qsizetype nl = catalogue.indexOf('\n', pos);
        const qsizetype next = nl < 0 ? catalogue.size() : nl + 1;
        qsizetype contentEnd = nl < 0 ? catalogue.size() : nl;
        // The CR is cut only for the comparison; a kept line is copied with its original line end.
        if (contentEnd > pos && catalogue[contentEnd - 1] == '\r') --contentEnd;
        const QByteArray content = catalogue.sliced(pos, contentEnd - pos).toByteArray();
        auto it = wanted.find(content);
        // A Windows-1252 line kept as it is (a byte of no text in it) was listed
        // as the check read it: decoded.
        if (it == wanted.end() && !isValidUtf8(content)) it = wanted.find(decodeWindows1252(content).toUtf8());
        // A count already used up leaves later identical lines in place.
        if (it != wanted.end() && *it > 0) {
            --*it;
            ++count;
        } else {
            out += catalogue.sliced(pos, next - pos);
        }
        pos = next;
    }
    if (removed) *removed = count;
    return out;
}

bool deleteListedLines(const QString& catalogueFile, const QList<QByteArray>& listed, int* removed,
                       QString* error) {
    // Zeroed first, so every early return reports 0 removed.
    if (removed) *removed = 0;
    CatalogueLock lock(catalogueFile);
    if (!lock.isLocked()) {
        if (error) *error = lock.error();
        return false;
    }
    // A catalogue that no longer exists has no lines to delete, which counts as success.
    if (!QFileInfo(catalogueFile).isFile()) return true;  // nothing left to delete from
    QByteArray bytes;
    try {
        bytes = catscan::readRawFile(catalogueFile);
        if (!catscan::isWellFormedUtf8(bytes.constData(), bytes.size())) {
            QString convertError;
            // A failed conversion is raised as a Failure and caught below, so it returns false
            // with the description.
            if (!ensureUtf8File(catalogueFile, &convertError)) raise(ErrPathFileAccess, convertError);
            bytes = catscan::readRawFile(catalogueFile);
        }
    } catch (const Failure& f) {
        if (error) *error = f.description();
        return false;
    }
    int count = 0;
    const QByteArray kept = removeListedLines(bytes, listed, &count);
    if (removed) *removed = count;
    // When nothing matched, neither the mark nor the file is written.
    if (count == 0) return true;
    // The deleted tracks' ids are kept as given first, so no new track gets one.
    if (!raiseTrackIdMark(catalogueFile, highestNumberAmong(listed), error)) return false;
    return writeFileAtomic(catalogueFile, kept, error);
}

}  // namespace velmora
