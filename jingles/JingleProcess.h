#pragma once
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "jingles/ScaledPicture.h"

namespace velmora {

struct JingleContext;

// The two displays above a pad: the progress bar of the jingle that plays (in
// the pad's progress box) and the volume wedge of a slot. Creating one gives
// every idle pad its idle picture. The pad press keeps one object per started
// jingle; short-lived objects only draw wedges.
//
// Each object times its own bar: a jingle's bar is never stopped by another
// object, and an object without a jingle runs no timer.
class JingleProcess : public QObject {
    Q_OBJECT
public:
    explicit JingleProcess(JingleContext& ctx);
    // Clears the progress box of a started jingle.
    ~JingleProcess() override;

    int Index = 0;  // the pad this object serves

    // Starts the bar of a jingle of durMs ms in `box`. A length of 0 or less shows no bar.
    void BeginJingle(ScaledPicture* box, qint32 durMs);
    // Draws slot `index`'s wedge for `volume` (0..100) and, while that pad plays,
    // sets the jingle player's volume.
    void SetJingleVol(int index, int volume);

    // One progress step (the timer's tick; tests call it after moving the clock).
    void JingleProgress_Timer();
    const QTimer& progressTimer() const { return m_timer; }

private:
    void SetJingleButtonPics();

    JingleContext& m_ctx;
    QTimer m_timer;
    QPointer<ScaledPicture> m_box;
    qint32 m_length = 0;
    qint32 m_barScale = 0;
    qint64 m_lastTick = 0;
    qint64 m_elapsed = 0;
    qint64 m_lastX = 0;
};

// The wedge's colour of volume step i (1..100).
QColor jingleWedgeColour(int i);
// The bar's colour after `elapsed` of `length` ms.
QColor jingleBarColour(qint64 elapsed, qint32 length);

}  // namespace velmora
