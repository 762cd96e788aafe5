#include "catalogue/CatalogClass.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include "catalogue/CatalogueScan.h"
#include "catalogue/TrackIdMark.h"
#include "core/Clock.h"
#include "core/ModuleState.h"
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

// Track ids that do not read as a 32-bit number, met by one read of the
// catalogue: passed over when the next id is counted (no new id can be one of
// them), and logged once for the read.
class PassedOverIds {
public:
    void add(qint64 lineNumber, const QString& id) {
        if (m_shown.size() < 10) m_shown << QStringLiteral("line %1 %2").arg(lineNumber).arg(quotedInput(id.left(40)));
        ++m_count;
    }
    void log(const QString& path) const {
        if (m_count == 0) return;
        QString text = QStringLiteral("%1: %2 track id(s) are not numbers from %3 to %4 and were passed over when "
                                      "the next track id was counted: %5")
                           .arg(path)
                           .arg(m_count)
                           .arg(std::numeric_limits<qint32>::min())
                           .arg(std::numeric_limits<qint32>::max())
                           .arg(m_shown.join(QStringLiteral(", ")));
        if (m_count > m_shown.size()) text += QStringLiteral(", ...");
        LogError(kCatalogClass, QStringLiteral("AddMP3DoDB"), ErrTypeMismatch, text);
    }

private:
    QStringList m_shown;
    qint64 m_count = 0;
};

// The highest track number in the catalogue's bytes. A line with a separator
// whose id does not read as a 32-bit number is noted in `passedOver` and
// otherwise left out.
qint64 highestTrackNumber(const QByteArray& bytes, PassedOverIds& passedOver) {
    qint64 highest = 0;
    catscan::forEachLine(bytes, [&](qint64 lineNumber, std::string_view line) {
        std::string_view idField;
        if (line.find(catscan::kSeparatorUtf8) == std::string_view::npos) return true;
        catscan::fieldOf(line, FieldTrackID, &idField);
        // The common id, "TRKID" and up to nine digits, is read on its bytes;
        // anything else goes through the general rule below.
        if (idField.size() > 5 && idField.size() <= 14 && idField.substr(0, 5) == "TRKID") {
            qint64 plain = 0;
            bool digits = true;
            for (const char c : idField.substr(5)) {
                if (c < '0' || c > '9') {
                    digits = false;
                    break;
                }
                plain = plain * 10 + (c - '0');
            }
            if (digits) {
                highest = std::max(highest, plain);
                return true;
            }
        }
        qint64 number = 0;
        const QString id = catscan::toQString(idField);
        if (trackNumberInRange(id, &number)) highest = std::max(highest, number);
        else passedOver.add(lineNumber, id);
        return true;
    });
    return highest;
}

}  // namespace

CatalogClass::CatalogClass(QObject* parent) : QObject(parent) {}

CatalogClass::~CatalogClass() { EndAppends(); }

void CatalogClass::SetYieldToEventLoop(bool on) { m_yield = on; }

void CatalogClass::Cancel() { m_cancelRequested = true; }

namespace {
// The program's clock in milliseconds; tests step it by hand.
qint64 clockMs() { return currentDateTime().toMSecsSinceEpoch(); }
// Lines looked at between two readings of the clock: a line costs far less than a reading.
constexpr unsigned kLinesPerClockRead = 64;
}  // namespace

bool CatalogClass::FindTrack(qint32 searchField, const QString& criteria) {
    // A newer FindTrack on this object ends an older one that is yielding.
    const quint64 generation = ++m_searchGeneration;
    m_cancelRequested = false;
    m_searchFailure.clear();
    QPointer<CatalogClass> self(this);
    // The read buffer is borrowed from the object so repeated searches reuse its
    // memory; a search started while this one yields gets a buffer of its own.
    QByteArray buffer = std::move(m_spareBuffer);

    // False when the search must end: cancelled, superseded, the program
    // ending, or this object deleted by a handler.
    auto wanted = [&] { return self && !m_cancelRequested && m_searchGeneration == generation && !ProgramEnding(); };
    bool yieldedOnce = false;
    qint64 sliceStart = clockMs();
    unsigned sinceClockRead = 0;
    auto yieldNow = [&] {
        emit SliceEnded();
        if (!self) return;
        QCoreApplication::processEvents();
        if (self) sliceStart = clockMs();
    };
    // Called for every line looked at, after raising it when it is a hit;
    // yields when the slice is over. False when the search must end.
    auto afterLine = [&](std::string_view line, bool hit) {
        if (hit) {
            emit TrackFound(catscan::toQString(line));
            if (!wanted()) return false;
            if (m_yield && !yieldedOnce) {
                yieldedOnce = true;
                yieldNow();
                return wanted();
            }
        }
        if (!m_yield || ++sinceClockRead < kLinesPerClockRead) return true;
        sinceClockRead = 0;
        const qint64 now = clockMs();
        // A clock set back counts as a slice over, so a search never runs on unyielding.
        if (now >= sliceStart && now - sliceStart < kSearchSliceMs) return true;
        yieldNow();
        return wanted();
    };

    const bool ok = trapped(kMP3s, QStringLiteral("FindTrack"), [&] {
        try {
            const QString path = catalogueFile();
            if (searchField == 0) {
                catscan::loadCatalogue(path, buffer);
                catscan::forEachLine(buffer, [&](qint64, std::string_view line) { return afterLine(line, true); });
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
                        return goOn = afterLine(line, false);
                    }
                    return goOn = afterLine(line, matcher.matches(field));
                });
                if (!self) return;
                skipped.log(kMP3s, QStringLiteral("FindTrack"), searchField);
                if (!goOn) return;
            }
        } catch (const Failure& f) {
            if (self) m_searchFailure = f.description();
            throw;
        } catch (const std::exception& e) {
            // Out of memory on a huge file and the like: the user still hears why.
            if (self) m_searchFailure = QString::fromUtf8(e.what());
            throw;
        }
    });
    if (self) m_spareBuffer = std::move(buffer);
    return ok;
}

