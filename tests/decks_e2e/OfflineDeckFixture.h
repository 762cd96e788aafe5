#pragma once
// A deck on the real engine's offline backend, in the console window: what the
// console does is heard (or not) in the rendered mix of each output.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>

#include "audio/AudioEngine.h"
#include "audio/engine/NullBackends.h"
#include "common/ConsoleControls.h"
#include "common/CatalogueLine.h"
#include "common/Mp3Fixture.h"
#include "common/SignalMeasure.h"
#include "common/TestEnv.h"
#include "controls/DualHFader.h"
#include "controls/DigitalNumeric.h"
#include "controls/ImageButton.h"
#include "controls/VFader.h"
#include "core/ModuleState.h"
#include "core/SettingsRecords.h"
#include "core/files/LineFormat.h"
#include "decks/ChannelMixer.h"
#include "decks/DeckDisplay.h"
#include "decks/DeckClock.h"
#include "decks/DeckTransport.h"
#include "decks/Decks.h"
#include "decks/OutputRouting.h"
#include "shell/ConsoleWindow.h"
#include "playlists/PlaylistModel.h"

namespace velmora::test {

inline constexpr int kRate = 44100;
inline constexpr int kMonitorDevice = 1;  // the offline backend lists "monitor_out" before "pa_out"
inline constexpr int kPaDevice = 2;

// The console window with the decks built in, on the real engine's offline
// backend: SetUp gives a fresh program state, which a test's own SetUp adjusts
// before it builds the console.
class OfflineConsole : public ::testing::Test {
protected:
    struct Layout {
        qint16 deck2Device = kPaDevice;  // deck 1 and the jingles play on the PA output
        int crossFader = 50;             // both knobs
        int channelFaders = 75;
    };
    void SetUp() override {
        ResetModuleState();
        resetSettingsRecords();
        gGlobalParams.TrkEndWrnPrd = 30;
        for (int b = 1; b <= kEQBandCount; ++b) gEQBands[size_t(b)] = {qint16(std::min(80 << (b - 1), 15000)), 6};
    }
    void build(const Layout& layout, const DeckHooks& hooks = {}) {
        gHardware = {kPaDevice, layout.deck2Device, kPaDevice, kMonitorDevice};
        engine = std::make_unique<AudioEngine>(std::make_unique<OfflineBackend>());
        ASSERT_EQ(engine->InitPlayers(4, 0, kPaDevice, layout.deck2Device, kPaDevice, kMonitorDevice), 4);
        window = std::make_unique<ConsoleWindow>();
        DeckHooks withPlaylist = hooks;
        if (!withPlaylist.playlist) withPlaylist.playlist = &playlist;
        decks = installDecks(*window, *engine, withPlaylist);
        for (int d = 0; d < 2; ++d) {
            test::crossFader(*window)->setCurrVolume(d, layout.crossFader);
            test::channelFader(*window, d)->setCurrVolume(layout.channelFaders);
        }
    }
    void TearDown() override {
        decks.reset();
        window.reset();
        engine.reset();
        ResetModuleState();
        resetSettingsRecords();
    }

    TempHome home;
    PlaylistModel playlist;  // the decks' playlist unless the hooks name another
    std::unique_ptr<AudioEngine> engine;
    std::unique_ptr<ConsoleWindow> window;
    std::unique_ptr<Decks> decks;
};

// One tone in playlist entry 1, the outputs as the console sets them up.
class OfflineDeck : public OfflineConsole {
protected:
    void SetUp() override {
        OfflineConsole::SetUp();
        gGlobalParams.MonVol = 75;
        gGlobalParams.PreventOutputChgOnPlaying = kVbTrue;
        ASSERT_NO_FATAL_FAILURE(build({}));
        path = home.file("tone.mp3");
        ASSERT_TRUE(writeMp3(path, sineSignal(kRate, 440, 0.5, 4 * kRate), {}));
        line = TrackRecord().song("Tone").artist("Synth").dateAdded("01/01/2024").filePath(path).line();
        playlist.AppendPlaylistEntry({"TRKID1", line, false});
    }
    std::vector<float> render(int device, long frames) {
        std::vector<float> out(size_t(frames) * 2);
        EXPECT_TRUE(engine->renderOffline(device, out.data(), int(frames)));
        engine->deliverEvents();
        return out;
    }
    double level(int device) {
        const std::vector<float> out = render(device, kRate / 4);
        return rms(out.data(), kRate / 4);
    }
    // Renders both outputs once: a move between outputs is taken up by the output
    // the player leaves, and its short fade is not measured.
    void settle() {
        level(kPaDevice);
        level(kMonitorDevice);
    }
    ImageButton* button(const char* name, int deck) { return test::consoleButton(*window, QString::fromLatin1(name), deck); }

    QString path, line;
};

}  // namespace velmora::test
