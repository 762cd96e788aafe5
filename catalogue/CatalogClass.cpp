#include "catalogue/CatalogClass.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <algorithm>
#include <limits>

#include "catalogue/CatalogueScan.h"
#include "core/Clock.h"
#include "core/Trap.h"
#include "core/files/CatalogueLock.h"
#include "core/files/DataFolder.h"
#include "core/files/LineFormat.h"
#include "core/files/QuotedInput.h"
#include "core/files/RegularFile.h"
#include "core/files/TextCodec.h"
#include "core/files/TextFile.h"

namespace velmora {

namespace {

const QString kMP3s = QStringLiteral("MP3s");
const QString kCatalogClass = QStringLiteral("CatalogClass");

inline char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool asciiContainsNoCase(std::string_view haystack, std::string_view needle) {
    if (needle.size() > haystack.size()) return false;
    const char first = asciiLower(needle.front());
    const size_t last = haystack.size() - needle.size();
    for (size_t i = 0; i <= last; ++i) {
        if (asciiLower(haystack[i]) != first) continue;
        size_t j = 1;
        while (j < needle.size() && asciiLower(haystack[i + j]) == asciiLower(needle[j])) ++j;
        if (j == needle.size()) return true;
    }
    return false;
}

bool asciiEqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

// One search term, prepared once: its text, its upper case, its UTF-8 bytes.
// Plain ASCII on both sides is compared on the bytes; anything else goes through
// Qt's Unicode case handling, so the fast path never changes a result.
class TermMatcher {
public:
    TermMatcher(const QString& term, bool wholeField)
        : m_term(term), m_upper(term.toUpper()), m_utf8(term.toUtf8()), m_wholeField(wholeField) {
        m_ascii = catscan::isAscii(bytes());
    }

    bool matches(std::string_view field) const {
        if (m_wholeField) {
            // The category: equal once both are in upper case.
            if (m_ascii && catscan::isAscii(field)) return asciiEqualNoCase(field, bytes());
            return catscan::toQString(field).toUpper() == m_upper;
        }
        if (m_utf8.isEmpty()) return true;  // an empty term is in every field
        if (m_ascii && catscan::isAscii(field)) return asciiContainsNoCase(field, bytes());
        return catscan::toQString(field).contains(m_term, Qt::CaseInsensitive);
    }

private:
    std::string_view bytes() const { return {m_utf8.constData(), static_cast<size_t>(m_utf8.size())}; }

