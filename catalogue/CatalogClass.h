#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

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
    // fields: substring, any case); field 0 raises every line.
    void FindTrack(qint32 searchField, const QString& criteria);
    void BackupCat();
    QStringList GetCategories();
    void DeleteEmptyPlayLists();
    // Appends one new track line under the catalogue lock; false after a logged failure.
    bool AddMP3DoDB(const QString& filePath, const QString& songName, const QString& artistName,
                    const QString& category, const QString& year);

    void SetYieldToEventLoop(bool on);  // FindTrack yields after each hit (default on); off for benchmarks
    void Cancel();                      // ends a running FindTrack after the current hit
    bool IsSearching() const;

signals:
    void TrackFound(const QString& detail);

private:
    qint64 m_highestTrackNumber = 0;
    bool m_yield = true;
    bool m_cancelRequested = false;
    quint64 m_searchGeneration = 0;  // bumped by each FindTrack; an older run seeing a newer number stops
    int m_activeSearches = 0;
    QByteArray m_spareBuffer;  // the catalogue's bytes from the last search, reused by the next
};

// The order of the hidden sorted list: ascending, case-insensitive in the user's locale.
QStringList SortedStrings(QStringList items);

}  // namespace velmora
