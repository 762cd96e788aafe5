#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <functional>
#include <string>

namespace velmora {

// True when a regular file stands at the path (a link to one counts).
bool trackFileExists(const char* path);

// The catalogue check's walk: line by line, whether the MP3 file named in
// field 8 still exists. Lines too short to hold field 8 are skipped and
// counted, and the walk goes on. The walk runs in steps, so the window can
// repaint and answer its buttons between them.
class CatalogueCheckWalk {
public:
    explicit CatalogueCheckWalk(QByteArray catalogueUtf8);

    // Checks lines until the end or until `maxLines` lines have been read (0:
    // no limit); true when the walk is at its end.
    bool step(qint64 maxLines = 0);
    bool atEnd() const { return m_pos >= m_text.size(); }

    qint64 lineNumber() const { return m_lineNumber; }  // lines read so far
    QString currentPath() const { return QString::fromUtf8(m_currentPath); }
    // The lines whose file is missing, in file order, without their line ends.
    const QList<QByteArray>& missing() const { return m_missing; }
    qint64 skipped() const { return m_skipped; }
    const QList<qint64>& firstSkippedLines() const { return m_firstSkipped; }  // up to ten

    // Replaces the file look-up (tests).
    void setExists(std::function<bool(const char*)> exists) { m_exists = std::move(exists); }

private:
    QByteArray m_text;
    qsizetype m_pos = 0;
    qint64 m_lineNumber = 0;
    QByteArray m_currentPath;
    QList<QByteArray> m_missing;
    qint64 m_skipped = 0;
    QList<qint64> m_firstSkipped;
    std::string m_pathBuffer;
    std::function<bool(const char*)> m_exists;
};

// "Locating Trk 7:  /music/x.mp3".
QString checkProgressText(qint64 lineNumber, const QString& path);
// What the check appends to "Catalogued tracks not found:" at its end.
QString checkSummaryText(qsizetype missing, qint64 skipped);

// The catalogue's bytes with the listed lines removed: each listed line takes
// away one line of exactly its text (so two identical listed lines remove two),
// whatever its line end. Every other byte stays as it was.
QByteArray removeListedLines(QByteArrayView catalogue, const QList<QByteArray>& listed, int* removed = nullptr);

// Removes the listed lines from the catalogue file under the catalogue lock,
// writing it atomically; a line changed since the walk listed it no longer
// matches and stays. A file in Windows-1252 is made UTF-8 first. The highest
// id among the listed lines is kept as given (TrackIdMark) before the lines go.
// False with `error` set when nothing could be written.
bool deleteListedLines(const QString& catalogueFile, const QList<QByteArray>& listed, int* removed,
                       QString* error);

}  // namespace velmora
