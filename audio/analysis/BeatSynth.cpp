/*
 * Synthesizes a drum track at an exactly known tempo. barOf gives one four-beat bar of hits for a
 * pattern, and drumSample and drumLength shape each hit. renderBeatTrack lays that bar end to end
 * from startOffset, adds an optional chord pad and Gaussian noise, then copies the mono mix to
 * both channels. A single noise burst from the seeded generator is reused by every snare and hat
 * hit, so equal specs render identical tracks.
 */
#include "audio/analysis/BeatSynth.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace velmora {

namespace {

enum class Drum { Click, Kick, Snare, Hat };

struct Hit {
    double beat;  // position in beats from the start of a bar
    Drum drum;
    float gain;
};

// Beats run 0 to 4 within a bar, and fractional beats are allowed: Swung's 1 + 2/3 puts a kick two
// thirds of the way through beat 2. An unlisted pattern yields no hits, leaving only pad and
// noise.
std::vector<Hit> barOf(BeatPattern p) {
    switch (p) {
    case BeatPattern::Click:
        return {{0, Drum::Click, 0.6f}, {1, Drum::Click, 0.6f}, {2, Drum::Click, 0.6f}, {3, Drum::Click, 0.6f}};
    case BeatPattern::Kick:
        return {{0, Drum::Kick, 0.8f}, {1, Drum::Kick, 0.8f}, {2, Drum::Kick, 0.8f}, {3, Drum::Kick, 0.8f}};
    case BeatPattern::FullKit: {
        std::vector<Hit> h{{0, Drum::Kick, 0.8f}, {2, Drum::Kick, 0.8f}, {1, Drum::Snare, 0.5f}, {3, Drum::Snare, 0.5f}};
        for (int i = 0; i < 8; ++i) h.push_back({i * 0.5, Drum::Hat, i % 2 ? 0.15f : 0.25f});
        return h;
    }
    case BeatPattern::HalfTime: {
        std::vector<Hit> h{{0, Drum::Kick, 0.8f}, {2, Drum::Snare, 0.6f}};
        for (int i = 0; i < 4; ++i) h.push_back({double(i), Drum::Hat, 0.12f});
        return h;
    }
    case BeatPattern::Syncopated: {
        std::vector<Hit> h{{0, Drum::Kick, 0.8f}, {1.5, Drum::Kick, 0.7f}, {2.5, Drum::Kick, 0.7f},
                           {1, Drum::Snare, 0.5f}, {3, Drum::Snare, 0.5f}};
        for (int i = 0; i < 4; ++i) h.push_back({i + 0.5, Drum::Hat, 0.2f});
        return h;
    }
    case BeatPattern::Swung: {
        std::vector<Hit> h{{0, Drum::Kick, 0.8f}, {1 + 2.0 / 3.0, Drum::Kick, 0.7f}, {2 + 2.0 / 3.0, Drum::Kick, 0.7f},
                           {1, Drum::Snare, 0.5f}, {3, Drum::Snare, 0.5f}};
        for (int i = 0; i < 4; ++i) h.push_back({i + 2.0 / 3.0, Drum::Hat, 0.2f});
        return h;
    }
    }
    return {};
}

// One drum sound at time t seconds after its start; `noise` is a fixed burst
// of white noise so every hit of a drum sounds the same.
float drumSample(Drum d, double t, const std::vector<float>& noise, int rate) {
    // The noise index is the sample offset within the hit. Past the 0.6 s burst it reads 0, but
    // the snare (0.5 s) and hat (0.15 s) lengths stay inside it.
    const auto idx = static_cast<size_t>(t * rate);
    const float n = idx < noise.size() ? noise[idx] : 0.0f;
    switch (d) {
    case Drum::Click:
        return static_cast<float>(std::sin(2 * M_PI * 1500 * t) * std::exp(-t / 0.004));
    case Drum::Kick: {
        // A pitch sweep from 150 Hz down to 50 Hz, phase integrated.
        const double phase = 2 * M_PI * (50 * t + 100 * 0.03 * (1 - std::exp(-t / 0.03)));
        return static_cast<float>(std::sin(phase) * std::exp(-t / 0.18));
    }
    case Drum::Snare:
        return static_cast<float>((0.6 * n + 0.4 * std::sin(2 * M_PI * 190 * t)) * std::exp(-t / 0.07));
    case Drum::Hat:
        return static_cast<float>(n * std::exp(-t / 0.02));
    }
    return 0;
}

double drumLength(Drum d) {
    switch (d) {
    case Drum::Click: return 0.04;
    case Drum::Kick: return 0.9;
    case Drum::Snare: return 0.5;
    case Drum::Hat: return 0.15;
    }
    return 0;
}

}  // namespace

