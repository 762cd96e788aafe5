#include "app/StartCloseProcs.h"

#include "app/ConsoleSurface.h"
#include "app/MainLoadProcs.h"
#include "core/SettingsRecords.h"
#include "core/SettingsStore.h"
#include "core/Trap.h"

namespace velmora {

void StartCloseProcs::StartupProcedures() {
    // A pause or yield may let a close run; the rest of the start-up is then moot.
    auto settle = [&](int pauseMs) {
        if (m_hooks.yield) m_hooks.yield();
        if (pauseMs > 0 && m_hooks.pause) m_hooks.pause(pauseMs);
        return !m_hooks.stillRunning || m_hooks.stillRunning();
    };
    trapped(QStringLiteral("StartupProcs"), QStringLiteral("StartupProcedures"), [&] {
        GetGlobalParameters(m_console.Meters());
        // The monitor knob shows the stored monitor volume, so that its first
        // move does not jump from a volume it never showed (a stored value
        // outside 0..100 shows at the nearer end).
        m_console.SetMonitorKnob(MainLoadProcs::MasterKnobFor(qBound(0, int(gGlobalParams.MonVol), 100)));
        m_console.DrawBackgroundAndGrads();
        m_console.LoadPLLabels();
        m_console.LoadResultLabels();
        m_console.PopulateSearchMethodCombo();
        m_console.SetEQSliders();
        m_console.SetChannelVolume(0);
        m_console.SetChannelVolume(1);
        if (!settle(250)) return;

        for (int deck = 0; deck < 2; ++deck) {
            m_console.DisplaySelfTest(deck, true);
            if (!settle(250)) return;
            m_console.DisplaySelfTest(deck, false);
        }

        m_console.SetPositionLabelsColor(0x352900);
        m_console.SetCrossFader(0, 50);
        m_console.SetCrossFader(1, 50);
        m_console.SetPitchFader(0, 0.0f);
        m_console.SetPitchFader(1, 0.0f);
        m_console.SetVolumeMeterBackground(gVUVolSettings.BackColor);
        m_console.SetChannelFader(0, 75);
        m_console.SetChannelFader(1, 75);
        m_console.ShowChannelVolumeOnMeter(0, 75);
        m_console.ShowChannelVolumeOnMeter(1, 75);
        m_console.RefreshFaders();
        m_console.SetChannelVolume(0);
        m_console.SetChannelVolume(1);

        // A missing or broken genre table is logged by its reader and leaves
        // the controls as they are.
        if (!m_console.ReadGenreTable()) return;
        m_console.EnableControls(true);
    });
}

}  // namespace velmora
