#include "audio/analysis/BeatSynth.h"
#include "audio/analysis/BpmAnalyzer.h"

#include <gtest/gtest.h>

#include <QString>
#include <cctype>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace velmora {
namespace {

double foldedTruth(double bpm) {
    while (bpm < BpmAnalyzer::kMinBpm) bpm *= 2;
    while (bpm >= BpmAnalyzer::kMaxBpm) bpm /= 2;
    return bpm;
}

double analyse(const std::vector<float>& stereo, int rate, size_t block = 4096) {
    BpmAnalyzer a(rate);
    const size_t frames = stereo.size() / 2;
    for (size_t at = 0; at < frames; at += block) a.feed(stereo.data() + 2 * at, std::min(block, frames - at));
    return a.result();
}

std::vector<float> track(double bpm, BeatPattern p, double seconds = 20, int rate = 44100) {
    BeatTrackSpec s;
    s.bpm = bpm;
    s.pattern = p;
    s.seconds = seconds;
    s.sampleRate = rate;
    s.noiseLevel = 0.03f;
    s.padLevel = 0.2f;
    return renderBeatTrack(s);
}

struct TempoCase {
    BeatPattern pattern;
    double bpm;
    int rate;
    double seconds = 20;
};

// A case's name in the test list: "…/OfAHalfTimeBeatAt104_96BpmSampledAt32000Hz",
// with "For30Seconds" when the track is longer than usual.
std::string tempoCaseName(const ::testing::TestParamInfo<TempoCase>& info) {
    std::string pattern;
    bool upper = true;
    for (char ch : beatPatternName(info.param.pattern)) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
            upper = true;
            continue;
        }
        pattern += upper ? char(std::toupper(static_cast<unsigned char>(ch))) : ch;
        upper = false;
    }
    const std::string bpm = QString::number(info.param.bpm).replace(QLatin1Char('.'), QLatin1Char('_')).toStdString();
    std::string name = "OfA" + pattern + "BeatAt" + bpm + "BpmSampledAt" + std::to_string(info.param.rate) + "Hz";
    if (info.param.seconds != 20) name += "For" + std::to_string(int(info.param.seconds)) + "Seconds";
    return name;
}

class BpmAccuracy : public ::testing::TestWithParam<TempoCase> {};

// Every pattern over the whole tempo range, with a noise bed and a chord pad,
// at the three rates MP3s come in: within 0.05 BPM of the folded truth.
TEST_P(BpmAccuracy, FindsTempoWithinFiveHundredths) {
    const TempoCase c = GetParam();
    const double got = analyse(track(c.bpm, c.pattern, c.seconds, c.rate), c.rate);
    EXPECT_NEAR(got, foldedTruth(c.bpm), 0.05) << beatPatternName(c.pattern) << " at " << c.bpm << " BPM, " << c.rate << " Hz, " << c.seconds << " s";
}

INSTANTIATE_TEST_SUITE_P(
    EveryPatternAndTempo, BpmAccuracy,
    ::testing::Values(TempoCase{BeatPattern::Click, 70.0, 44100}, TempoCase{BeatPattern::Click, 128.0, 48000},
                      TempoCase{BeatPattern::Kick, 84.2, 44100}, TempoCase{BeatPattern::Kick, 173.7, 32000},
                      TempoCase{BeatPattern::FullKit, 97.3, 48000}, TempoCase{BeatPattern::FullKit, 140.0, 44100},
                      TempoCase{BeatPattern::FullKit, 180.0, 44100}, TempoCase{BeatPattern::HalfTime, 74.37, 44100},
                      TempoCase{BeatPattern::HalfTime, 104.96, 32000}, TempoCase{BeatPattern::HalfTime, 160.5, 48000},
                      TempoCase{BeatPattern::Syncopated, 122.44, 44100}, TempoCase{BeatPattern::Syncopated, 166.14, 44100},
                      TempoCase{BeatPattern::Syncopated, 179.25, 48000}),
    tempoCaseName);

// Off-beat tracks whose beat period falls between analysis bins, where only a
// correct sub-bin refinement of the autocorrelation peaks lands within 0.05 BPM.
INSTANTIATE_TEST_SUITE_P(
    OffBeatBetweenBins, BpmAccuracy,
    ::testing::Values(TempoCase{BeatPattern::Syncopated, 144.44, 44100}, TempoCase{BeatPattern::Syncopated, 153.32, 44100},
                      TempoCase{BeatPattern::Syncopated, 157.76, 44100, 30}, TempoCase{BeatPattern::Syncopated, 160.35, 48000, 30},
                      TempoCase{BeatPattern::Swung, 144.81, 44100}, TempoCase{BeatPattern::Swung, 148.51, 48000, 30},
                      TempoCase{BeatPattern::Swung, 160.72, 44100}, TempoCase{BeatPattern::Swung, 162.57, 44100, 30}),
    tempoCaseName);

