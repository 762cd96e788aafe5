// The measures bench_stretch judges a stretcher's high band, its level and
// steady chords by: renders with faults put in at known places must read as those faults,
// and clean ones as none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "bench/stretch/StretchMaterial.h"
#include "bench/stretch/StretchMeasure.h"

namespace {

using namespace velmora::test;

// The material played 4 ms late: a clean "render" at tempo 1 that the
// measure has to align before it judges.
std::vector<float> late(const Material& m) {
    const long shift = 2 * long(0.004 * m.rate);
    std::vector<float> out(m.stereo.size(), 0.0f);
    std::copy(m.stereo.begin(), m.stereo.end() - shift, out.begin() + shift);
    return out;
}

HighBandFaults judged(const Material& m, const std::vector<float>& render) {
    return highBandFaults(m.stereo.data(), m.frames(), render.data(), long(render.size() / 2), m.rate, 1.0);
}

TEST(StretchFaultMeasure, StepsInASoftPassageAreEachOneClick) {
    // Where a stretcher's handover clicks sit: 2.5 ms before a soft onset
    // whose own high band is as loud, and in the quiet between two onsets.
    const Material ambient = ambientPassage(44100, 6);
    std::vector<float> render = late(ambient);
    const HighBandFaults clean = judged(ambient, render);
    EXPECT_EQ(clean.clicks, 0);
    EXPECT_EQ(clean.gapFills, 0);

    std::vector<double> steps;
    for (size_t k = 1; k + 1 < ambient.onsets.size(); k += 2) {
        steps.push_back(ambient.onsets[k] + 0.004 - 0.0025);
        steps.push_back((ambient.onsets[k] + ambient.onsets[k + 1]) / 2 + 0.004);
    }
    addSteps(render, ambient.rate, steps);
    const HighBandFaults stepped = judged(ambient, render);
    int found = 0;
    for (const double at : steps)
        found += std::any_of(stepped.clickTimes.begin(), stepped.clickTimes.end(), [&](double t) { return std::fabs(t - at) <= 0.003; });
    EXPECT_EQ(found, int(steps.size())) << "steps heard as clicks";
    EXPECT_EQ(stepped.clicks, int(steps.size())) << "clicks where no step was put";
    EXPECT_EQ(stepped.loudClicks, stepped.clicks) << "a step is no onset's smeared attack";
    EXPECT_EQ(stepped.gapFills, 0) << "the onset right after a step is the input's own";
}

TEST(StretchFaultMeasure, SoundKeptThroughAGateGapIsGapFillNotAClick) {
    // Bright noise gated 80 ms on, 50 ms off; the render keeps it sounding
    // through every third gap, as a long analysis window does.
    constexpr int kRate = 44100;
    Material gated;
    gated.name = "gate", gated.rate = kRate;
    gated.stereo.assign(2 * 4 * kRate, 0.0f);
    std::vector<float> render(gated.stereo.size());
    uint32_t state = 1;
    int filled = 0;
    for (long i = 0; i < gated.frames(); ++i) {
        state = state * 1664525u + 1013904223u;
        const float noise = 0.2f * (float(state >> 8) / 8388608.0f - 1.0f);
        const long period = long(i / (0.130 * kRate));
        const double inPeriod = double(i) / kRate - double(period) * 0.130;
        const bool open = inPeriod < 0.080;
        const bool kept = period % 3 == 1;
        gated.stereo[size_t(2 * i)] = gated.stereo[size_t(2 * i + 1)] = open ? noise : 0.0f;
        render[size_t(2 * i)] = render[size_t(2 * i + 1)] = open || kept ? noise : 0.0f;
    }
    for (long period = 0; (double(period) + 1) * 0.130 < 4 - 0.1; ++period)
        filled += period % 3 == 1 && period * 0.130 + 0.080 > 0.1;
    EXPECT_EQ(judged(gated, gated.stereo).gapFills, 0);
    const HighBandFaults h = judged(gated, render);
    EXPECT_EQ(h.gapFills, filled);
    EXPECT_EQ(h.clicks, 0);
}

TEST(StretchFaultMeasure, HolesCutIntoAResamplingAreFoundWhereTheyWereCutAndNoneElse) {
    // A plain resampling follows its input's level exactly, decays and gates
    // and all: no hole at any ratio, on any material.
    const double seconds = 4;
    const std::vector<Material> materials = {drumLoop(44100, seconds), mixedTrack(44100, seconds), ambientPassage(44100, seconds),
                                             gatedSynth(44100, seconds), flams(44100, seconds), chord(44100, 3)};
    for (const double percent : {-30.0, -16.0, -8.0, 8.0, 16.0, 30.0}) {
        const double tempo = 1 + percent / 100;
        for (const Material& m : materials) {
            SCOPED_TRACE(m.name + " at " + std::to_string(percent) + " %");
            const std::vector<float> plain = resampled(m, tempo);
            const Holes h = findHoles(m.stereo.data(), m.frames(), plain.data(), long(plain.size() / 2), m.rate, tempo);
            EXPECT_EQ(h.holes, 0) << "first at " << (h.times.empty() ? 0.0 : h.times.front()) << " s";
            EXPECT_NEAR(h.offset, 0.0, 0.0011);
        }
        // Dips of 15 dB and 25 ms cut into the mix and the chord played 4 ms
        // late: each is one hole where it was cut, nothing else is. (The mix's
        // quietest level near a dip lies up to 5 dB under its level there, so
        // a dip reads 10 to 15 dB deep, and a chord beats.)
        for (const Material& m : {materials[1], materials[5]}) {
            SCOPED_TRACE(m.name + " with holes at " + std::to_string(percent) + " %");
            std::vector<float> render = resampled(m, tempo);
            const long shift = 2 * long(0.004 * m.rate);
            std::copy_backward(render.begin(), render.end() - shift, render.end());
            std::fill(render.begin(), render.begin() + shift, 0.0f);
            std::vector<double> cuts = holeCutTimes(m, tempo);
            for (double& t : cuts) t += 0.004;
            ASSERT_GE(cuts.size(), 5u);
            cutHoles(render, m.rate, cuts);
            const Holes h = findHoles(m.stereo.data(), m.frames(), render.data(), long(render.size() / 2), m.rate, tempo);
            EXPECT_NEAR(h.offset, 0.004, 0.0011) << "the render's delay is taken off";
            ASSERT_EQ(h.holes, int(cuts.size())) << ::testing::PrintToString(h.times) << " cut at " << ::testing::PrintToString(cuts);
            for (size_t k = 0; k < cuts.size(); ++k) {
                EXPECT_NEAR(h.times[k], cuts[k], 0.010) << "hole " << k;
                EXPECT_GE(h.depthsDb[k], 9.0) << "hole " << k;
                EXPECT_LE(h.depthsDb[k], 18.0) << "hole " << k;
                EXPECT_GE(h.lengthsMs[k], 12.4) << "hole " << k;
            }
        }
    }
}

TEST(StretchFaultMeasure, ASpuriousToneUnderAChordReadsItsLevel) {
    const Material triad = majorTriad(44100, 4);
    EXPECT_LT(spuriousPeakDb(triad.stereo.data(), triad.frames(), triad), -90.0) << "a clean chord";
    std::vector<float> spoilt = triad.stereo;
    for (long i = 0; i < triad.frames(); ++i) {
        const float tone = float(0.002 * std::sin(2 * std::numbers::pi * 474 * double(i) / triad.rate));  // -40 dB
        spoilt[size_t(2 * i)] += tone, spoilt[size_t(2 * i + 1)] += tone;
    }
    EXPECT_NEAR(spuriousPeakDb(spoilt.data(), triad.frames(), triad), -40.0, 1.0);
}

}  // namespace
