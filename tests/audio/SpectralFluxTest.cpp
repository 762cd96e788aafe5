// The stretcher's spectral onset finder on its own: a soft note entering
// while louder ones ring, which barely moves any band's energy, is found once
// and placed near its start; held and wavering tones give no onset; and a
// reset leaves nothing of what it heard before.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "audio/rt/SpectralFlux.h"

namespace {

using velmora::rt::SpectralFlux;

constexpr int kRate = 44100;
constexpr double kTwoPi = 2 * std::numbers::pi;

// Every onset the finder reports over a mono signal, fed hop by hop as the
// stretcher feeds it; one that takes the place of the last takes it here too.
std::vector<int64_t> onsetsOf(SpectralFlux& flux, const std::vector<float>& mono) {
    std::vector<int64_t> found;
    for (int64_t end = SpectralFlux::kWindow; end <= int64_t(mono.size()); end += SpectralFlux::kHop) {
        const int64_t onset = flux.push(mono.data() + end - SpectralFlux::kWindow, end);
        if (onset < 0 || flux.within()) continue;  // an attack within the last onset's, no onset of its own
        if (flux.replacesLast() && !found.empty()) found.pop_back();
        found.push_back(onset);
    }
    return found;
}

std::unique_ptr<SpectralFlux> finder() {
    auto flux = std::make_unique<SpectralFlux>();
    flux->configure(kRate);
    flux->reset();
    return flux;
}

// A loud major chord held throughout.
std::vector<float> heldChord(double seconds) {
    std::vector<float> x(size_t(seconds * kRate));
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = double(i) / kRate;
        for (const double f : {261.63, 329.63, 392.00, 523.25}) x[i] += float(0.2 * std::sin(kTwoPi * f * t));
    }
    return x;
}

// Adds a soft note at `at` seconds: three harmonics of `f` (or as many as
// given), a 2 ms attack, then a slow decay, as a piano's note does under a
// held chord.
void addNote(std::vector<float>& x, double at, double f, double level, int harmonics = 3) {
    for (size_t i = size_t(at * kRate); i < x.size(); ++i) {
        const double t = double(i) / kRate - at;
        const double envelope = level * std::min(1.0, t / 0.002) * std::exp(-t / 0.8);
        for (int h = 1; h <= harmonics; ++h) x[i] += float(envelope / h * std::sin(kTwoPi * f * h * t));
    }
}

TEST(SpectralFlux, FindsEachSoftNoteOverALoudChordOnceNearItsStart) {
    // Each note about 13 dB under the chord; the last two, 10 ms apart, are one onset.
    std::vector<float> x = heldChord(3.5);
    const double notes[] = {0.8, 1.4, 1.9, 2.6};
    const double pitches[] = {587.33, 440.0, 698.46, 493.88};
    for (int n = 0; n < 4; ++n) addNote(x, notes[n], pitches[n], 0.08);
    addNote(x, 2.61, 659.25, 0.08);
    auto flux = finder();
    const std::vector<int64_t> found = onsetsOf(*flux, x);
    ASSERT_EQ(found.size(), 4u) << "one onset per note, none from the held chord";
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(notes[n]);
        // The stretcher places an onset on its attack from here when a band
        // shows it, and from this estimate alone when none does.
        EXPECT_NEAR(double(found[size_t(n)]) / kRate, notes[n], 0.003) << "s, the onset against the note's start";
    }
}