// Tempos an octave apart fold to one value, and every result lies in [87.5, 175).
TEST(BpmAnalyzerTest, FoldsOctavesIntoOneRange) {
    const double slow = analyse(track(72.5, BeatPattern::Kick, 15), 44100);
    const double fast = analyse(track(145.0, BeatPattern::Kick, 15), 44100);
    EXPECT_NEAR(slow, 145.0, 0.05);
    EXPECT_NEAR(fast, 145.0, 0.05);
    const double veryFast = analyse(track(176.5, BeatPattern::Click, 15), 44100);
    EXPECT_NEAR(veryFast, 88.25, 0.05);
    for (double v : {slow, fast, veryFast}) {
        EXPECT_GE(v, BpmAnalyzer::kMinBpm);
        EXPECT_LT(v, BpmAnalyzer::kMaxBpm);
    }
}

// Audio with no beat gives 0, not a made-up tempo.
TEST(BpmAnalyzerTest, NoBeatGivesZero) {
    const int rate = 44100;
    const size_t frames = 20 * rate;
    std::vector<float> silence(2 * frames, 0.0f);
    EXPECT_EQ(analyse(silence, rate), 0.0) << "silence";

    std::mt19937 rng(5);
    std::normal_distribution<float> gauss(0.0f, 0.1f);
    std::vector<float> noise(2 * frames);
    for (float& v : noise) v = gauss(rng);
    EXPECT_EQ(analyse(noise, rate), 0.0) << "white noise";

    std::vector<float> tone(2 * frames);
    for (size_t i = 0; i < frames; ++i)
        tone[2 * i] = tone[2 * i + 1] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440.0 * i / rate));
    EXPECT_EQ(analyse(tone, rate), 0.0) << "steady tone";
}

// Too little audio to hold a few beats gives 0; nothing fed gives 0 too.
TEST(BpmAnalyzerTest, ShortInputGivesZero) {
    EXPECT_EQ(analyse(track(120.0, BeatPattern::Kick, 3.0), 44100), 0.0);
    BpmAnalyzer empty(44100);
    empty.feed(nullptr, 100);
    empty.feed(nullptr, 0);
    EXPECT_EQ(empty.result(), 0.0);
    EXPECT_TRUE(empty.wantsMore());
}

// The answer does not depend on how the decoder cuts the audio into blocks,
// and asking for it midway does not disturb the analysis.
TEST(BpmAnalyzerTest, BlockSizeDoesNotChangeTheResult) {
    const auto audio = track(131.2, BeatPattern::FullKit, 12);
    const double whole = analyse(audio, 44100, audio.size() / 2);
    EXPECT_NEAR(whole, 131.2, 0.05);
    EXPECT_EQ(analyse(audio, 44100, 1), whole);
    EXPECT_EQ(analyse(audio, 44100, 1153), whole);

    BpmAnalyzer a(44100);
    const size_t half = audio.size() / 4;
    a.feed(audio.data(), half);
    (void)a.result();
    a.feed(audio.data() + 2 * half, audio.size() / 2 - half);
    EXPECT_EQ(a.result(), whole);
}

// A sample rate that cannot be real, or samples that are not numbers, give a
// clean answer instead of a crash or a poisoned result.
TEST(BpmAnalyzerTest, BadInputIsHandled) {
    for (int rate : {0, -44100, 100}) {
        BpmAnalyzer a(rate);
        const auto audio = track(120.0, BeatPattern::Kick, 6);
        a.feed(audio.data(), audio.size() / 2);
        EXPECT_EQ(a.result(), 0.0) << rate;
        EXPECT_FALSE(a.wantsMore()) << rate;
    }
    auto audio = track(118.0, BeatPattern::Kick, 15);
    for (size_t i = 1000; i < audio.size(); i += 44100) {
        audio[i] = std::numeric_limits<float>::quiet_NaN();
        audio[i + 1] = std::numeric_limits<float>::infinity();
    }
    EXPECT_NEAR(analyse(audio, 44100), 118.0, 0.05);
}

}  // namespace
}  // namespace velmora