QString CatalogClass::CurrentLine(const QString& line) {
    QString current = line;
    const QString proc = QStringLiteral("CurrentLine");
    trapped(kCatalogClass, proc, [&] {
        const QString id = trackIdOfLine(line);
        if (id.isEmpty()) return;
        const QByteArray start = (kFieldSeparator + id + kFieldSeparator).toUtf8();
        const std::string_view prefix(start.constData(), size_t(start.size()));
        const QByteArray bytes = catscan::loadCatalogue(catalogueFile());
        // The line itself when it still stands; else the line of the same id and
        // file (changed since it was read); else the first of the id.
        QStringList lines;
        QList<qint64> lineNumbers;
        catscan::forEachLine(bytes, [&](qint64 lineNumber, std::string_view l) {
            if (l.substr(0, prefix.size()) != prefix) return true;
            lines << catscan::toQString(l);
            lineNumbers << lineNumber;
            return true;
        });
        if (lines.isEmpty()) return;
        if (lines.size() > 1) {
            QStringList numbers;
            for (qint64 n : lineNumbers) numbers << QString::number(n);
            LogError(kCatalogClass, proc, ErrInvalidArgument,
                     QStringLiteral("Track id %1 stands on %2 lines of %3 (lines %4); the line picked is the one used")
                         .arg(quotedInput(id))
                         .arg(lines.size())
                         .arg(catalogueFile(), numbers.join(QStringLiteral(", "))));
        }
        if (lines.contains(line)) return;
        for (const QString& l : lines) {
            if (sameTrackLine(l, line)) {
                current = l;
                return;
            }
        }
        current = lines.first();
    });
    return current;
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
        // A path stored changed would name a file that does not exist.
        const QString pathProblem = pathLineProblem(filePath);
        if (!pathProblem.isEmpty())
            raise(ErrInvalidArgument, QStringLiteral("Not added: the catalogue cannot hold the path %1 as it is (%2)")
                                          .arg(quotedInput(filePath), pathProblem));
        const QString path = catalogueFile();
        std::optional<CatalogueLock> ownLock;
        if (!m_heldLock) {
            ownLock.emplace(path);
            if (!ownLock->isLocked()) raise(ErrPermissionDenied, ownLock->error());
        }
        // The highest number is read from the whole file once; after that only
        // what others appended since this object's last line is read, as long as
        // that line still stands where it was written.
        CatalogueEnd end;
        if (!sinceLastAppend(path, &end)) end = wholeFile(path);
        const qint64 highest = std::max(end.highest, m_highestTrackNumber);
        if (highest >= std::numeric_limits<qint32>::max())
            raise(ErrOverflow, QStringLiteral("Overflow: no track number after %1").arg(highest));
        const qint64 number = highest + 1;

        bool sanitized = false;
        const QString line = makeNewTrackLine(number, songName, artistName, category, year, nowGeneralDateText(),
                                              filePath, &sanitized);
        if (sanitized)
            LogError(kCatalogClass, proc, ErrInvalidArgument,
                     QStringLiteral("CR, LF or \"\u00A6\" in the values of TRKID%1 became a space").arg(number));

        const QByteArray bytes = line.toUtf8() + kCrLf;
        appendLine(path, end.endsInLineFeed ? bytes : kCrLf + bytes);
        m_highestTrackNumber = number;
        m_lastLine = bytes;
        // A run of appends raises the mark once, at its end.
        if (!m_heldLock) raiseMark();
    });
}

void CatalogClass::raiseMark() {
    if (m_highestTrackNumber <= m_markedTrackNumber) return;
    QString error;
    if (raiseTrackIdMark(catalogueFile(), m_highestTrackNumber, &error)) {
        m_markedTrackNumber = m_highestTrackNumber;
        return;
    }
    // The new lines stand in the catalogue, so their ids still count while they do.
    LogError(kCatalogClass, QStringLiteral("AddMP3DoDB"), ErrPathFileAccess, error);
}

