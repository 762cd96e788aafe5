#pragma once
#include <QDialog>
#include <QVector>
#include <array>
#include <functional>

#include "shell/OptionsModel.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace velmora {

class AudioEngineInterface;
class CheckLabel;
class LabelButton;
class PaintedPanel;

// What the options dialog needs of the console: the route each player listens
// to now (empty: every player counts as on its PA output).
struct OptionsHooks {
    std::function<PlayerRoute(int player)> routeOf;
};

// frmOptions: the console options, the speed method, the two numbers and the four
// output devices, on three pages. "OK" checks both numbers, then stores every
// setting into memory and binds the players; the dialog stays open. "Done" and
// the close box close it without storing (the speed method is stored the moment
// its box is clicked). The values are written to the settings file when the
// program ends.
class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    OptionsDialog(AudioEngineInterface& engine, OptionsHooks hooks, QWidget* owner = nullptr);

    // Controls by their names, for the console and its tests.
    LabelButton* button(int index) const { return m_buttons.value(index); }  // lblButton 0..4
    PaintedPanel* page(int index) const { return m_pages.value(index); }     // picOptions 0..2
    CheckLabel* option(int index) const { return m_chlGP.value(index); }     // chlGP 0..7
    CheckLabel* speedBox(int index) const { return m_chlSpeed.value(index); } // chlSpeed 0 Stretch, 1 Pitch
    QLineEdit* numberBox(int index) const { return m_txtGP.value(index); }   // txtGP 0 warning, 1 beats
    QComboBox* deviceList(int index) const { return m_devices.value(index); } // cboOutputDevices 0..3
    // The line that says why "OK" stored nothing (empty otherwise).
    QString message() const;

    // The actions of the two bottom buttons and of the page buttons.
    void lblButton_Click(int index);
    // The hover colouring of "OK" and "Done": one call in three recolours, the
    // button `over` in the hover colour (none for null) and the others plain.
    void HighlightLabel(const LabelButton* over, qint32 colour);

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void buildPages();
    void buildButtons();
    void buildOptions();
    void GetGPs();
    void GetDevices();
    bool SetGPs();
    void SetDevices();
    void chlSpeed_SelectChange(int index);
    void txtGP_LostFocus(int index);
    bool eventFilter(QObject* watched, QEvent* e) override;

    AudioEngineInterface& m_engine;
    OptionsHooks m_hooks;
    QVector<LabelButton*> m_buttons;
    QVector<PaintedPanel*> m_pages;
    QVector<CheckLabel*> m_chlGP;
    QVector<CheckLabel*> m_chlSpeed;
    QVector<QLineEdit*> m_txtGP;
    QVector<QComboBox*> m_devices;
    std::array<QVector<DeviceEntry>, kDeviceLists> m_entries;
    QLabel* m_message = nullptr;
    qint16 m_highlightCount = 0;
    int m_chosenPageButton = 0;  // the page button marked chosen (lblButton 2..4)
};

}  // namespace velmora
