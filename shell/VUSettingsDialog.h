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

// The two meter families: the four wave-level meters and the two volume meters.
enum VUFamily : qint32 { WaveLevelMeters = 0, VolumeMeters = 1 };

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
// The changes show at once in the dialog's preview; "OK" stores them in the
// family's record and applies them to the console's meters; closing the window
// without "OK" keeps the meters and the record as they were. Modeless.
class VUSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit VUSettingsDialog(VUSettingsHooks hooks, QWidget* owner = nullptr);

    // Opens the dialog for a family (0 wave-level meters, 1 volume meters);
    // an open dialog switches to that family and drops what was not stored.
    void DisplayVUSettings(qint32 whichVU);
    qint32 whichVU() const { return m_whichVU; }

    // The settings being edited (what the preview shows).
    const VUSettings& pending() const { return m_pending; }
    VEQFader* ledSizeSlider() const { return m_ledSize; }
    VEQFader* ledPitchSlider() const { return m_ledPitch; }
    QPushButton* colourButton(int index) const { return m_colourButtons.value(index); }  // 0 Back, 1 Low, 2 Mid, 3 High
    QPushButton* okButton() const { return m_ok; }
    PaintedPanel* preview() const { return m_preview; }

    // "OK": stores the edited settings and applies them to the family's meters.
    void cmdOK_Click();
    // A colour button: asks for a colour and, unless cancelled, puts it in the preview.
    void cmdColor_Click(int index);

protected:
    bool event(QEvent* e) override;

private:
    VUSettings& record() const;
    void ColorSagPLeBox();
    void LEDPitch_EQBandChanged();
    void LEDSize_EQBandChanged();

    VUSettingsHooks m_hooks;
    qint32 m_whichVU = 0;
    VUSettings m_pending;
    PaintedPanel* m_back = nullptr;
    PaintedPanel* m_preview = nullptr;
    VEQFader* m_ledSize = nullptr;
    VEQFader* m_ledPitch = nullptr;
    QVector<QPushButton*> m_colourButtons;
    QPushButton* m_ok = nullptr;
};

}  // namespace velmora
