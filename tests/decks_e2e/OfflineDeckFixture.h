#pragma once
// A deck on the real engine's offline backend, in the console window: what the
// console does is heard (or not) in the rendered mix of each output.
#include <gtest/gtest.h>

#include <QTest>

#include "Mp3Fixture.h"
#include "audio/AudioEngine.h"
#include "audio/engine/NullBackends.h"
#include "common/CatalogueLine.h"
#include "common/SignalMeasure.h"
#include "common/TestEnv.h"
#include "controls/DualHFader.h"
#include "controls/DigitalNumeric.h"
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
#include "skin/console/ImageButton.h"

namespace velmora::test {

inline constexpr int kRate = 44100;
inline constexpr int kMonitorDevice = 1;  // the offline backend lists "monitor_out" before "pa_out"
inline constexpr int kPaDevice = 2;

class OfflineDeck : public ::testing::Test {
protected:
    void SetUp() override {
        ResetModuleState();
        resetSettingsRecords();
        gGlobalParams.TrkEndWrnPrd = 30;
        gGlobalParams.MonVol = 75;
        gGlobalParams.PreventOutputChgOnPlaying = kVbTrue;
        for (int b = 1; b <= kEQBandCount; ++b) gEQBands[size_t(b)] = {qint16(80 << (b - 1) > 15000 ? 15000 : 80 << (b - 1)), 6};
        gHardware = {kPaDevice, kPaDevice, kPaDevice, kMonitorDevice};
        engine = std::make_unique<AudioEngine>(std::make_unique<OfflineBackend>());
        ASSERT_EQ(engine->InitPlayers(4, 0, kPaDevice, kPaDevice, kPaDevice, kMonitorDevice), 4);
        window = std::make_unique<ConsoleWindow>();
        decks = installDecks(*window, *engine);
        window->crossFader()->setCurrVolume(0, 50);
        window->crossFader()->setCurrVolume(1, 50);
        window->vFader1(0)->setCurrVolume(75);
        window->vFader1(1)->setCurrVolume(75);

        path = home.file("tone.mp3");
        ASSERT_TRUE(writeMp3(path, sineSignal(kRate, 440, 0.5, 4 * kRate), {}));
        line = TrackRecord().song("Tone").artist("Synth").dateAdded("01/01/2024").filePath(path).line();
        gPLEntries.push_back({"TRKID1", line, false});
    }
    void TearDown() override {
        decks.reset();
        window.reset();
        engine.reset();
        ResetModuleState();
        resetSettingsRecords();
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
    ImageButton* button(const char* name, int deck) { return window->imageButton(QString::fromLatin1(name), deck); }

    TempHome home;
    std::unique_ptr<AudioEngine> engine;
    std::unique_ptr<ConsoleWindow> window;
    std::unique_ptr<Decks> decks;
    QString path, line;
};

}  // namespace velmora::test
