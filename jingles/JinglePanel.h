#pragma once
#include <QLabel>
#include <QLineEdit>
#include <array>

#include "jingles/JingleSetFile.h"

namespace velmora {

class ImageButton;
class ScaledPicture;

// A slot's text box above its pad: shows the slot's path, never keeps a caret.
class JingleDetailBox : public QLineEdit {
    Q_OBJECT
public:
    JingleDetailBox(int index, QWidget* parent);
    int index() const { return m_index; }

signals:
    void released();
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    int m_index;
    bool m_pressed = false;
};

// A label of the editor's strip. The mouse and a dropped track go through it to
// the strip, which handles both the same way for the whole of its area.
class JingleStripLabel : public QLabel {
    Q_OBJECT
public:
    JingleStripLabel(const QString& name, QWidget* parent);
};

// The jingle panel's widgets (picJingleLoop), placed as designed: per slot the
// text box, the progress box with the volume wedge inside, the pad and the level
// strip; the routing buttons, the set-menu button, and the editor's strip,
// labels and buttons. The widgets belong to the panel; this only names them.
class JinglePanel {
public:
    explicit JinglePanel(QWidget& panel);

    QWidget& widget() const { return *m_panel; }
    // The routing buttons, the set-menu button and the editor's buttons in their
    // normal pictures; the chosen output (the monitor or the PA) lit.
    void showIdlePictures(bool onMonitor);
    JingleDetailBox* detail(int i) const { return m_detail.at(size_t(i)); }
    ScaledPicture* progressBox(int i) const { return m_act.at(size_t(i)); }   // picJingleAct
    ScaledPicture* volumeWedge(int i) const { return m_vol.at(size_t(i)); }   // picJingleVol
    ImageButton* pad(int i) const { return m_pad.at(size_t(i)); }             // imgJingle
    ScaledPicture* levelStrip(int i) const { return m_vu.at(size_t(i)); }     // picJingVU

    ImageButton* outputPA() const { return m_outputPA; }
    ImageButton* outputMon() const { return m_outputMon; }
    ImageButton* selectSet() const { return m_selSet; }
    ImageButton* zoomIn() const { return m_zoomIn; }
    ImageButton* zoomOut() const { return m_zoomOut; }
    ImageButton* play() const { return m_play; }
    ImageButton* stop() const { return m_stop; }
    ImageButton* apply() const { return m_apply; }

    ScaledPicture* strip() const { return m_strip; }  // picJingleMan
    JingleStripLabel* trackLabel() const { return m_track; }
    // The track caption of an editor that holds no track.
    static QString trackPrompt() { return QStringLiteral("Drag track here to edit jingle"); }
    JingleStripLabel* timeFrame(int i) const { return m_timeFrame.at(size_t(i)); }

private:
    QWidget* m_panel;
    std::array<JingleDetailBox*, kJingleSlotCount> m_detail{};
    std::array<ScaledPicture*, kJingleSlotCount> m_act{};
    std::array<ScaledPicture*, kJingleSlotCount> m_vol{};
    std::array<ImageButton*, kJingleSlotCount> m_pad{};
    std::array<ScaledPicture*, kJingleSlotCount> m_vu{};
    ImageButton* m_outputPA = nullptr;
    ImageButton* m_outputMon = nullptr;
    ImageButton* m_selSet = nullptr;
    ImageButton* m_zoomIn = nullptr;
    ImageButton* m_zoomOut = nullptr;
    ImageButton* m_play = nullptr;
    ImageButton* m_stop = nullptr;
    ImageButton* m_apply = nullptr;
    ScaledPicture* m_strip = nullptr;
    JingleStripLabel* m_track = nullptr;
    std::array<JingleStripLabel*, 2> m_timeFrame{};
};

}  // namespace velmora
