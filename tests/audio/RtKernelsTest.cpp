// The mixer's numeric kernels against plain reference computations: the
// pipelined equaliser against a band-after-band cascade, the varispeed
// resampler against the ideal resampled signal, and the time-stretch at 0 %
// against the track itself.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "audio/rt/Equaliser.h"
#include "audio/rt/Scaler.h"

using namespace velmora::rt;

namespace {

constexpr double kRate = 44100;
constexpr double kCentres[10] = {31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};

// Transposed direct form II, one band at a time, every frame through all bands.
struct ReferenceCascade {
    struct Band {
        BandCoefficients c;
        double s1[2] = {0, 0}, s2[2] = {0, 0};
    };
    Band bands[10];
    void set(int b, const BandCoefficients& c) {
        if (!bands[b].c.active) bands[b] = Band{};
        bands[b].c = c;
    }
    void process(float* buf, int frames) {
        for (int i = 0; i < frames; ++i)
            for (int ch = 0; ch < 2; ++ch) {
                double x = buf[2 * i + ch];
                for (Band& b : bands) {
                    if (!b.c.active) continue;
                    const double y = b.c.b0 * x + b.s1[ch];
                    b.s1[ch] = b.c.b1 * x - b.c.a1 * y + b.s2[ch];
                    b.s2[ch] = b.c.b2 * x - b.c.a2 * y;
                    x = y;
                }
                buf[2 * i + ch] = float(x);
            }
    }
};

// Every number of active bands, odd and tiny blocks (shorter than the
// pipeline), bands switched off and on between blocks, and both kernels: the
// output matches the plain cascade.
TEST(EqualiserKernel, MatchesAPlainCascadeForEveryBandCount) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    const int blocks[] = {1, 3, 9, 10, 11, 64, 1000, 2, 257};
    for (bool baseline : {false, true}) {
        for (int count = 1; count <= 10; ++count) {
            SCOPED_TRACE(testing::Message() << (baseline ? "two-lane" : "default") << " kernel, " << count << " bands");
            Equaliser eq;
            if (baseline) eq.useBaselineKernel();
            ReferenceCascade ref;
            // `count` bands spread over the ten, gains alternating boost and cut.
            for (int k = 0; k < count; ++k) {
                const int band = (k * 7) % 10;
                const BandCoefficients c = peakingBand(kRate, kCentres[band], 1.0, k % 2 ? -9.0 : 12.0);
                eq.setBand(band, c);
                ref.set(band, c);
            }
            int block = 0;
            for (int size : blocks) {
                std::vector<float> a(2 * size_t(size));
                for (float& v : a) v = noise(rng);
                std::vector<float> b = a;
                eq.process(a.data(), size);
                ref.process(b.data(), size);
                for (size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], 1e-6) << "block " << block << " sample " << i;
                // Between blocks: one band off, later back on (from rest), one gain changed.
                if (block == 3) {
                    eq.setBand(0, BandCoefficients{});
                    ref.set(0, BandCoefficients{});
                }
                if (block == 5) {
                    const BandCoefficients c = peakingBand(kRate, kCentres[0], 0.5, 6.0);
                    eq.setBand(0, c);
                    ref.set(0, c);
                }
                ++block;
            }
        }
    }
}

// A source that plays an exact sine at the file rate.
struct SineSource final : FrameSource {
    double hz;
    double rate;
    long next = 0;
    SineSource(double h, double r) : hz(h), rate(r) {}
    void pull(float* dst, int frames) override {
        for (int i = 0; i < frames; ++i, ++next) {
            const float v = float(0.5 * std::sin(2 * std::numbers::pi * hz * double(next) / rate));
            dst[2 * i] = v;
            dst[2 * i + 1] = -v;
        }
    }
};

// Output frame i is the track at time i * step, with no delay: compared with the
// ideal sine at that time, the error stays below -70 dB in the pass band, at
// speeds down and up and from a 48 kHz file. A tone that the speed-up carries
// past the output's Nyquist frequency is removed, not folded back.
TEST(ResampleKernel, FollowsTheIdealSignalAndDoesNotAlias) {
    struct Case {
        double fileRate, speed, hz;
        bool passes;
    };
    const Case cases[] = {{44100, 1.04, 1000, true},  {44100, 0.8, 5000, true},    {44100, 1.5, 3000, true},
                          {48000, 1.0, 10000, true},  {32000, 1.1, 440, true},     {44100, 2.0, 15000, false},
                          {48000, 1.2, 19000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fileRate << " Hz file, speed " << c.speed << ", tone " << c.hz);
        ResampleScaler rs;
        const double fileToMix = c.fileRate / kRate;
        rs.configure(fileToMix, c.speed);
        SineSource src(c.hz, c.fileRate);
        src.next = -rs.history();  // the mixer starts a scaler's source that much early
        constexpr int kFrames = 20000;
        std::vector<float> out(2 * kFrames);
        for (int off = 0; off < kFrames; off += 1000) rs.render(src, out.data() + 2 * off, 1000);
        const double step = fileToMix * c.speed;
        double err = 0, sig = 0;
        for (int i = 100; i < kFrames; ++i) {
            const double ideal = 0.5 * std::sin(2 * std::numbers::pi * c.hz * (i * step) / c.fileRate);
            err += std::pow(out[2 * size_t(i)] - ideal, 2) + std::pow(out[2 * size_t(i) + 1] + ideal, 2);
            sig += 2 * ideal * ideal;
        }
        if (c.passes) {
            EXPECT_LT(10 * std::log10(err / sig), -70.0);
        } else {
            double level = 0;
            for (int i = 100; i < kFrames; ++i) level += double(out[2 * size_t(i)]) * out[2 * size_t(i)];
            EXPECT_LT(10 * std::log10(level / sig * 2), -60.0);
        }
    }
}

// A player that stretches keeps its stretcher when its tempo comes back to
// 0 %: it must then play the track itself, sample for sample, through every
// segment seam and every onset it handles (noise with loud hits here).
TEST(StretchKernel, PlaysTheTrackItselfAtZeroPercent) {
    static constexpr long kTrack = 200000, kOut = 100000;
    std::vector<float> track(2 * kTrack);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> noise(-0.1f, 0.1f);
    for (size_t i = 0; i < track.size(); ++i) track[i] = noise(rng) + ((i / 2) % 9000 < 150 ? 0.7f : 0.0f);
    struct TrackSource final : FrameSource {
        const std::vector<float>* track = nullptr;
        long next = 0;
        void pull(float* dst, int frames) override {
            ASSERT_LE(next + frames, kTrack);
            std::copy_n(track->data() + 2 * next, 2 * frames, dst);
            next += frames;
        }
    } src;
    src.track = &track;
    auto stretch = std::make_unique<StretchScaler>();
    stretch->setMixRate(44100);
    stretch->configure(1.0, 1.0);
    stretch->reset();
    std::vector<float> out(2 * kOut);
    for (long done = 0; done < kOut; done += 700) stretch->render(src, out.data() + 2 * done, int(std::min(700L, kOut - done)));
    long mismatched = 0;
    for (size_t i = 0; i < out.size(); ++i) mismatched += out[i] != track[i];
    EXPECT_EQ(mismatched, 0);
}

}  // namespace
