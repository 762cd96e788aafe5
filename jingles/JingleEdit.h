#pragma once
#include <QObject>
#include <QTimer>

#include "jingles/JingleEditModel.h"

namespace velmora {

struct JingleContext;

// The jingle editor on the jingle panel: a catalogue track dropped on its strip
// is loaded into the jingle player and shown whole; the mouse marks a selection,
// the buttons zoom, preview and stop it, and apply mode hands the selection to
// the next slot box clicked. One object lives while the jingle panel is shown;
// its connections and its progress timer die with it.
class JingleEdit : public QObject {
    Q_OBJECT
public:
    explicit JingleEdit(JingleContext& ctx);
    ~JingleEdit() override;

    // What the slot assignment reads.
    QString msMP3File() const { return m_model.file(); }
    qint32 mlStart() const { return m_model.start(); }
    qint32 mlEnd() const { return m_model.end(); }
    bool applyMode() const { return m_applyMode; }
    // Leaving apply mode gives the slot boxes their arrow back.
    void setApplyMode(bool on);
    const JingleEditModel& model() const { return m_model; }

    void NewJingleEdit(const QString& tag);
    void StartSelection(qint32 ms);
    void UpdateTimeFrameEnd(qint32 ms);
    void PlayJingle();
    void ZoomIn();
    void ZoomOut();
    void ReStartPlayback();
    void StopPlayback();
    void ReLoadSound();

    // The strip's mouse (x in track milliseconds) and the apply button.
    void mPic_MouseDown(double x);
    void mPic_MouseMove(int buttons, double x);
    void mPic_MouseUp(double x);
    void mJingApp_Click();
    void DJ_SoundDone(int player);

    // One step of the preview's progress band (the timer's tick).
    void ProgTimer_Timer();
    const QTimer& progressTimer() const { return m_progTimer; }

private:
    void DrawJingleTimeFrame(bool showSelection);
    void applyView();
    // Ends the jingle a pad plays, which puts the editor's track back into the player.
    void endPadJingle();

    JingleContext& m_ctx;
    JingleEditModel m_model;
    QTimer m_progTimer;
    qint64 m_lastTick = 0;
    bool m_applyMode = false;
    bool m_previewing = false;  // the editor's own selection plays on the jingle player
};

}  // namespace velmora