std::string beatPatternName(BeatPattern p) {
    switch (p) {
    case BeatPattern::Click: return "click";
    case BeatPattern::Kick: return "kick";
    case BeatPattern::FullKit: return "full kit";
    case BeatPattern::HalfTime: return "half-time";
    case BeatPattern::Syncopated: return "syncopated";
    case BeatPattern::Swung: return "swung";
    }
    return "?";
}

std::vector<float> renderBeatTrack(const BeatTrackSpec& spec) {
    const int rate = spec.sampleRate;
    // Truncated, so 30 s at 44100 Hz gives 1,323,000 frames.
    const size_t frames = static_cast<size_t>(spec.seconds * rate);
    std::vector<float> mono(frames, 0.0f);
    std::mt19937 rng(spec.seed);
    std::uniform_real_distribution<float> uni(-1.0f, 1.0f);

    // Hi-hat and snare noise: differentiated white noise, brighter than plain noise.
    std::vector<float> burst(static_cast<size_t>(0.6 * rate));
    float prev = 0;
    for (float& v : burst) {
        const float w = uni(rng);
        // Each value is the difference of two successive uniform draws, which tilts the spectrum
        // toward high frequencies.
        v = 0.7f * (w - prev);
        prev = w;
    }

    const double beatSeconds = 60.0 / spec.bpm;
    const std::vector<Hit> bar = barOf(spec.pattern);
    for (int barIndex = 0;; ++barIndex) {
        // At 120 bpm a bar lasts 2 s, so with a 0.1 s offset bars start at 0.1, 2.1, 4.1 s. The
        // loop stops at the first bar starting at or past the end.
        const double barStart = spec.startOffset + barIndex * 4 * beatSeconds;
        if (barStart >= spec.seconds) break;
        for (const Hit& h : bar) {
            const double t0 = barStart + h.beat * beatSeconds;
            // Rounding up gives the first sample at or after t0, so drumSample never sees negative
            // time. The fractional remainder is kept in t, which preserves the exact tempo.
            const auto first = static_cast<size_t>(std::ceil(t0 * rate));
            // Hits running past the track end are cut off; when first is not below last, nothing
            // is added.
            const auto last = std::min(frames, static_cast<size_t>((t0 + drumLength(h.drum)) * rate));
            for (size_t i = first; i < last; ++i)
                mono[i] += h.gain * drumSample(h.drum, static_cast<double>(i) / rate - t0, burst, rate);
        }
    }

    if (spec.padLevel > 0) {
        // Two chords (A minor, F major) swapping every two bars, with a soft attack.
        static const double chords[2][3] = {{220.0, 261.63, 329.63}, {174.61, 220.0, 261.63}};
        const double chordSeconds = 8 * beatSeconds;
        for (size_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / rate;
            const double sinceStart = std::max(0.0, t - spec.startOffset);
            // A chord lasts eight beats. At 120 bpm that is 4 s, so t = 5.1 s with a 0.1 s offset
            // gives chord 1, 1.0 s in, envelope 1.
            const auto chord = static_cast<size_t>(sinceStart / chordSeconds) % 2;
            const double inChord = std::fmod(sinceStart, chordSeconds);
            // The envelope ramps from 0 over 0.4 s after each change. Before startOffset
            // sinceStart is 0, so the pad is silent there.
            const double env = std::min(1.0, inChord / 0.4);
            double s = 0;
            for (double f : chords[chord]) s += std::sin(2 * M_PI * f * t);
            // Dividing by 3 keeps the three-sine sum within ±padLevel.
            mono[i] += static_cast<float>(spec.padLevel * env * s / 3);
        }
    }
    if (spec.noiseLevel > 0) {
        // Drawn from the same generator after the burst, so the noise bed also follows the seed.
        std::normal_distribution<float> gauss(0.0f, spec.noiseLevel);
        for (float& v : mono) v += gauss(rng);
    }

    std::vector<float> stereo(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        stereo[2 * i] = mono[i];
        stereo[2 * i + 1] = mono[i];
    }
    return stereo;
}

}  // namespace velmora
