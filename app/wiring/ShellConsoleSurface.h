#pragma once
#include <memory>
#include <vector>

#include "app/ConsoleSurface.h"

namespace velmora {

class ConsoleWindow;

// The start-up's hold on the shell's console window: the faders, meters, title
// and drawing it owns. What the window does not offer yet stays a placeholder.
class ShellConsoleSurface : public ConsoleSurface {
public:
    ShellConsoleSurface();
    ~ShellConsoleSurface() override;
    QWidget* window() override;

    void ResetHighlights() override;
    void SetPitchFader(int deck, float pitch) override;
    void SetMasterKnob(qint16 pos) override;
    void SetChannelFader(int deck, qint16 level) override;
    qint16 ChannelFader(int deck) const override;
    void SetCrossFader(int knob, qint16 level) override;
    void RefreshFaders() override;
    SettingsMeters Meters() override;
    void DrawBackgroundAndGrads() override;
    void SetVolumeMeterBackground(qint32 bgr) override;
    void SetTitleCaption(const QString& text) override;
    QString TitleCaption() const override;

private:
    std::unique_ptr<ConsoleWindow> m_window;
    std::vector<std::unique_ptr<LevelMeterSetup>> m_meterLinks;
};

}  // namespace velmora
