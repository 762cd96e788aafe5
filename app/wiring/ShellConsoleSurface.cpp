#include "app/wiring/ShellConsoleSurface.h"

#include "controls/DualHFader.h"
#include "controls/HFader.h"
#include "controls/VFader.h"
#include "controls/VUMeter.h"
#include "shell/ConsoleWindow.h"

namespace velmora {

namespace {
// The settings load's view of one LED meter of the window.
class VUMeterLink : public LevelMeterSetup {
public:
    explicit VUMeterLink(VUMeter* m) : m_meter(m) {}
    void SetMeterBackgroundColor(qint32 bgr) override { m_meter->SetMeterBackgroundColor(bgr); }
    void SetLEDSize(qint16 size) override { m_meter->SetLEDSize(size); }
    void SetLEDPitch(qint16 pitch) override { m_meter->SetLEDPitch(pitch); }

private:
    VUMeter* m_meter;
};
}  // namespace

ShellConsoleSurface::ShellConsoleSurface() : m_window(std::make_unique<ConsoleWindow>()) {}
ShellConsoleSurface::~ShellConsoleSurface() = default;

QWidget* ShellConsoleSurface::window() { return m_window.get(); }

void ShellConsoleSurface::ResetHighlights() { m_window->ResetHighlights(); }

void ShellConsoleSurface::SetPitchFader(int deck, float pitch) {
    ConsoleSurface::SetPitchFader(deck, pitch);
    if (HFader* f = m_window->pitchFader(deck)) f->setCurrPitch(pitch);
}

void ShellConsoleSurface::SetMasterKnob(qint16 pos) {
    ConsoleSurface::SetMasterKnob(pos);
    if (HFader* f = m_window->masterVolume()) f->setCurrPitch(pos);
}

void ShellConsoleSurface::SetChannelFader(int deck, qint16 level) {
    ConsoleSurface::SetChannelFader(deck, level);
    if (VFader* f = m_window->vFader1(deck)) f->setCurrVolume(level);
}

qint16 ShellConsoleSurface::ChannelFader(int deck) const {
    if (VFader* f = m_window->vFader1(deck)) return f->CurrVolume();
    return ConsoleSurface::ChannelFader(deck);
}

void ShellConsoleSurface::SetCrossFader(int knob, qint16 level) {
    ConsoleSurface::SetCrossFader(knob, level);
    if (DualHFader* f = m_window->crossFader()) f->setCurrVolume(qint16(knob), level);
}

void ShellConsoleSurface::RefreshFaders() {
    if (DualHFader* f = m_window->crossFader()) f->RefreshControl();
    for (int d = 0; d < 2; ++d)
        if (VFader* f = m_window->vFader1(d)) f->RefreshControl();
    for (int d = 0; d < 2; ++d)
        if (HFader* f = m_window->pitchFader(d)) f->RefreshControl();
}

SettingsMeters ShellConsoleSurface::Meters() {
    // The wave-level meters belong to the decks' area; until it is built only
    // the two channel-volume meters are set up.
    SettingsMeters meters;
    m_meterLinks.clear();
    for (int d = 0; d < 2; ++d) {
        if (VUMeter* m = m_window->vuVol(d)) {
            m_meterLinks.push_back(std::make_unique<VUMeterLink>(m));
            meters.volume.push_back(m_meterLinks.back().get());
        }
    }
    return meters;
}

void ShellConsoleSurface::DrawBackgroundAndGrads() { m_window->paintConsoleArtwork(); }

void ShellConsoleSurface::SetVolumeMeterBackground(qint32 bgr) {
    for (int d = 0; d < 2; ++d)
        if (VUMeter* m = m_window->vuVol(d)) m->SetMeterBackgroundColor(bgr);
}

void ShellConsoleSurface::SetTitleCaption(const QString& text) { m_window->setTitleText(text); }
QString ShellConsoleSurface::TitleCaption() const { return m_window->titleText(); }

}  // namespace velmora
