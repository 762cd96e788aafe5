// The time-stretcher on a drum loop with hi-hats inside snare tails and ghost
// notes: at every ratio a DJ uses, each hit is heard once, none is lost or
// played twice, and each lands near its place on the stretched grid; and on a
// held tone, which stays pure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <memory>
#include <vector>

#include "audio/rt/Scaler.h"
#include "bench/stretch/StretchMaterial.h"
#include "bench/stretch/StretchMeasure.h"

namespace {

using namespace velmora;
using namespace velmora::test;

struct MaterialSource final : rt::FrameSource {
    const Material* m = nullptr;
    long next = 0;
    void pull(float* dst, int frames) override {
        for (int i = 0; i < frames; ++i, ++next)
            for (int c = 0; c < 2; ++c) dst[2 * i + c] = next < m->frames() ? m->stereo[size_t(2 * next + c)] : 0.0f;
    }
};

std::vector<float> stretched(const Material& m, double tempo, const rt::StretchScaler::Tuning& tuning = {}) {
    auto s = std::make_unique<rt::StretchScaler>(tuning);
    s->setMixRate(m.rate);
    s->configure(1.0, tempo);
    s->reset();
    MaterialSource src;
    src.m = &m;
    const long frames = long(double(m.frames()) / tempo);
    std::vector<float> out(2 * size_t(frames));
    for (long done = 0; done < frames; done += 441) s->render(src, out.data() + 2 * done, int(std::min(441L, frames - done)));
    return out;
}

TEST(StretchMusic, EveryDrumHitIsHeardOnceNearItsPlaceAtEveryRatio) {
    const Material loop = drumLoop(44100, 6);
    const std::vector<Onset> input = detectOnsets(loop.stereo.data(), loop.frames(), loop.rate);
    ASSERT_GE(input.size(), loop.onsets.size()) << "the detector finds every hit of the input";
    double weakest = input.front().strength;
    for (const Onset& o : input) weakest = std::min(weakest, o.strength);
    for (const double percent : {-30.0, -16.0, -8.0, 8.0, 16.0, 30.0}) {
        SCOPED_TRACE(percent);
        const double tempo = 1 + percent / 100;
        const std::vector<float> out = stretched(loop, tempo);
        const long frames = long(out.size() / 2);
        // A hit played twice is heard at nearly its own strength; a seam's
        // faint flux, far below the softest ghost note, is not a hit.
        const OnsetTiming t = compareOnsets(input, detectOnsets(out.data(), frames, loop.rate), tempo,
                                            double(frames) / loop.rate, 30, weakest / 2);
        EXPECT_EQ(t.missing, 0) << "hits lost";
        EXPECT_EQ(t.extra, 0) << "hits heard where the loop has none: replayed or doubled";
        EXPECT_LT(percentile(t.errorsMs, 95), 2.0) << "ms off the stretched grid";
        EXPECT_LT(percentile(t.errorsMs, 100), 5.0);
    }
}

TEST(StretchMusic, AStretchedToneStaysPureAtEveryRatio) {
    // Seams out of phase by a fraction of a frame are heard as a faint buzz
    // under a held tone.
    const Material tone = sine(44100, 3);
    for (const double percent : {-30.0, -16.0, -8.0, 8.0, 16.0, 30.0}) {
        SCOPED_TRACE(percent);
        const std::vector<float> out = stretched(tone, 1 + percent / 100);
        EXPECT_LT(thdnDb(out.data(), long(out.size() / 2), tone), -60.0) << "dB of distortion and noise";
    }
}

TEST(StretchMusic, AVoicesVibratoStaysOnItsTimeAtTheWidestRatios) {
    // Within a segment the output runs at the track's pace; long segments at
    // a far tempo, or seams that skip or repeat more of the tone than the
    // tempo has drifted, put the pitch's swings off their time.
    const Material voice = vibratoTone(44100, 3);
    const struct {
        double percent, mostCents;
    } cases[] = {{-30, 2.8}, {-16, 2.4}, {16, 2.7}, {30, 3.4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        const double tempo = 1 + c.percent / 100;
        const std::vector<float> out = stretched(voice, tempo);
        EXPECT_LT(vibratoErrorCents(out.data(), long(out.size() / 2), voice, tempo), c.mostCents) << "cents RMS";
    }
}

TEST(StretchMusic, NoiseKeepsItsLevelAcrossSeams) {
    // Two unrelated stretches of noise faded into each other with straight
    // ramps dip 3 dB half way, and the rise after the dip sounds like a hit.
    Material noise;
    noise.name = "noise", noise.rate = 44100;
    noise.stereo.resize(2 * 3 * 44100);
    std::mt19937 rng(7);
    std::normal_distribution<float> gauss(0, 0.1f);
    for (float& v : noise.stereo) v = gauss(rng);
    auto quietest = [&](const rt::StretchScaler::Tuning& tuning) {
        const std::vector<float> out = stretched(noise, 0.7, tuning);
        // The level of every 3 ms against the whole, in dB: its 5th percentile.
        constexpr size_t kWindow = 2 * 132;
        std::vector<double> levels;
        double all = 0;
        for (const float v : out) all += double(v) * v;
        all /= double(out.size());
        for (size_t at = 0; at + kWindow <= out.size(); at += kWindow) {
            double power = 0;
            for (size_t i = at; i < at + kWindow; ++i) power += double(out[i]) * out[i];
            levels.push_back(10 * std::log10(power / double(kWindow) / all));
        }
        return percentile(levels, 5);
    };
    rt::StretchScaler::Tuning straight;
    straight.powerFade = 0;
    ASSERT_LT(quietest(straight), -1.6) << "the fixture shows the dip";
    EXPECT_GT(quietest({}), -1.2) << "dB, the quietest 5 % of the stretched noise";
}

}  // namespace
