// Measures the engine: offline mix speed and its overhead over the bare
// decode and speed-change calls, load time against a bare scan, and resident
// memory with two hour-long tracks. Prints one "name: value" line per figure;
// mix_x_realtime_two_stretched is the mix speed with both decks time-stretched;
// mix_overhead_ratio_libraries_only is the stricter overhead that counts the
// engine's own varispeed resampler as overhead too; mix_eq_active_over_flat is
// the mix's cost with every EQ band of both decks active over a flat EQ. With
// the argument "mix" it measures the mix figures alone (for profiling).
#include <mpg123.h>
#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "audio/AudioEngine.h"
#include "audio/engine/Mp3Decoder.h"
#include "audio/engine/NullBackends.h"
#include "audio/rt/Scaler.h"
#include "common/Mp3Fixture.h"

using namespace velmora;
using namespace velmora::test;

namespace {

constexpr int kRate = 44100;

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The least of the repeats: what the work costs when nothing else on the
// machine got in its way.
double best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double rssMb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Music-like test signal: a few tones, a pulse every beat and some noise.
std::vector<float> musicSignal(long frames, unsigned seed) {
    std::vector<float> s(size_t(frames) * 2);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    for (long i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        const double beat = std::exp(-30.0 * std::fmod(t, 0.5));
        const float v = float(0.2 * std::sin(2 * M_PI * 220 * t) + 0.15 * std::sin(2 * M_PI * 330.5 * t) +
                              0.3 * beat * std::sin(2 * M_PI * 60 * t)) + noise(rng);
        s[size_t(2 * i)] = v;
        s[size_t(2 * i + 1)] = 0.9f * v;
    }
    return s;
}

void pump(AudioEngine& e) {
    QCoreApplication::processEvents();
    e.deliverEvents();
}

// The CPU seconds of mixing `seconds` of both decks and the jingle; with
// `eqActive` every EQ band of both decks boosts or cuts, else the EQ is flat;
// with `bothStretched` the second deck is time-stretched too (-4 %), else it
// plays at +4 % pitch.
double mixCpu(AudioEngine& e, const QString& deck1, const QString& deck2, const QString& jingle, int seconds,
              bool eqActive = true, bool bothStretched = false) {
    // The decks' tempo analysis runs once per load on its own thread and has a
    // figure of its own (bench_bpm); it ends before the mix is timed.
    int bpms = 0;
    QObject::connect(&e, &AudioEngineInterface::BPMAvailable, [&](int, float) { ++bpms; });
    e.LoadSound(0, deck1);
    e.LoadSound(1, deck2);
    e.LoadSound(2, jingle);
    QElapsedTimer wait;
    wait.start();
    while (bpms < 2 && wait.elapsed() < 30000) pump(e);
    e.SetTempo(0, 8.0f);
    if (bothStretched) e.SetTempo(1, -4.0f);
    else e.SetPitch(1, 4.0f);
    for (int p = 0; p < 2; ++p)
        for (int b = 1; b <= 10; ++b) e.SetEQGain(p, b, eqActive ? (b % 2 ? 3 : -4) : 0);
    for (int p = 0; p < 3; ++p) e.PlaySound(p);
    std::vector<float> out(2 * 4410);
    const double c0 = cpuSeconds();
    for (int i = 0; i < seconds * 10; ++i) {
        e.renderOffline(2, out.data(), 4410);
        if (i % 10 == 0) e.deliverEvents();
    }
    return cpuSeconds() - c0;
}

// Frames straight from a decoder, as the engine's stretcher and resampler pull them.
struct DecoderSource final : rt::FrameSource {
    mpg123_handle* mh = nullptr;
    void pull(float* dst, int frames) override {
        size_t done = 0;
        mpg123_read(mh, reinterpret_cast<unsigned char*>(dst), size_t(frames) * 8, &done);
        std::fill(reinterpret_cast<unsigned char*>(dst) + done, reinterpret_cast<unsigned char*>(dst + 2 * frames), 0);
    }
};

// The same decode and speed-change calls with nothing else around them: the
// decoder for all three, the engine's time-stretcher for the stretched deck
// and its varispeed resampler for the deck at +4 % pitch (its own code, called
// bare). With `withVarispeed` false the pitched deck is only decoded, so the
// resampler counts as engine overhead (a stricter figure).
double bareCpu(const QString& deck1, const QString& deck2, const QString& jingle, int seconds, bool withVarispeed) {
    const double c0 = cpuSeconds();
    // Decoders set up as the engine's own.
    auto open = [](const QString& path) {
        mpg123_handle* mh = newMp3Decoder();
        mpg123_open(mh, QFile::encodeName(path).constData());
        return mh;
    };
    mpg123_handle* a = open(deck1);
    mpg123_handle* b = open(deck2);
    mpg123_handle* j = open(jingle);
    auto stretch = std::make_unique<rt::StretchScaler>();
    stretch->setMixRate(kRate);
    stretch->configure(1.0, 1.08);
    stretch->reset();
    std::vector<float> in(2 * 8820), out(2 * 8820);
    rt::ResampleScaler varispeed;
    varispeed.configure(1.0, 1.04);
    DecoderSource stretched, pitched;
    stretched.mh = a;
    pitched.mh = b;
    const long total = long(seconds) * kRate;
    auto read = [&](mpg123_handle* mh, long frames) {
        size_t done = 0;
        mpg123_read(mh, reinterpret_cast<unsigned char*>(in.data()), size_t(frames) * 8, &done);
    };
    // Each step makes 0.1 s of output from what each deck's speed consumes.
    for (long made = 0; made < total; made += 4410) {
        stretch->render(stretched, out.data(), 4410);  // +8 %
        if (withVarispeed) varispeed.render(pitched, out.data(), 4410);  // +4 %
        else read(b, 4586);
        read(j, 4410);
    }
    for (auto* mh : {a, b, j}) deleteMp3Decoder(mh);
    return cpuSeconds() - c0;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("VELMORA_HOME", dir.path().toUtf8());
    auto path = [&](const char* name) { return dir.path() + QLatin1Char('/') + QLatin1String(name); };
    const bool mixOnly = argc > 1 && std::string(argv[1]) == "mix";

    std::printf("making inputs...\n");
    std::fflush(stdout);
    Mp3Spec cbr;
    cbr.quality = 9;
    writeMp3(path("deck1.mp3"), musicSignal(70 * kRate, 1), cbr);
    writeMp3(path("deck2.mp3"), musicSignal(70 * kRate, 2), cbr);
    writeMp3(path("jingle.mp3"), musicSignal(70 * kRate, 3), cbr);
    // Mixing speed and overhead.
    constexpr int kSeconds = 60;
    std::vector<double> mix, mixFlat, mixStretched, bare, bareLibraries;
    for (int run = 0; run < 9; ++run) {  // the best of nine: the machines are noisy
        AudioEngine e(std::make_unique<OfflineBackend>());
        e.InitPlayers(4, 0, 0, 0, 0, 0);
        mix.push_back(mixCpu(e, path("deck1.mp3"), path("deck2.mp3"), path("jingle.mp3"), kSeconds));
        AudioEngine flat(std::make_unique<OfflineBackend>());
        flat.InitPlayers(4, 0, 0, 0, 0, 0);
        mixFlat.push_back(mixCpu(flat, path("deck1.mp3"), path("deck2.mp3"), path("jingle.mp3"), kSeconds, false));
        AudioEngine stretched(std::make_unique<OfflineBackend>());
        stretched.InitPlayers(4, 0, 0, 0, 0, 0);
        mixStretched.push_back(
            mixCpu(stretched, path("deck1.mp3"), path("deck2.mp3"), path("jingle.mp3"), kSeconds, true, true));
        bare.push_back(bareCpu(path("deck1.mp3"), path("deck2.mp3"), path("jingle.mp3"), kSeconds, true));
        bareLibraries.push_back(bareCpu(path("deck1.mp3"), path("deck2.mp3"), path("jingle.mp3"), kSeconds, false));
    }
    const double mixX = kSeconds / best(mix);
    const double mixXStretched = kSeconds / best(mixStretched);
    const double overhead = best(mix) / best(bare);
    const double overheadLibraries = best(mix) / best(bareLibraries);
    // The cost of an active EQ on both decks over a flat one (1.00: none).
    const double eqCost = best(mix) / best(mixFlat);
    if (mixOnly) {
        std::printf("mix_x_realtime: %.1f\n", mixX);
        std::printf("mix_x_realtime_two_stretched: %.1f\n", mixXStretched);
        std::printf("mix_overhead_ratio: %.2f\n", overhead);
        std::printf("mix_overhead_ratio_libraries_only: %.2f\n", overheadLibraries);
        std::printf("mix_eq_active_over_flat: %.2f\n", eqCost);
        return 0;
    }

    Mp3Spec vbr;
    vbr.vbr = true;
    vbr.quality = 9;
    writeMp3(path("ten.mp3"), musicSignal(600 * kRate, 4), vbr);
    // An hour-long file: one minute of plain frames joined sixty times.
    Mp3Spec plain = cbr;
    plain.infoTag = false;
    writeMp3(path("minute.mp3"), musicSignal(60 * kRate, 5), plain);
    {
        QFile in(path("minute.mp3"));
        in.open(QIODevice::ReadOnly);
        const QByteArray minute = in.readAll();
        QFile out(path("hour.mp3"));
        out.open(QIODevice::WriteOnly);
        for (int i = 0; i < 60; ++i) out.write(minute);
    }

    // Load against a bare scan.
    std::vector<double> loads, scans;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        mpg123_handle* mh = newMp3Decoder();
        t.start();
        mpg123_open(mh, QFile::encodeName(path("ten.mp3")).constData());
        mpg123_scan(mh);
        scans.push_back(double(t.nsecsElapsed()));
        deleteMp3Decoder(mh);

        AudioEngine e(std::make_unique<OfflineBackend>());
        e.InitPlayers(4, 0, 0, 0, 0, 0);
        bool loaded = false;
        QObject::connect(&e, &AudioEngineInterface::SoundLoaded, [&](int, int) { loaded = true; });
        t.restart();
        e.LoadSound(2, path("ten.mp3"));
        while (!loaded) e.deliverEvents();
        loads.push_back(double(t.nsecsElapsed()));
    }
    const double loadRatio = median(loads) / median(scans);

