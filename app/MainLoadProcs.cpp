/*
 * Runs the console's load: it draws the decks idle, places the faders, connects the engine's
 * output, and maps stored device names to indices. It then creates the players, sets up the
 * optional oscilloscope and spectrum views, and sets the starting volumes. Device names and
 * indices live in the global hardware settings: the stored names are resolved to indices before
 * InitPlayers, and the names of the devices used are learned after it. m_missingNames carries
 * which names were absent from the first step to the second.
 */
#include "app/MainLoadProcs.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/ConsoleSurface.h"
#include "audio/AudioEngineInterface.h"
#include "core/ErrorLog.h"
#include "core/SettingsRecords.h"
#include "core/SettingsStore.h"
#include "core/Trap.h"
#include "core/files/QuotedInput.h"

namespace velmora {

namespace {
constexpr qint32 kUnlit = 0x352900;
constexpr int kPlayerCount = 4;

// Rounds with the current rounding mode, then raises ErrOverflow for NaN, infinity or anything
// outside the 16-bit range instead of wrapping.
qint16 toInt16(double v, const char* what) {
    const double r = std::nearbyint(v);
    if (!std::isfinite(r) || r < std::numeric_limits<qint16>::min() || r > std::numeric_limits<qint16>::max())
        raise(ErrOverflow, QStringLiteral("Overflow: %1 (%2)").arg(QString::fromLatin1(what)).arg(v));
    return qint16(r);
}
}  // namespace

// Worked numbers: 100 gives 142 - 90 = 52, capped to 49; 50 gives 71 - 90 = -19; 0 gives -90.
qint16 MainLoadProcs::MasterKnobFor(int outputVolume) {
    const qint16 v = toInt16(outputVolume, "output volume");
    const float fraction = static_cast<float>(v / 100.0);
    const float scaled = fraction * 142.0f;
    const qint16 k = toInt16(double(toInt16(scaled, "master knob")) - 90, "master knob");
    return k > 49 ? qint16(49) : k;
}

void MainLoadProcs::resolveStoredOutputNames() {
    // With no stored name at all, the stored indices stand as they are and the device list is not
    // read.
    if (std::all_of(gHardwareNames.begin(), gHardwareNames.end(), [](const QString& n) { return n.isEmpty(); })) return;
    const int count = m_engine.GetOutputDeviceCount();
    QStringList names;
    // Position in this list is the engine's device index, so indexOf below yields an index
    // directly.
    for (int i = 0; i <= count; ++i) names << m_engine.GetOutputDeviceName(i);
    for (int o = 0; o < kHardwareOutputs; ++o) {
        const QString& name = gHardwareNames[size_t(o)];
        if (name.isEmpty()) continue;
        const qsizetype found = names.indexOf(name);
        // The first matching name wins when two devices share it.
        if (found >= 0) {
            *hardwareIndexField(o) = qint16(found);
            continue;
        }
        // Marked so learnOutputNames keeps this stored name rather than the fallback device's.
        m_missingNames[size_t(o)] = true;
        LogError(QStringLiteral("MainLoadProcs"), QStringLiteral("FormLoad"), ErrFileNotFound,
                 QStringLiteral("Output device %1 of Hardware/%2 is not present; device %3 (%4) is used")
                     .arg(quotedInput(name), QString::fromLatin1(hardwareIndexKey(o)))
                     .arg(*hardwareIndexField(o))
                     .arg(quotedInput(names.value(*hardwareIndexField(o)))));
    }
}

void MainLoadProcs::learnOutputNames() {
    for (int o = 0; o < kHardwareOutputs; ++o) {
        // A device missing now keeps its name, so it wins again once it is back.
        if (m_missingNames[size_t(o)]) continue;
        const QString name = m_engine.GetOutputDeviceName(*hardwareIndexField(o));
        // An empty name from the engine leaves the stored one in place.
        if (!name.isEmpty()) gHardwareNames[size_t(o)] = name;
    }
}

MainLoadProcs::Result MainLoadProcs::FormLoad() {
    // Stays Done when a trapped failure ends the lambda early; only a player refusal changes it.
    Result result = Result::Done;
    trapped(QStringLiteral("MainLoadProcs"), QStringLiteral("FormLoad"), [&] {
        m_console.DrawTrackInfoStuff(0, kUnlit);
        m_console.DrawTrackInfoStuff(1, kUnlit);
        m_console.ApplyIdleLook();
        m_console.SetPlayIcons(0, PlayIcons::None);
        m_console.SetPlayIcons(1, PlayIcons::None);
        m_console.SetPitchFader(0, 0.0f);
        m_console.SetPitchFader(1, 0.0f);
        // Asked before the players exist; the engine answers its default then.
        m_console.SetMasterKnob(MasterKnobFor(m_engine.GetOutputVolume(0)));
        // The monitor knob is placed once the settings are loaded (first activation).
        m_console.SetChannelFader(0, 0);
        m_console.SetChannelFader(1, 0);
        m_console.ResetHighlights();
        m_console.InitProgressMeters();

        // Must run before the name resolution and InitPlayers, which read the hardware indices it
        // fills.
        ReadHardwareSettings(QStringLiteral("MainLoadProcs"), QStringLiteral("FormLoad"));
        // The engine lists its outputs only once connected; a failed connection
        // is left to InitPlayers, which then makes no players.
        if (m_engine.connectOutput()) resolveStoredOutputNames();
        QWidget* w = m_console.window();
        const int made = m_engine.InitPlayers(kPlayerCount, w ? quintptr(w->winId()) : 0, gHardware.OutputDeck1PA,
                                              gHardware.OutputDeck2PA, gHardware.OutputJinglePA,
                                              gHardware.OutputMonitor);
        // Returning here leaves the lambda only; the failure reaches the caller through result.
        if (made <= 0) {
            result = Result::SoundCardFailure;
            return;
        }
        // Only after InitPlayers, so the names belong to the devices the players were opened on.
        learnOutputNames();
        for (int p = 0; p < kPlayerCount; ++p) {
            m_engine.SetProperty(p, PlayerProperty::Looping, 0);
            m_engine.SetProperty(p, PlayerProperty::Reserved, 0);
            m_engine.SetProperty(p, PlayerProperty::LevelReports, 1);
        }

        // An engine without views (a headless one) has nothing to set up here.
        for (int d = 0; d < 2; ++d) {
            // Fetched on each pass; a null view skips that deck without stopping the rest of the
            // load.
            OscilloscopeViewInterface* osc = m_engine.OscilloscopeView();
            if (!osc) continue;
            osc->AttachWindow(d, m_console.GraphicHost(d));
            osc->SetLineColour(d, 0xFF00);
            osc->SetBackColour(d, 0);
            osc->EnableView(d, 0);
        }
        for (int d = 0; d < 2; ++d) {
            SpectrumViewInterface* spec = m_engine.SpectrumView();
            if (!spec) continue;
            spec->AttachWindow(d, m_console.GraphicHost(d));
            spec->SetBarColour(d, 0xFF00);
            spec->SetPeakColour(d, 255);
            spec->SetBackColour(d, 0);
            spec->SetDisplayMode(d, 2);
            spec->EnableView(d, 1);
        }

        m_engine.SetOutputVolume(0, 50);
        m_engine.SetOutputVolume(1, 50);
        m_engine.SetVolume(0, 50);
        m_engine.SetVolume(1, 50);
        // The load's last step, so a failure earlier leaves played entries hidden.
        m_console.ShowPlayedEntries();
    });
    return result;
}

}  // namespace velmora
