/*
 * Holds the editor's track, selection and view in track milliseconds, with no widgets, and reads
 * dropped catalogue records. loadTrack resets everything; the setters keep 0 <= start <= end <=
 * duration by clamping or refusing. hover sets the edge flags that press, drag and release read,
 * and release clears them. zoomIn and zoomOut move the view and rewrite the captions JingleEdit
 * shows.
 */
#include "jingles/JingleEditModel.h"

#include <algorithm>

#include "core/Units.h"
#include "core/files/LineFormat.h"

namespace velmora {
namespace {
QStringList fieldsOf(const QString& record) { return splitRecord(record); }

// A width as the zoom-out shows it: a single-precision number of up to seven digits.
QString singleText(qint32 v) {
    // Example: 12345678 becomes "1.234568E+07"; 180000 stays "180000".
    QString t = QString::number(double(float(v)), 'g', 7);
    return t.replace(QLatin1Char('e'), QLatin1Char('E'));
}
}  // namespace

QString JingleEditModel::recordProblem(const QString& record) {
    const QStringList f = fieldsOf(record);
    // Too few fields to reach the file path field; the message gives the count found and the count
    // needed.
    if (f.size() <= FieldFilePath)
        return QStringLiteral("The dropped line holds %1 fields; a track needs %2").arg(f.size()).arg(FieldFilePath + 1);
    if (f.at(FieldFilePath).trimmed().isEmpty()) return QStringLiteral("The dropped line names no MP3 file");
    return QString();
}

QString JingleEditModel::trackCaption(const QString& record) {
    const QStringList f = fieldsOf(record);
    // value gives an empty string for a missing field, so a short record still yields a caption.
    return f.value(FieldSongName) + QStringLiteral(" ~ ") + f.value(FieldArtistName);
}

QString JingleEditModel::trackFile(const QString& record) { return fieldsOf(record).value(FieldFilePath); }

void JingleEditModel::loadTrack(const QString& file, qint32 durationMs) {
    m_file = file;
    // A negative duration becomes 0.
    m_trackDuration = std::max<qint32>(durationMs, 0);
    m_viewLeft = 0;
    m_viewWidth = m_trackDuration;
    m_start = 0;
    m_end = m_trackDuration;
    m_elapsed = 0;
    m_leftCaption = QStringLiteral("<0 Ms");
    // Example: a 180000 ms track gives "<0 Ms" and "180000 Ms>".
    m_rightCaption = QStringLiteral("%1 Ms>").arg(m_viewWidth);
}

// Keeps a mouse position on the track: -30 becomes 0, and anything past the duration becomes the
// duration.
qint32 JingleEditModel::clampToTrack(double x) const {
    const double ms = roundHalfEven(x);
    if (ms < 0) return 0;
    if (ms > m_trackDuration) return m_trackDuration;
    return qint32(ms);
}

bool JingleEditModel::hover(double x) {
    const double ms = roundHalfEven(x);
    // 1% of the visible width: 1800 ms either side for a whole 180000 ms track, 30 ms after
    // zooming in on 3000 ms.
    const double tolerance = double(m_viewWidth) * 0.01;
    // The start edge is tested first: where the two zones overlap, it wins.
    if (m_start - tolerance < ms && ms <= m_start + tolerance) {
        m_onStartEdge = true;
        return true;
    }
    if (m_end - tolerance < ms && ms <= m_end + tolerance) {
        m_onEndEdge = true;
        return true;
    }
    m_onStartEdge = m_onEndEdge = false;
    return false;
}

void JingleEditModel::press(double x) {
    if (!m_onStartEdge && !m_onEndEdge) startSelection(clampToTrack(x));
}

bool JingleEditModel::drag(double x) {
    if (m_onStartEdge) {
        // The start may not pass the end.
        m_start = std::min(clampToTrack(x), m_end);
        m_elapsed = 0;
        return true;
    }
    return updateTimeFrameEnd(clampToTrack(x));
}

bool JingleEditModel::release(double x) {
    bool shown = true;
    // A start-edge drag is finished by its moves; release only sets the end.
    if (!m_onStartEdge) shown = updateTimeFrameEnd(clampToTrack(x));
    m_onStartEdge = m_onEndEdge = false;
    return shown;
}

void JingleEditModel::startSelection(qint32 ms) {
    m_start = std::clamp<qint32>(ms, 0, m_trackDuration);
    if (m_end < m_start) m_end = m_start;
    m_elapsed = 0;
}

bool JingleEditModel::updateTimeFrameEnd(qint32 ms) {
    // Returns false and leaves the selection unchanged.
    if (ms < m_start) return false;
    m_end = std::min(ms, m_trackDuration);
    m_elapsed = 0;
    return true;
}

bool JingleEditModel::zoomIn() {
    if (length() <= 0) return false;
    m_viewLeft = m_start;
    m_viewWidth = length();
    m_leftCaption = QStringLiteral("<%1 Ms").arg(m_start);
    m_rightCaption = QStringLiteral("%1 Ms>").arg(m_end);
    return true;
}

bool JingleEditModel::zoomOut() {
    if (length() <= 0) return false;
    m_viewLeft = 0;
    m_viewWidth = m_trackDuration;
    // Unlike loadTrack, the zoom-out captions have no "Ms" and show the width through singleText.
    m_leftCaption = QStringLiteral("<0");
    m_rightCaption = singleText(m_viewWidth) + QStringLiteral(">");
    return true;
}

}  // namespace velmora
