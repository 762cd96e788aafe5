// Measures the sound-server output under a DJ's changes, on a running sound
// server (bench/audio/outputs.sh starts a private one):
//   longest_lock_hold_ms   the longest hold of the sound thread's lock by another
//                          thread while decks load and play, outputs open and
//                          close and the buffers grow after stalls (the audio
//                          thread may wait that long: it should stay under 1 ms)
//   latency_recovery_s     how long after a stall that grew the buffers they
//                          are back at the start latency (the stall is held
//                          for ten minutes, then a DJ cueing on the monitor
//                          should have it back within a minute or two)
// Prints one "name: value" line per figure. Arguments: [seconds of changes (20)].
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <thread>

#include "audio/AudioEngine.h"
#include "audio/engine/PulseBackend.h"
#include "common/Mp3Fixture.h"

using namespace velmora;
using namespace velmora::test;

namespace {

constexpr int kStartLatencyMs = 40;

void spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

int deviceNamed(const AudioEngine& engine, const char* name) {
    for (int d = 1; d <= engine.GetOutputDeviceCount(); ++d)
        if (engine.GetOutputDeviceName(d) == QLatin1String(name)) return d;
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is known
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    QTemporaryDir dir;
    QStringList files;
    for (int rate : {32000, 44100, 48000}) {
        const QString path = dir.filePath(QStringLiteral("tone%1.mp3").arg(rate));
        Mp3Spec spec;
        spec.sampleRate = rate;
        if (!writeMp3(path, sineSignal(rate, 440, 0.5, 240L * rate), spec)) return 1;
        files << path;
    }
    auto backend = std::make_unique<PulseBackend>(kStartLatencyMs);
    PulseBackend* pulse = backend.get();
    AudioEngine engine(std::move(backend));
    if (!engine.connectOutput()) {
        std::printf("not run: no sound server (bench/audio/outputs.sh starts one)\n");
        return 0;
    }
    const int pa = deviceNamed(engine, "PA_Out");
    const int mon = deviceNamed(engine, "Monitor_Out");
    if (pa < 0 || mon < 0) {
        std::printf("not run: the sound server has no PA_Out and Monitor_Out outputs\n");
        return 0;
    }
    engine.InitPlayers(4, 0, pa, mon, pa, mon);
    engine.LoadSound(1, files[1]);
    engine.PlaySound(1);
    spin(500);

    // Loads, plays, jumps, moves between outputs (a move into an unused output
    // opens its stream, the last player leaving one closes it) and stalls that
    // make the buffers grow, while the longest hold is kept.
    pulse->resetLongestLockHold();
    QElapsedTimer run;
    run.start();
    int round = 0;
    int stalls = 0;
    while (run.elapsed() < seconds * 1000) {
        engine.LoadSound(0, files[round % 3]);
        engine.PlaySound(0);
        engine.SetPosition(0, 1000 * (round % 50));
        engine.SetOutputDevice(0, round % 2 ? mon : pa);
        engine.SetOutputDevice(1, round % 2 ? pa : mon);
        for (int i = 0; i < 40; ++i) engine.SetVolume(0, i);
        if (round % 25 == 12) {
            pulse->stallForTesting(150);  // not a timed hold: it is the stall
            ++stalls;
        }
        spin(50);
        ++round;
    }
    const OutputCounts grown = engine.outputCounts(pa);
    std::printf("rounds: %d (loads, jumps and output moves), forced stalls: %d\n", round, stalls);
    std::printf("latency_after_stalls_ms: %d, underflows: %u\n", grown.latencyMs, grown.underflows);
    std::printf("longest_lock_hold_ms: %.3f\n", double(pulse->longestLockHoldNs()) / 1e6);

    // Latency recovery: one forced stall, then nothing but play.
    engine.SetOutputDevice(0, pa);
    engine.SetOutputDevice(1, pa);
    const uint32_t before = engine.outputCounts(pa).underflows;
    pulse->stallForTesting(300);
    QElapsedTimer since;
    since.start();
    while (engine.outputCounts(pa).underflows == before && since.elapsed() < 5000) spin(5);
    const int peak = engine.outputCounts(pa).latencyMs;
    since.restart();
    int lastLatency = peak;
    while (engine.outputCounts(pa).latencyMs > kStartLatencyMs && since.elapsed() < 900000) {
        spin(100);
        const int now = engine.outputCounts(pa).latencyMs;
        if (now != lastLatency) {
            std::printf("  %.1f s: %d ms\n", since.elapsed() / 1000.0, now);
            lastLatency = now;
        }
    }
    std::printf("latency_peak_ms: %d, start %d\n", peak, kStartLatencyMs);
    if (engine.outputCounts(pa).latencyMs > kStartLatencyMs)
        std::printf("latency_recovery_s: not back within 900 s (%d ms)\n", engine.outputCounts(pa).latencyMs);
    else
        std::printf("latency_recovery_s: %.1f\n", since.elapsed() / 1000.0);
    std::printf("underflows_while_recovering: %u\n", engine.outputCounts(pa).underflows - before);
    std::printf("longest_lock_hold_ms_overall: %.3f\n", double(pulse->longestLockHoldNs()) / 1e6);
    return 0;
}
