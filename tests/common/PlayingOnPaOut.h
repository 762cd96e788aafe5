#pragma once
// An engine on the private sound server playing a file to PA_Out, for the
// tests that stall its audio thread and watch the outputs' buffers.
#include <gtest/gtest.h>

#include <QString>
#include <memory>

#include "audio/AudioEngine.h"
#include "audio/engine/PulseBackend.h"
#include "common/SoundServerRecording.h"
#include "common/TestEnv.h"

namespace velmora::test {

struct PlayingOnPaOut {
    std::unique_ptr<AudioEngine> engine;
    PulseBackend* pulse = nullptr;
    int pa = -1;
};

// All four players on PA_Out with the buffers at `latencyMs`, player 0 playing
// `path` until past `pastMs`. `engine` is empty when a step failed (the
// failure is recorded in the test).
inline PlayingOnPaOut playOnPaOut(const QString& path, int latencyMs, int pastMs) {
    PlayingOnPaOut p;
    auto backend = std::make_unique<PulseBackend>(latencyMs);
    PulseBackend* pulse = backend.get();
    auto engine = std::make_unique<AudioEngine>(std::move(backend));
    const bool connected = engine->connectOutput();
    const int pa = connected ? deviceNamed(*engine, QStringLiteral("PA_Out")) : -1;
    if (pa <= 0 || engine->InitPlayers(4, 0, pa, pa, pa, pa) != 4 || !engine->LoadSound(0, path)) {
        ADD_FAILURE() << "no engine on PA_Out";
        return p;
    }
    engine->PlaySound(0);
    if (!waitUntil([&] { return engine->GetPosition(0) > pastMs; })) {
        ADD_FAILURE() << "player 0 did not play";
        return p;
    }
    p.pulse = pulse;
    p.pa = pa;
    p.engine = std::move(engine);
    return p;
}

}  // namespace velmora::test
