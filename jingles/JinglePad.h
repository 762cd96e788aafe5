#pragma once
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

namespace velmora {

struct JingleContext;
struct JingleSlot;

// The ten pads and the jingle player: a press plays the slot's stretch at the
// slot's volume, a second press stops it, a press on another pad replaces it;
// the end timer ends a jingle after its length. Also the volume wedges' drag,
// the PA / monitor routing of the jingle player, the pads' hover pictures and
// the level strip of the playing pad.
class JinglePad : public QObject {
    Q_OBJECT
public:
    explicit JinglePad(JingleContext& ctx);
    ~JinglePad() override;

    void imgJingle_MouseDown(int index);
    void imgJingle_MouseMove(int index, int buttons);
    void PlayJingle(int index, bool play);
    void StopOtherJingle(int index);
    // Every idle pad other than `index` (-1: none) gets the idle picture.
    void ResetJingleButtons(int index, bool force);
    void tmrStopJingle_Timer();
    const QTimer& stopTimer() const { return m_tmrStopJingle; }

    void picJingleVol_MouseDown(int index, int button, double x);
    void picJingleVol_MouseMove(int index, int buttons, double x);

    void imgJingleOutputMon_MouseDown();
    void imgJingleOutputPA_MouseDown();

    void picJingleLoop_MouseMove();
    void picJingVU_MouseMove();

    // The level strip of the playing pad, from the jingle player's level reports.
    void DJ_VUMeterValueChange(int player, int left, int right);
    void ClearJingleLevels();

    // Whether pad `index` plays.
    bool playing(int index) const;
    // True while the jingle player is routed to the monitor output.
    bool onMonitor() const;

private:
    void setVolumeFromWedge(int index, double x);
    // The jingle player to the monitor or the PA output, with the pictures and volume.
    void routeTo(bool monitor);
    // The slot's stop, or the end of the track the jingle player holds when it ends sooner.
    qint32 playedStop(const JingleSlot& slot) const;
    void reportStretchBeyondEnd(const JingleSlot& slot);

    JingleContext& m_ctx;
    QTimer m_tmrStopJingle;
    qint16 m_loopMoveCount = 0;
    qint32 m_trackEnd = 0;               // length (ms) of the pad's file the player holds; 0 unknown
    QSet<QString> m_reportedBeyondEnd;   // slots (file and stop) already logged as reaching past the end
};

}  // namespace velmora