    // Memory with two hour-long tracks playing, analysed and jumped around.
    double peakRss = 0;
    {
        AudioEngine e(std::make_unique<OfflineBackend>());
        e.InitPlayers(4, 0, 0, 0, 0, 0);
        int bpms = 0;
        QObject::connect(&e, &AudioEngineInterface::BPMAvailable, [&](int, float) { ++bpms; });
        e.LoadSound(0, path("hour.mp3"));
        e.LoadSound(1, path("hour.mp3"));
        e.PlaySound(0);
        e.PlaySound(1);
        std::vector<float> out(2 * 4410);
        QElapsedTimer t;
        t.start();
        while (bpms < 2 && t.elapsed() < 60000) {
            e.renderOffline(0, out.data(), 4410);
            pump(e);
            peakRss = std::max(peakRss, rssMb());
        }
        const qint32 length = e.GetDuration(0);
        for (int k = 0; k < 10; ++k) {
            for (int p = 0; p < 2; ++p) e.SetPosition(p, qint32(qint64(length) * (k * 2 + p) / 21));
            for (int i = 0; i < 10; ++i) e.renderOffline(0, out.data(), 4410);
            pump(e);
            peakRss = std::max(peakRss, rssMb());
        }
    }

    std::printf("mix_x_realtime: %.1f\n", mixX);
    std::printf("mix_x_realtime_two_stretched: %.1f\n", mixXStretched);
    std::printf("mix_overhead_ratio: %.2f\n", overhead);
    std::printf("mix_overhead_ratio_libraries_only: %.2f\n", overheadLibraries);
    std::printf("mix_eq_active_over_flat: %.2f\n", eqCost);
    std::printf("load_ratio: %.2f\n", loadRatio);
    std::printf("rss_mb_two_hour_tracks: %.1f\n", peakRss);
    return 0;
}
