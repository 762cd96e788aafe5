#pragma once
#include <QDialog>
#include <QVector>
#include <functional>
#include <optional>

#include "core/SettingsRecords.h"

class QPushButton;

namespace velmora {

class LabelButton;
class PaintedPanel;
class VEQFader;
class VUMeter;

// The LED pitch of a pitch slider's gain (-100..100): (gain + 100) / 200 x 10,
// half to even, at least 1.
qint16 ledPitchFromGain(qint16 gain);
// The LED count of a size slider's gain: (gain + 100) / 200 x 31 for the
// wave-level meters, x 120 for the volume meters, half to even.
qint16 ledSizeFromGain(qint16 gain, VUFamily family);

// What the dialog needs of the console.
struct VUSettingsHooks {
    // The meters of a family, in the order they take their settings.
    std::function<QVector<VUMeter*>(VUFamily family)> meters;
    // Asks the user for a colour, starting from `initial` (&HBBGGRR); nothing
    // when the user cancels. A colour dialog unless set.
    std::function<std::optional<qint32>(qint32 initial)> chooseColour;
};

// frmVUMeterSettings: the colours, LED pitch and LED size of one meter family.
// Every change goes into the family's record and reaches its meters at once
// (the level colours at their next level update); the record is kept until
// shut-down, when the settings are saved. Modeless.
class VUSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit VUSettingsDialog(VUSettingsHooks hooks, QWidget* owner = nullptr);

    // Opens the dialog for a family of meters;
    // an open dialog switches to that family.
    void DisplayVUSettings(VUFamily whichVU);
    VUFamily whichVU() const { return m_whichVU; }

    VEQFader* ledSizeSlider() const { return m_ledSize; }
    VEQFader* ledPitchSlider() const { return m_ledPitch; }
    QPushButton* colourButton(int index) const { return m_colourButtons.value(index); }  // 0 Back, 1 Low, 2 Mid, 3 High
    PaintedPanel* preview() const { return m_preview; }

    // A colour button: asks for a colour and, unless cancelled, stores it in the
    // family's record ("Back" repaints the family's meters at once). The chooser
    // is a modal box: it opens once the click has returned to the event loop.
    void cmdColor_Click(int index);

protected:
    bool event(QEvent* e) override;

private:
    // A family's record; null for a family number that names none.
    static VUSettings* recordOf(VUFamily family);
    VUSettings* record() const { return recordOf(m_whichVU); }
    QVector<VUMeter*> familyMeters(VUFamily family) const;
    // The chooser of colour `index` for the family shown when its button was clicked.
    void chooseColourFor(int index, VUFamily family);
    void ColorSagPLeBox();
    void LEDPitch_EQBandChanged();
    void LEDSize_EQBandChanged();

    VUSettingsHooks m_hooks;
    VUFamily m_whichVU = WaveLevelMeters;
    PaintedPanel* m_back = nullptr;
    PaintedPanel* m_preview = nullptr;
    VEQFader* m_ledSize = nullptr;
    VEQFader* m_ledPitch = nullptr;
    QVector<QPushButton*> m_colourButtons;
};

}  // namespace velmora