void CatalogClass::appendLine(const QString& path, const QByteArray& bytes) {
    // The file stays open while the lock is held for a run of appends; it is the
    // file at the path as long as the stamp after the last append still matches.
    if (!m_appendFile || !m_appendFile->isOpen()) {
        m_appendFile = std::make_unique<QFile>();
        QString error;
        if (!openRegularForAppend(*m_appendFile, path, &error)) {
            m_appendFile.reset();
            raise(ErrPathFileAccess, error);
        }
    }
    const int fd = m_appendFile->handle();
    // The whole line, or none of it: whatever part of it reached the file when a
    // write fails is taken back, so no half line stays. A write cut short is
    // tried on, so the reason told is the system's own (no space, file too large).
    qint64 written = 0;
    const int failure = writeWhole(fd, bytes.constData(), bytes.size(), &written);
    if (failure != 0) {
        QString why = QString::fromLocal8Bit(std::strerror(failure));
        const FileStamp now = fileStampOf(*m_appendFile);
        if (written > 0 && (!now.valid() || ::ftruncate(fd, now.size - written) != 0))
            why += QStringLiteral("; the part of the line written could not be taken back");
        m_appendFile.reset();
        m_afterLastLine = {};
        raise(ErrPathFileAccess, QStringLiteral("Cannot append to %1: %2").arg(path, why));
    }
    m_afterLastLine = fileStampOf(*m_appendFile);
    if (!m_heldLock) m_appendFile.reset();
}

bool CatalogClass::BeginAppends() {
    if (m_heldLock) return true;
    return trapped(kCatalogClass, QStringLiteral("AddMP3DoDB"), [&] {
        auto lock = std::make_unique<CatalogueLock>(catalogueFile());
        if (!lock->isLocked()) raise(ErrPermissionDenied, lock->error());
        m_heldLock = std::move(lock);
    });
}

void CatalogClass::EndAppends() {
    if (m_heldLock) raiseMark();
    m_appendFile.reset();
    m_heldLock.reset();
}

CatalogClass::CatalogueEnd CatalogClass::wholeFile(const QString& path) {
    m_afterLastLine = {};
    m_lastLine.clear();
    m_appendFile.reset();  // the file may have been replaced
    QString error;
    if (!createEmptyFileIfMissing(path, &error)) raise(ErrPathNotFound, error);
    // A catalogue in Windows-1252 becomes UTF-8 before anything is appended: whole,
    // or line by line when it mixes the two, a line that reads in neither
    // encoding kept as it is.
    QByteArray bytes = catscan::readRawFile(path);
    // The bytes already read serve the scan below unless the file had to be converted.
    const bool converted = !catscan::isWellFormedUtf8(bytes.constData(), bytes.size());
    if (converted) {
        if (!ensureUtf8File(path, &error)) raise(ErrPathFileAccess, error);
        bytes = catscan::readRawFile(path);
    }
    if (withoutByteOrderMark(bytes).size() != bytes.size()) bytes.remove(0, 3);
    // A line kept because it reads in neither encoding still holds a track's
    // id, which a new track must not be given: one with UTF-8 separators counts
    // in the bytes as they are, one with Windows-1252 separators once decoded.
    PassedOverIds passedOver;
    qint64 highest = highestTrackNumber(bytes, passedOver);
    if (converted) {
        // Every line once more, decoded: the list of this pass is the whole one.
        PassedOverIds all;
        highest = std::max(highest, highestTrackNumber(decodeMixedLines(bytes), all));
        passedOver = all;
    }
    passedOver.log(path);
    // Ids of tracks deleted since they were given count too. A catalogue that
    // holds ids has had them given, so its mark is missed when it is gone.
    m_markedTrackNumber = readTrackIdMark(path, kCatalogClass, QStringLiteral("AddMP3DoDB"), highest > 0);
    highest = std::max(highest, m_markedTrackNumber);
    return {highest, bytes.isEmpty() || bytes.endsWith('\n')};
}

bool CatalogClass::sinceLastAppend(const QString& path, CatalogueEnd* end) {
    if (!m_afterLastLine.valid() || m_lastLine.isEmpty()) return false;
    const FileStamp now = fileStampOf(path);
    // A rewrite (the save server's, the check's deletion) puts a new file in
    // place; a file that shrank or changed at the same size was not only appended to.
    if (!now.sameFile(m_afterLastLine) || now.size < m_afterLastLine.size) return false;
    if (now == m_afterLastLine) {
        *end = {m_highestTrackNumber, true};
        return true;
    }
    if (now.size == m_afterLastLine.size) return false;
    QFile file;
    const qint64 from = m_afterLastLine.size - m_lastLine.size();
    if (from < 0 || !openRegularForRead(file, path) || !file.seek(from)) return false;
    const QByteArray tail = file.read(now.size - from);
    if (tail.size() != now.size - from || !tail.startsWith(m_lastLine)) return false;
    const QByteArray since = tail.mid(m_lastLine.size());
    // Another writer's Windows-1252 line needs the whole file's conversion first.
    if (!catscan::isWellFormedUtf8(since.constData(), since.size())) return false;
    PassedOverIds passedOver;
    *end = {std::max(m_highestTrackNumber, highestTrackNumber(since, passedOver)), since.endsWith('\n')};
    passedOver.log(path);
    return true;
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
