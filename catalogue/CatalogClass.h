#pragma once
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

#include "core/files/CatalogueLock.h"
#include "core/files/RegularFile.h"

namespace velmora {

// Every operation that reads or writes the catalogue file as a whole, plus the
// removal of empty playlist files. Users create an object per job.
class CatalogClass : public QObject {
    Q_OBJECT
public:
    explicit CatalogClass(QObject* parent = nullptr);
    ~CatalogClass() override;

    // Raises TrackFound for each line whose field `searchField` matches one of the
    // ";"-separated terms of `criteria` (field 4: whole match, any case; other
    // fields: substring, any case); field 0 raises every line. While yielding, it
    // lets the event loop run after its first hit, so that hit shows at once, and
    // then whenever a time slice of kSearchSliceMs has passed on the program's
    // clock; SliceEnded comes right before each such yield. False after a logged
    // failure, whose text SearchFailure then gives.
    bool FindTrack(qint32 searchField, const QString& criteria);
    QString SearchFailure() const { return m_searchFailure; }
    // The catalogue's line now of the track that `line` names: `line` itself
    // while it stands in the catalogue, else the line of the same id and file,
    // else the first line of the id; `line` itself when the catalogue holds no
    // such id, or after a logged failure to read it. An id that stands on
    // several lines is logged.
    QString CurrentLine(const QString& line);
    void BackupCat();
    QStringList GetCategories();
    void DeleteEmptyPlayLists();
    // Appends one new track line under the catalogue lock; false after a logged
    // failure. Its id counts on from the highest ever given (TrackIdMark), which
    // it raises after a lone append, or at EndAppends after a run. The file path
    // is stored exactly as given; a path the line cannot hold (a line break, the
    // field separator) is refused and logged. The whole
    // catalogue is read for the highest track number at the first call only:
    // later calls read just the lines others appended since, and read the whole
    // file again when it was rewritten meanwhile.
    bool AddMP3DoDB(const QString& filePath, const QString& songName, const QString& artistName,
                    const QString& category, const QString& year);

    // Holds the catalogue lock until EndAppends (or this object's end), so a run
    // of AddMP3DoDB calls between two yields to the event loop takes it once:
    // taking it writes and syncs a lock file, which costs far more than an
    // append. Each line still goes in whole, in one write. Never hold it across
    // a yield: the save server waits for it. False after a logged failure; the
    // calls then take the lock each on their own.
    bool BeginAppends();
    void EndAppends();
    bool HoldsLock() const { return m_heldLock != nullptr; }

    static constexpr qint64 kSearchSliceMs = 20;
    void SetYieldToEventLoop(bool on);  // FindTrack yields on its time slices (default on); off for benchmarks
    void Cancel();                      // ends a running FindTrack at its next yield

signals:
    void TrackFound(const QString& detail);
    // A running search is about to yield: the hits raised so far may be shown.
    void SliceEnded();

private:
    // The highest track number in the catalogue and whether it ends in a line feed.
    struct CatalogueEnd {
        qint64 highest = 0;
        bool endsInLineFeed = true;
    };
    CatalogueEnd wholeFile(const QString& path);
    bool sinceLastAppend(const QString& path, CatalogueEnd* end);
    void appendLine(const QString& path, const QByteArray& bytes);
    void raiseMark();  // the highest id given so far into the mark beside the catalogue; logs a failure

    std::unique_ptr<CatalogueLock> m_heldLock;
    std::unique_ptr<QFile> m_appendFile;  // open while the lock is held for a run of appends
    qint64 m_highestTrackNumber = 0;
    qint64 m_markedTrackNumber = 0;  // what the mark beside the catalogue held or was raised to
    QByteArray m_lastLine;      // the last line this object appended, with its CR LF
    FileStamp m_afterLastLine;  // the catalogue's stamp right after that append
    bool m_yield = true;
    bool m_cancelRequested = false;
    quint64 m_searchGeneration = 0;  // bumped by each FindTrack; an older run seeing a newer number stops
    QString m_searchFailure;
    QByteArray m_spareBuffer;  // the catalogue's bytes from the last search, reused by the next
};

// The order of the hidden sorted list: ascending, case-insensitive in the user's locale.
QStringList SortedStrings(QStringList items);

}  // namespace velmora
