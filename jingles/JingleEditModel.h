#pragma once
#include <QString>
#include <QStringList>

namespace velmora {

// The jingle editor's state without widgets or sound: the track in the editor,
// the selection (the stretch a jingle will be cut from), the strip's view and
// the mouse rules on the strip. Positions are track milliseconds. The selection
// always keeps 0 <= start <= end <= the track's length, and its length is end - start.
class JingleEditModel {
public:
    // The strip's view before a track is dropped.
    static constexpr qint32 kInitialViewWidth = 10000;

    // Why a dropped catalogue line cannot be edited ("" when it can): it needs the
    // fields up to the file path (field 8).
    static QString recordProblem(const QString& record);
    // The caption a dropped line gives the track label: song, " ~ ", artist.
    static QString trackCaption(const QString& record);
    // The MP3 file of a dropped line.
    static QString trackFile(const QString& record);

    // A track is in the editor: the whole track is selected and shown. `durationMs`
    // must be above 0 (the caller refuses others).
    void loadTrack(const QString& file, qint32 durationMs);

    const QString& file() const { return m_file; }
    qint32 trackDuration() const { return m_trackDuration; }
    qint32 start() const { return m_start; }
    qint32 end() const { return m_end; }
    qint32 length() const { return m_end - m_start; }
    qint32 viewLeft() const { return m_viewLeft; }
    qint32 viewWidth() const { return m_viewWidth; }
    QString leftCaption() const { return m_leftCaption; }
    QString rightCaption() const { return m_rightCaption; }

    // Mouse rules on the strip; x is in track milliseconds (the strip's scale).
    // Hover: true when the pointer rests on an edge (the sizing pointer shows).
    bool hover(double x);
    // Press: a new selection starts at x unless the pointer rests on an edge.
    void press(double x);
    // Drag with the left button: moves the start edge when it was grabbed, else
    // the end. Returns whether the strip shows the selection afterwards.
    bool drag(double x);
    // Release: the end follows x unless the start edge was grabbed; the edge
    // grabs end. Returns whether the strip shows the selection afterwards.
    bool release(double x);
    bool onStartEdge() const { return m_onStartEdge; }
    bool onEndEdge() const { return m_onEndEdge; }

    // The selection's start moves to ms (the end follows when it lay before it).
    void startSelection(qint32 ms);
    // The end moves to ms when ms is not before the start; returns whether it did.
    bool updateTimeFrameEnd(qint32 ms);

    // The view shows the selection, or the whole track; nothing for an empty selection.
    bool zoomIn();
    bool zoomOut();

    // Playing time of the preview, for its progress band.
    qint32 elapsed() const { return m_elapsed; }
    void addElapsed(qint32 ms) { m_elapsed += ms; }
    void resetElapsed() { m_elapsed = 0; }

private:
    qint32 clampToTrack(double x) const;

    QString m_file;
    qint32 m_trackDuration = 0;
    qint32 m_start = 0;
    qint32 m_end = 0;
    qint32 m_viewLeft = 0;
    qint32 m_viewWidth = kInitialViewWidth;
    qint32 m_elapsed = 0;
    bool m_onStartEdge = false;
    bool m_onEndEdge = false;
    QString m_leftCaption;
    QString m_rightCaption;
};

}  // namespace velmora
