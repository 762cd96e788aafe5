#pragma once
#include <QColor>
#include <QTimer>
#include <QWidget>
#include <array>
#include <optional>

#include "controls/KnobInput.h"

namespace velmora {

// The cross-fader: one track with two knobs. Knob 0 (upper) gives deck 1 the level
// 100 - p, knob 1 (lower) gives deck 2 the level p, where p (0..100) is the knob's
// position. Its own x scale runs from -5 at the left edge over 111 units; y is in
// twips. Each knob has its own scale: x 0..10, y 0..405 twips. Pressing the quarter
// of a knob that faces the other drags both knobs together.
class DualHFader : public QWidget {
    Q_OBJECT
public:
    explicit DualHFader(QWidget* parent = nullptr);

    // The stored level of knob Index (0 or 1); another index is logged and gives 0.
    qint16 CurrVolume(qint16 Index) const;
    // Places knob Index for the level and draws its mark; raises no event.
    void setCurrVolume(qint16 Index, qint16 vNewValue);
    // Draws the mark of knob Index for the position Vol; for knob 0, Vol becomes the
    // level 100 - Vol, written back to the caller's variable.
    void DrawDiode(qint16 Index, qint16& Vol);
    // Starts the refresh timer: the control repaints once, 100 ms later.
    void setEnableRefreshTimer(bool EnableIt);
    // Moves knob Index one unit right or left, raises VolumeChanged, and returns
    // true when the knob had already passed the end it moves toward.
    bool Nudge(qint16 Index, bool FadeRight);
    void RefreshControl();

    // The model, for the owner's checks.
    double knobLeft(int index) const { return m_left[index & 1]; }
    double knobWidthUnits() const;
    int knobPosition(int index) const;
    std::optional<QColor> markColor(int index) const { return m_mark[index & 1]; }
    bool isDragging(int index) const { return m_dragging[index & 1]; }
    QRectF knobRect(int index) const;
    bool refreshTimerActive() const { return m_refreshTimer.isActive(); }

    static constexpr double kScaleLeft = -5.0;
    static constexpr double kScaleWidth = 111.0;

signals:
    // A knob's level changed: CurrVolume(Index) already returns NewVol.
    void VolumeChanged(qint16 Index, qint16 NewVol);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    static void checkIndex(int index);
    int levelOf(int index, int position) const { return index == 0 ? 100 - position : position; }
    bool inLinkZone(int index, double y) const { return index == 0 ? y > 300 : y < 100; }
    int knobAt(const QPointF& px) const;
    QPointF toKnobUnits(int index, const QPointF& px) const;
    void paintMark(int index, int level);
    void MoveKnob(int k, double x);
    // Stores a knob's level, draws its mark and raises VolumeChanged.
    bool raiseLevel(int k, int level);

    std::array<double, 2> m_left;
    std::array<bool, 2> m_dragging{false, false};
    std::array<qint16, 2> m_knobVolume{0, 0};
    // Each knob's last raised level, so a linked drag raises both knobs' levels.
    std::array<qint16, 2> m_lastRaisedVolume{0, 0};
    std::array<std::optional<QColor>, 2> m_mark;
    std::array<Qt::CursorShape, 2> m_pointer{Qt::ArrowCursor, Qt::ArrowCursor};
    qint16 m_grabX = 0;
    double m_lastX = 0.0;
    skin::KnobCapture m_capture;
    QTimer m_refreshTimer;
};

}  // namespace velmora