    QString m_term, m_upper;
    QByteArray m_utf8;
    bool m_wholeField;
    bool m_ascii = true;
};

// Collects the lines a reader had to skip, for one log record per pass.
class SkippedLines {
public:
    void add(qint64 lineNumber) {
        if (m_numbers.size() < 10) m_numbers << QString::number(lineNumber);
        ++m_count;
    }
    void log(const QString& module, const QString& proc, int field) const {
        if (m_count == 0) return;
        QString text = QStringLiteral("%1 catalogue line(s) too short to hold field %2 were skipped: line %3")
                           .arg(m_count)
                           .arg(field)
                           .arg(m_numbers.join(QStringLiteral(", ")));
        if (m_count > m_numbers.size()) text += QStringLiteral(", ...");
        LogError(module, proc, ErrSubscriptOutOfRange, text);
    }

private:
    QStringList m_numbers;
    qint64 m_count = 0;
};

// The highest track number in the catalogue's bytes. A line with a separator
// whose id does not read as a 32-bit number stops the scan with a failure,
// because a number handed out past it could repeat an id.
qint64 highestTrackNumber(const QByteArray& bytes) {
    qint64 highest = 0;
    catscan::forEachLine(bytes, [&](qint64 lineNumber, std::string_view line) {
        std::string_view idField;
        if (line.find(catscan::kSeparatorUtf8) == std::string_view::npos) return true;
        catscan::fieldOf(line, FieldTrackID, &idField);
        qint64 number = 0;
        const QString id = catscan::toQString(idField);
        if (!trackNumberOf(id, &number))
            raise(ErrTypeMismatch,
                  QStringLiteral("Catalogue line %1: track id %2 is not a number").arg(lineNumber).arg(quotedInput(id)));
        if (number > std::numeric_limits<qint32>::max() || number < std::numeric_limits<qint32>::min())
            raise(ErrOverflow,
                  QStringLiteral("Catalogue line %1: track id %2 is outside 32 bits").arg(lineNumber).arg(quotedInput(id)));
        highest = std::max(highest, number);
        return true;
    });
    return highest;
}

}  // namespace

CatalogClass::CatalogClass(QObject* parent) : QObject(parent) {}

CatalogClass::~CatalogClass() = default;

void CatalogClass::SetYieldToEventLoop(bool on) { m_yield = on; }

void CatalogClass::Cancel() { m_cancelRequested = true; }

bool CatalogClass::IsSearching() const { return m_activeSearches > 0; }

void CatalogClass::FindTrack(qint32 searchField, const QString& criteria) {
    // A newer FindTrack on this object ends an older one that is yielding.
    const quint64 generation = ++m_searchGeneration;
    m_cancelRequested = false;
    ++m_activeSearches;
    QPointer<CatalogClass> self(this);
    // The read buffer is borrowed from the object so repeated searches reuse its
    // memory; a search started while this one yields gets a buffer of its own.
    QByteArray buffer = std::move(m_spareBuffer);

    // Raises one hit and yields; false when the search must end (cancelled,
    // superseded, or this object deleted by a handler).
    auto raiseHit = [&](std::string_view line) {
        emit TrackFound(catscan::toQString(line));
        if (self && m_yield) QCoreApplication::processEvents();
        return self && !m_cancelRequested && m_searchGeneration == generation;
    };

    trapped(kMP3s, QStringLiteral("FindTrack"), [&] {
        const QString path = catalogueFile();
        if (searchField == 0) {
            catscan::loadCatalogue(path, buffer);
            catscan::forEachLine(buffer, [&](qint64, std::string_view line) { return raiseHit(line); });
            return;
        }
        if (searchField < 0)
            raise(ErrSubscriptOutOfRange, QStringLiteral("Search field %1 does not exist").arg(searchField));
        if (criteria.isEmpty()) return;
        const QStringList terms = criteria.split(QLatin1Char(';'));  // not trimmed; empty terms stay
        for (const QString& term : terms) {
            const TermMatcher matcher(term, searchField == FieldCategory);
            catscan::loadCatalogue(path, buffer);  // read afresh for every term
            SkippedLines skipped;
            bool goOn = true;
            catscan::forEachLine(buffer, [&](qint64 lineNumber, std::string_view line) {
                std::string_view field;
                if (!catscan::fieldOf(line, searchField, &field)) {
                    skipped.add(lineNumber);
                    return true;
                }
                if (matcher.matches(field)) goOn = raiseHit(line);
                return goOn;
            });
            if (!self) return;
            skipped.log(kMP3s, QStringLiteral("FindTrack"), searchField);
            if (!goOn) return;
        }
    });
    if (self) {
        --m_activeSearches;
        m_spareBuffer = std::move(buffer);
    }
}

void CatalogClass::BackupCat() {
    trapped(kMP3s, QStringLiteral("BackupCat"), [] {
        const QString catalogue = catalogueFile();
        // Only a regular, visible catalogue is backed up; without one the old backup stays.
        const QFileInfo info(catalogue);
        if (!info.isFile() || info.isHidden()) return;
        CatalogueLock lock(catalogue);
        if (!lock.isLocked()) raise(ErrPermissionDenied, lock.error());
        QString error;
        // The new backup replaces the old one only once it is complete.
        if (!copyFileAtomic(catalogue, backupFile(), &error)) raise(ErrPathFileAccess, error);
    });
}

QStringList CatalogClass::GetCategories() {
    QStringList result;
    trapped(kCatalogClass, QStringLiteral("GetCategories"), [&] {
        const QByteArray bytes = catscan::loadCatalogue(catalogueFile());
        QStringList seen;
        QSet<QString> distinct;
        SkippedLines skipped;
        catscan::forEachLine(bytes, [&](qint64 lineNumber, std::string_view line) {
            std::string_view field;
            if (!catscan::fieldOf(line, FieldCategory, &field)) {
                skipped.add(lineNumber);
                return true;
            }
            const QString category = catscan::toQString(field).toUpper();
            if (!distinct.contains(category)) {
                distinct.insert(category);
                seen << category;
            }
            return true;
        });
        skipped.log(kCatalogClass, QStringLiteral("GetCategories"), FieldCategory);
        // An empty list reads back as one empty element.
        result = seen.isEmpty() ? QStringList{QString()} : SortedStrings(seen);
    });
    return result;
}

void CatalogClass::DeleteEmptyPlayLists() {
    const QString proc = QStringLiteral("DeleteEmptyPlayLists");
    trapped(kCatalogClass, proc, [&] {
        const QString folder = playlistsFolder();
        const QDir dir(folder);
        if (!dir.exists()) raise(ErrPathNotFound, QStringLiteral("Path not found: %1").arg(folder));
        // Named pipes, sockets and devices are no playlists: only regular files
        // that open without waiting and read as empty are deleted.
        const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
        for (const QFileInfo& file : files) {
            QFile reader;
            if (!openRegularForRead(reader, file.filePath())) continue;
            char byte = 0;
            if (reader.read(&byte, 1) != 0) continue;
            reader.close();
            // A read-only file is not removed (the deletion is not forced); each
            // failure is logged and the walk goes on.
            if (!(file.permissions() & QFileDevice::WriteOwner)) {
                LogError(kCatalogClass, proc, ErrPermissionDenied,
                         QStringLiteral("Permission denied: %1 is read-only").arg(file.filePath()));
                continue;
            }
            QFile f(file.filePath());
            if (!f.remove())
                LogError(kCatalogClass, proc, ErrPathFileAccess,
                         QStringLiteral("Cannot delete %1: %2").arg(file.filePath(), f.errorString()));
        }
    });
}

bool CatalogClass::AddMP3DoDB(const QString& filePath, const QString& songName, const QString& artistName,
                              const QString& category, const QString& year) {
    const QString proc = QStringLiteral("AddMP3DoDB");
    return trapped(kCatalogClass, proc, [&] {
        const QString path = catalogueFile();
        CatalogueLock lock(path);
        if (!lock.isLocked()) raise(ErrPermissionDenied, lock.error());
        QString error;
        if (!createEmptyFileIfMissing(path, &error)) raise(ErrPathNotFound, error);
        // A catalogue from Windows becomes UTF-8 whole before anything is appended;
        // one that mixes UTF-8 and Windows-1252 lines is left alone, because a
        // whole conversion would break every one of its UTF-8 lines.
        QByteArray bytes = catscan::readRawFile(path);
        if (catscan::isMixedEncoding(bytes))
            raise(ErrPathFileAccess, QStringLiteral("%1 mixes UTF-8 and Windows-1252 lines; nothing is added, so that "
                                                    "no line is changed. Save it as UTF-8 to add tracks again")
                                         .arg(path));
        // The bytes already read serve the scan below unless the file had to be converted.
        if (!catscan::isWellFormedUtf8(bytes.constData(), bytes.size())) {
            if (!ensureUtf8File(path, &error)) raise(ErrPathFileAccess, error);
            bytes = catscan::loadCatalogue(path);
        } else if (withoutByteOrderMark(bytes).size() != bytes.size()) {
            bytes.remove(0, 3);
        }

        // Another writer may have appended since this object last looked, so the
        // highest number is taken from the file, under the lock, every time.
        const qint64 highest = std::max(m_highestTrackNumber, highestTrackNumber(bytes));
        if (highest >= std::numeric_limits<qint32>::max())
            raise(ErrOverflow, QStringLiteral("Overflow: no track number after %1").arg(highest));
        const qint64 number = highest + 1;

        bool sanitized = false;
        const QString line = makeNewTrackLine(number, songName, artistName, category, year, nowGeneralDateText(),
                                              filePath, &sanitized);
        if (sanitized)
            LogError(kCatalogClass, proc, ErrInvalidArgument,
                     QStringLiteral("CR, LF or \"\u00A6\" in the values of TRKID%1 became a space").arg(number));

        const qint64 sizeBefore = QFileInfo(path).size();
        if (!appendText(path, line + QLatin1String(kCrLf), &error)) {
            // Take back whatever part of the line reached the file, so no half line stays.
            QFile::resize(path, sizeBefore);
            raise(ErrPathFileAccess, error);
        }
        m_highestTrackNumber = number;
    });
}

QStringList SortedStrings(QStringList items) {
    QCollator collator(regionalLocale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(items.begin(), items.end(), [&collator](const QString& a, const QString& b) {
        return collator.compare(a, b) < 0;
    });
    return items;
}

}  // namespace velmora
