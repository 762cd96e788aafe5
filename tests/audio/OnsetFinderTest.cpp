// The stretcher's onset finder on its own, fed as the stretcher feeds it:
// each hit or note is found once, on its attack; a second stroke 15 to 35 ms
// behind another is found apart from it; held, wavering and gliding tones
// give none; and a file at 48 kHz gives the same onsets, at the same times,
// as one at 44.1 kHz.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "audio/rt/OnsetFinder.h"
#include "audio/rt/StretchInput.h"
#include "audio/rt/StretchScaler.h"
#include "bench/stretch/StretchMaterial.h"
#include "common/MaterialSource.h"

namespace {

using namespace velmora;
using namespace velmora::test;

// Every onset the finder reports in `m` (seconds), the input pulled block by
// block and its old frames dropped as the stretcher does; an onset is taken
// once the input is well past it, as the stretcher takes it when it is due.
std::vector<double> onsetsFound(const Material& m) {
    const rt::StretchTuning tuning;
    rt::StretchScaler scaler(tuning);  // works out the tuning in frames at the file's rate
    scaler.setMixRate(m.rate);
    scaler.configure(1.0, 0.7);
    const rt::StretchSizes& sizes = scaler.sizes();
    auto input = std::make_unique<rt::StretchInput>();
    input->configure(sizes.taps, tuning.fractionBeta);
    input->reset();
    auto finder = std::make_unique<rt::OnsetFinder>(*input);
    finder->configure(tuning, sizes, m.rate);
    finder->reset();
    MaterialSource src;
    src.m = &m;
    std::vector<double> found;
    constexpr int64_t kTaken = 8192;  // frames behind the input's end
    auto take = [&](int64_t before) {
        for (; finder->pending() > 0 && finder->first() < before; finder->dropFirst()) found.push_back(double(finder->first()) / m.rate);
    };
    while (input->end() < m.frames() + 2 * rt::OnsetFinder::kPlacingFrames) {
        if (!input->hasRoom()) input->dropBefore(input->end() - kTaken);
        input->pull(src);
        finder->examine();
        take(input->end() - kTaken);
    }
    take(INT64_MAX);
    return found;
}

// How the onsets found match the material's: each known onset with the one
// found nearest it within `windowMs` (once), the rest extra.
struct Match {
    std::vector<double> errorsMs;  // per known onset: found minus known, NaN when none was found near
    std::vector<double> extra;     // seconds
};
Match matched(const std::vector<double>& known, const std::vector<double>& found, double windowMs, double from = 0.1) {
    Match r;
    std::vector<bool> used(found.size(), false);
    for (const double k : known) {
        if (k < from) continue;
        size_t best = found.size();
        for (size_t j = 0; j < found.size(); ++j)
            if (!used[j] && std::fabs(found[j] - k) * 1000 <= windowMs && (best == found.size() || std::fabs(found[j] - k) < std::fabs(found[best] - k)))
                best = j;
        if (best < found.size()) used[best] = true;
        r.errorsMs.push_back(best < found.size() ? (found[best] - k) * 1000 : std::nan(""));
    }
    for (size_t j = 0; j < found.size(); ++j)
        if (!used[j] && found[j] >= from) r.extra.push_back(found[j]);
    return r;
}

constexpr double kTwoPi = 2 * std::numbers::pi;

// A small portable noise source, so every build makes the same fixture.
struct Noise {
    uint32_t state = 0x9e3779b9u;
    double next() {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        return double(state) / 2147483648.0 - 1.0;
    }
};

// Adds `f(t)` (t: seconds from `at`) to both channels for `length` seconds.
template <typename F>
void add(Material& m, double at, double length, F&& f) {
    const long first = std::lround(at * m.rate);
    for (long i = 0; i < std::lround(length * m.rate) && first + i < m.frames(); ++i) {
        const float v = float(f(double(i) / m.rate));
        m.stereo[size_t(2 * (first + i))] += v, m.stereo[size_t(2 * (first + i) + 1)] += v;
    }
}

// A kick or a tom each followed `lagMs` later by a closed hi-hat, over a
// soft bass, a strong stroke every 300 ms: the second onset plays inside the
// first one's tail.
Material strokesWithHats(int rate, const std::vector<double>& lagsMs) {
    Material m = silence("strokes", rate, 0.3 * double(lagsMs.size()) + 0.6);
    Noise noise;
    add(m, 0, double(m.frames()) / rate, [](double t) { return 0.05 * std::sin(kTwoPi * 55 * t); });
    for (size_t n = 0; n < lagsMs.size(); ++n) {
        const double at = 0.3 + 0.3 * double(n), lag = lagsMs[n] / 1000;
        if (n % 2 == 0) {
            double phase = 0;
            add(m, at, 0.25, [&](double t) {
                phase += kTwoPi * (50 + 90 * std::exp(-t / 0.025)) / rate;
                return 0.7 * std::exp(-t / 0.03) * std::sin(phase);
            });
        } else {
            add(m, at, 0.25, [&](double t) {
                const double stick = t < 0.002 ? 0.2 * noise.next() * (1 - t / 0.002) : 0.0;
                return 0.5 * std::exp(-t / 0.06) * std::sin(kTwoPi * 120 * t) + stick;
            });
        }
        double x1 = 0, x2 = 0;
        add(m, at + lag, 0.08, [&](double t) {
            const double x = noise.next(), bright = x - 2 * x1 + x2;  // twice differenced: most of it above 5 kHz
            x2 = x1, x1 = x;
            return 0.25 * std::exp(-t / 0.015) * bright;
        });
        m.onsets.push_back(at), m.onsets.push_back(at + lag);
    }
    return m;
}

// A tone that never starts anew: held, wavering in pitch or in level, or gliding.
Material steadyTone(int rate, double seconds, double vibratoCents, double tremoloDb, double glideOctaves) {
    Material m = silence("tone", rate, seconds);
    double phase = 0;
    add(m, 0, seconds, [&](double t) {
        const double hz = 220 * std::pow(2.0, glideOctaves * t / seconds + vibratoCents / 1200 * std::sin(kTwoPi * 5.5 * t));
        phase += kTwoPi * hz / rate;
        const double level = 0.3 * std::pow(10.0, tremoloDb / 20 * std::sin(kTwoPi * 4 * t));
        return level * (std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.25 * std::sin(3 * phase));
    });
    return m;
}

// The known onsets missed (NaN), found too far off (ms), and the onsets found
// where there is none, over [0.1 s, the end - 0.1 s].
void expectFound(const Material& m, double toleranceMs, size_t extraAllowed) {
    const std::vector<double> found = onsetsFound(m);
    std::vector<double> inside;
    for (const double t : found)
        if (t < double(m.frames()) / m.rate - 0.1) inside.push_back(t);
    const Match r = matched(m.onsets, inside, 10);
    for (size_t k = 0, i = 0; k < m.onsets.size(); ++k) {
        if (m.onsets[k] < 0.1) continue;
        EXPECT_LE(std::fabs(r.errorsMs[i]), toleranceMs) << "ms off (NaN: not found), the onset at " << m.onsets[k] << " s";
        ++i;
    }
    EXPECT_LE(r.extra.size(), extraAllowed) << "onsets found where there is none, the first at "
                                            << (r.extra.empty() ? 0.0 : r.extra.front()) << " s";
}

TEST(OnsetFinder, EachHitOrNoteIsFoundOnceOnItsAttack) {
    // Hi-hats inside a snare's tail and ghost snares 12 dB down; soft piano
    // notes over louder ones still ringing (the spectrum finds those). A
    // snare's rattle may rise once like a stroke of its own.
    for (const int rate : {44100, 48000}) {
        for (const Material& m : {drumLoop(rate, 4), pianoNotes(rate, 4)}) {
            SCOPED_TRACE(testing::Message() << m.name << " at " << rate << " Hz");
            expectFound(m, 2.5, m.name == "drums" ? 1 : 0);
        }
    }
}

TEST(OnsetFinder, ASecondStrokeBehindAnotherIsFoundApartOnItsAttack) {
    // A hat 20 to 35 ms behind a kick or a tom: merged with the first, it
    // would play inside the first one's segment at the track's pace, off its
    // time when the tempo changes.
    for (const int rate : {44100, 48000}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        expectFound(strokesWithHats(rate, {20, 25, 30, 35, 20, 25, 30, 35}), 1.5, 0);
    }
}

TEST(OnsetFinder, AStrokeFifteenMsAheadOfAHatIsFoundToo) {
    // Slowing down (as the finder is fed here), the hat rises while the
    // stroke's start is still looked for: weighed with it, the hat's attack
    // would place the stroke's onset, and the stroke would play under the
    // segment before.
    for (const int rate : {44100, 48000}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        expectFound(strokesWithHats(rate, {15, 15, 15, 15}), 1.5, 0);
    }
}

// A loud held chord (C major with its octave) for `seconds`.
Material heldChord(const char* name, int rate, double seconds) {
    Material m = silence(name, rate, seconds);
    add(m, 0, seconds, [](double t) {
        double x = 0;
        for (const double f : {261.63, 329.63, 392.00, 523.25}) x += 0.2 * std::sin(kTwoPi * f * t);
        return x;
    });
    return m;
}

// Adds a note from `at` to the end: `harmonics` harmonics of `f`, a 2 ms attack, a slow decay.
void addNote(Material& m, double at, double f, double level, int harmonics) {
    add(m, at, double(m.frames()) / m.rate - at, [=](double t) {
        const double envelope = level * std::min(1.0, t / 0.002) * std::exp(-t / 0.8);
        double x = 0;
        for (int h = 1; h <= harmonics; ++h) x += envelope / h * std::sin(kTwoPi * f * h * t);
        return x;
    });
}

// Over a loud held chord, pairs of notes as loud 26 to 29 ms apart: no
// band's energy shows the second over the first one's, only the spectrum.
Material notePairsOverAChord(int rate) {
    Material m = heldChord("pairs", rate, 3.2);
    const double pairMs[] = {26, 28, 29}, first[] = {587.33, 698.46, 523.25}, second[] = {783.99, 880.0, 659.25};
    for (int n = 0; n < 3; ++n) {
        const double at = 0.8 * (n + 1), behind = at + pairMs[n] / 1000;
        addNote(m, at, first[n], 0.08, 3), addNote(m, behind, second[n], 0.08, 3);
        m.onsets.push_back(at), m.onsets.push_back(behind);
    }
    return m;
}

TEST(OnsetFinder, ASecondNoteAsLoudCloseBehindAnotherIsFoundApartSlowingDown) {
    // Played inside the first one's segment, the second note would land
    // 8-12 ms early at -30 %.
    for (const int rate : {44100, 48000}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        expectFound(notePairsOverAChord(rate), 3, 0);
    }
}

// A held chord with loud bass notes rich in harmonics, each with a faint high
// tone 15 or 25 ms ahead of it (a precursor: an encoder's pre-echo, a grace
// note); the bass notes are the onsets.
Material bassNotesWithPrecursors(int rate) {
    Material m = heldChord("precursors", rate, 2.5);
    const double leadsMs[] = {15, 25};
    for (int n = 0; n < 2; ++n) {
        const double at = 0.8 * (n + 1);
        addNote(m, at - leadsMs[n] / 1000, 5274.0 * (1 + 0.12 * n), 0.005, 1);
        addNote(m, at, 110.0 * (n + 1), 0.2, 12);
        m.onsets.push_back(at);
    }
    return m;
}

TEST(OnsetFinder, AStrongAttackJustAfterAFaintOneIsTheOnset) {
    // Played from the faint one's place, the strong attack would land 6-13 ms
    // early when slowed down by 30 %, at the track's pace inside its segment.
    for (const int rate : {44100, 48000}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        expectFound(bassNotesWithPrecursors(rate), 3, 0);
    }
}

// Over a soft bass, a hit every 300 ms whose noise swells to its loudest over
// `riseMs` (a brush, a reversed cymbal's end, a roll's stroke), with an
// encoder's pre-echo 35 dB under it for the 5 ms before it.
Material swellingHits(int rate, double riseMs) {
    Material m = silence("swells", rate, 2.4);
    Noise noise;
    add(m, 0, 2.4, [](double t) { return 0.05 * std::sin(kTwoPi * 55 * t); });
    for (int n = 0; n < 6; ++n) {
        const double at = 0.4 + 0.3 * n;
        add(m, at - 0.005, 0.005, [&](double) { return 0.6 * std::pow(10.0, -35.0 / 20) * noise.next(); });
        add(m, at, 0.2, [&](double t) {
            const double rise = std::min(1.0, t / (riseMs / 1000)), fall = std::exp(-std::max(0.0, t - riseMs / 1000) / 0.05);
            return 0.6 * rise * fall * noise.next();
        });
        m.onsets.push_back(at);
    }
    return m;
}

TEST(OnsetFinder, AHitIsFoundWhereItsRiseBeginsNotWhereItIsLoud) {
    // Placed where the swell is loud, its first rise plays ahead of its
    // segment: slowed down that rise lands late and clicks at the seam.
    // The pre-echo before it, far softer, is left out.
    for (const int rate : {44100, 48000}) {
        for (const double riseMs : {4.0, 8.0, 12.0}) {
            SCOPED_TRACE(testing::Message() << riseMs << " ms rise at " << rate << " Hz");
            expectFound(swellingHits(rate, riseMs), 2, 0);
        }
    }
}

TEST(OnsetFinder, HeldWaveringAndGlidingTonesGiveNoOnset) {
    struct Case {
        const char* name;
        double vibratoCents, tremoloDb, glideOctaves;
    };
    for (const int rate : {44100, 48000}) {
        for (const Material& m : {vibratoTone(rate, 3), chord(rate, 3), majorTriad(rate, 3)}) {
            SCOPED_TRACE(testing::Message() << m.name << " at " << rate << " Hz");
            expectFound(m, 0, 0);
        }
        for (const Case& c : {Case{"held", 0, 0, 0}, Case{"vibrato of 80 cents", 80, 0, 0}, Case{"tremolo of 4 dB", 0, 4, 0},
                              Case{"gliding an octave", 0, 0, 1}}) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << rate << " Hz");
            expectFound(steadyTone(rate, 3, c.vibratoCents, c.tremoloDb, c.glideOctaves), 0, 0);
        }
    }
}

}  // namespace
