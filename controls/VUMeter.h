#pragma once
#include <QColor>
#include <QImage>
#include <QTimer>
#include <QVector>
#include <QWidget>

namespace velmora {

// A vertical LED level meter: a bar on a 127-step scale in three colour zones
// (low up to 72, mid up to 99, high from 100), cut into LED segments by separator
// lines, with a blind that can fall from the top to wipe the bar once updates stop.
// Its own coordinates are twips, origin at the top left.
class VUMeter : public QWidget {
    Q_OBJECT
public:
    explicit VUMeter(QWidget* parent = nullptr);

    // Draws the bar for VULevel. A positive level gets the gain added, written back
    // to the caller's variable; AllowAutoFade arms the blind. Colours are 0xBBGGRR,
    // 0 meaning the zone's default (green, yellow, red).
    void VU(qint16& VULevel, bool AllowAutoFade, qint32 LowCol, qint32 MidCol, qint32 HiCol);
    // Line width, in pixels, of every separator line; widths below 1 leave a line as it is.
    void SetLEDPitch(qint16 Pitch);
    // Lays out LEDSize separator lines below the top one; sizes outside 0..150 are ignored.
    void SetLEDSize(qint16 LEDSize);
    void SetMeterBackgroundColor(qint32 BackColor);
    // Stored for later VU calls; does not redraw.
    void SetVUMeterGain(qint16 Gain);
    // Clears the meter at once and stops the blind.
    void CloseBlind();

    // The blind timer's step: lowers the blind by 100 twips, or winds it up once it
    // has passed the bottom. The timer calls it; public so it can be stepped directly.
    void blindTick();

    // What the meter shows, for its owner's checks.
    bool blindTimerActive() const { return m_blindTimer.isActive(); }
    int blindTimerInterval() const { return m_blindTimer.interval(); }
    qint16 blindDepth() const { return m_blindDepth; }
    double blindLabelHeightTwips() const { return m_blindHeight; }
    QVector<int> separatorLinesTwips() const { return m_lineY; }
    QVector<int> separatorWidths() const { return m_lineWidth; }
    qint16 stepHeight() const { return m_step; }
    // The level of the bar last drawn, gain included (0 before the first).
    qint16 drawnLevel() const { return m_drawnLevel; }
    qint16 gain() const { return m_gain; }
    double scaleHeight() const;
    double scaleWidth() const;

signals:
    // Every mouse move over the meter: button and shift masks, position in twips.
    void MouseMove(qint16 Button, qint16 Shift, float X, float Y);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;

private:
    // Applies a change of size: Qt delivers resize events to a hidden widget only
    // when it is shown, so every routine checks the size itself.
    void followSize();
    void clearBar();
    void fillBox(double yA, double yB, const QColor& c);

    QImage m_bar;  // the persistent drawing: survives repaints until cleared
    QTimer m_blindTimer;
    QColor m_back{Qt::black};
    QColor m_blindColor{Qt::black};
    QColor m_lineColor{Qt::black};
    QVector<int> m_lineY{0};      // separator lines, y in twips; element 0 is the top line
    QVector<int> m_lineWidth{1};  // their widths in pixels
    double m_blindHeight = 0;     // the blind's shown height in twips
    qint16 m_step = 0;
    qint16 m_blindDepth = 0;
    qint16 m_gain = 0;
    qint16 m_drawnLevel = 0;
};

}  // namespace velmora
