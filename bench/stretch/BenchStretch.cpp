// Measures how the engine's time-stretch keeps a beat: a 127.3 BPM click track
// (4 ms clicks over a quiet pad), made as an MP3 at 44.1 and 48 kHz, played
// through the engine's offline render with its tempo changed, one minute of
// output per ratio. For each file rate and ratio it prints the worst distance
// of a heard click from its place on the beat (ms, no allowance for delay)
// and the clicks missing; then the worst and the sum over all of them:
//   stretch_worst_ms_44k_m30: 0.7        (m: minus, p: plus, in percent)
//   stretch_missing_44k_m30: 0
//   stretch_worst_ms: ...   stretch_missing: ...   stretch_extra: ...
#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "common/Mp3Fixture.h"
#include "audio/AudioEngine.h"
#include "audio/engine/NullBackends.h"
#include "common/ClickTrack.h"

using namespace velmora;
using namespace velmora::test;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("VELMORA_HOME", dir.path().toUtf8());
    const double percents[] = {-30, -20, -8, 6, 8, 20, 30};
    constexpr int kOutSeconds = 60;
    double worst = 0;
    int missing = 0, extra = 0;
    for (const int fileRate : {44100, 48000}) {
        ClickTrackSpec spec;
        spec.sampleRate = fileRate;
        spec.seconds = kOutSeconds * 1.3 + 2;  // enough for a minute at +30 %
        const QString path = dir.path() + QStringLiteral("/clicks%1.mp3").arg(fileRate);
        Mp3Spec mp3;
        mp3.sampleRate = fileRate;
        mp3.bitrateKbps = 192;
        if (!writeMp3(path, clickTrack(spec), mp3)) {
            std::fprintf(stderr, "cannot make the click track\n");
            return 1;
        }
        for (const double percent : percents) {
            AudioEngine e(std::make_unique<OfflineBackend>());
            e.InitPlayers(4, 0, 0, 0, 0, 0);
            if (!e.LoadSound(0, path)) return 1;
            e.SetTempo(0, float(percent));
            e.PlaySound(0);
            const int rate = e.sampleRate();
            std::vector<float> out(size_t(kOutSeconds) * size_t(rate) * 2);
            for (long done = 0; done < long(out.size() / 2); done += 4410) {
                const int n = int(std::min<long>(4410, long(out.size() / 2) - done));
                e.renderOffline(2, out.data() + 2 * done, n);
                e.deliverEvents();
            }
            const BeatMeasure m = measureBeat(out.data(), long(out.size() / 2), rate, spec, 1 + percent / 100);
            const char sign = percent < 0 ? 'm' : 'p';
            const int k = fileRate / 1000;
            std::printf("stretch_worst_ms_%dk_%c%.0f: %.1f\n", k, sign, std::fabs(percent), m.worstMs);
            std::printf("stretch_missing_%dk_%c%.0f: %d\n", k, sign, std::fabs(percent), m.missing);
            std::fflush(stdout);
            worst = std::max(worst, m.worstMs);
            missing += m.missing;
            extra += m.extra;
        }
    }
    std::printf("stretch_worst_ms: %.1f\n", worst);
    std::printf("stretch_missing: %d\n", missing);
    std::printf("stretch_extra: %d\n", extra);
    return 0;
}