TEST(SpectralFlux, AStrongAttackJustAfterAFaintOneTakesItsPlace) {
    // A faint high tone 20-30 ms ahead of a loud bass note rich in harmonics
    // (a precursor, as an encoder's pre-echo or a grace note): the onset is the
    // loud note's, or played from the faint one's place the note would land
    // 6-13 ms early when slowed down by 30 %.
    std::vector<float> x = heldChord(3.5);
    const double notes[] = {0.8, 1.6, 2.4};
    const double leadsMs[] = {20, 25, 30};
    for (int n = 0; n < 3; ++n) {
        addNote(x, notes[n] - leadsMs[n] / 1000, 5274.0 * (1 + 0.12 * n), 0.005, 1);
        addNote(x, notes[n], 110.0 * (n + 1), 0.2, 12);
    }
    auto flux = finder();
    const std::vector<int64_t> found = onsetsOf(*flux, x);
    ASSERT_EQ(found.size(), 3u) << "one onset per pair";
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(notes[n]);
        EXPECT_NEAR(double(found[size_t(n)]) / kRate, notes[n], 0.003) << "s, the onset against the loud note's start";
    }
}

TEST(SpectralFlux, ASecondNoteAsLoudCloseBehindAnotherIsFoundApart) {
    // Two notes as loud 26-29 ms apart, within the gap of the first: two
    // attacks, each to be timed on its own (played from the first one's
    // segment, slowed down by 30 %, the second would land 8-12 ms early).
    std::vector<float> x = heldChord(3.5);
    const double pairs[] = {0.8, 1.6, 2.4}, pairMs[] = {26, 28, 29};
    const double first[] = {587.33, 698.46, 493.88}, second[] = {783.99, 880.0, 659.25};
    for (int n = 0; n < 3; ++n) addNote(x, pairs[n], first[n], 0.08), addNote(x, pairs[n] + pairMs[n] / 1000, second[n], 0.08);
    auto merged = finder();
    ASSERT_EQ(onsetsOf(*merged, x).size(), 3u) << "the fixture's second notes hidden in the first ones' gap";
    auto flux = std::make_unique<SpectralFlux>();
    flux->configure(kRate, int(0.024 * kRate), 0.5f, 1.0f);
    flux->reset();
    const std::vector<int64_t> found = onsetsOf(*flux, x);
    ASSERT_EQ(found.size(), 6u) << "each note of a pair";
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_NEAR(double(found[size_t(2 * n)]) / kRate, pairs[n], 0.003);
        EXPECT_NEAR(double(found[size_t(2 * n + 1)]) / kRate, pairs[n] + pairMs[n] / 1000, 0.003);
    }
}

TEST(SpectralFlux, HeldAndWaveringTonesGiveNoOnset) {
    // A wavering voice's partials glide from bin to bin: each is compared with
    // its neighbouring bins two hops before, so the glide is no onset.
    std::vector<float> voice(size_t(3 * kRate));
    double phase = 0;
    for (size_t i = 0; i < voice.size(); ++i) {
        const double t = double(i) / kRate;
        const double f = 220 * std::pow(2.0, 50.0 / 1200 * std::sin(kTwoPi * 5.5 * t));
        phase += kTwoPi * f / kRate;
        for (int h = 1; h <= 6; ++h) voice[i] += float(0.3 / h * std::sin(h * phase));
    }
    for (const auto& [name, x] : {std::pair{"held chord", heldChord(3)}, std::pair{"voice with vibrato", voice}}) {
        SCOPED_TRACE(name);
        auto flux = finder();
        EXPECT_TRUE(onsetsOf(*flux, x).empty());
    }
}

TEST(SpectralFlux, AResetLeavesNothingOfWhatItHeardBefore) {
    // A loop played again from its start after a reset: frames count from the
    // reset, so an onset remembered from the first pass would hide every note
    // at the same frames of the second.
    std::vector<float> x = heldChord(2.5);
    for (const double at : {0.6, 1.1, 1.7, 2.2}) addNote(x, at, 587.33 * at, 0.08);
    auto fresh = finder();
    const std::vector<int64_t> first = onsetsOf(*fresh, x);
    ASSERT_EQ(first.size(), 4u);
    auto looped = finder();
    onsetsOf(*looped, x);
    looped->reset();
    EXPECT_EQ(onsetsOf(*looped, x), first);
}

}  // namespace
