/*
 * Synthesises stereo test material and alters renders for checking a time-stretcher. Each
 * generator starts from silence() and sums voices into both channels through add(), which calls a
 * per-sample lambda with the time since that voice began. Generators with hits or notes push each
 * start time onto onsets and finish with sortOnsets. Voices within one material share a Noise by
 * reference, so the order of calls fixes every sample, and a fresh Noise per generator makes each
 * material repeat exactly. The last four functions change or plan changes to a render: decaying
 * steps, resampling, dips, and dip times kept clear of onsets.
 */
#include "StretchMaterial.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace velmora::test {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// A small portable noise source, so every build makes the same material.
struct Noise {
    // Xorshift state; the shifts keep a nonzero state nonzero, so the sequence never sticks at
    // zero.
    uint32_t state = 0x9e3779b9u;
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Maps the full 32-bit range onto [-1, 1).
        return float(state) / 2147483648.0f - 1.0f;
    }
};

// Twice-differenced noise: bright, most of it above 5 kHz.
struct BrightNoise {
    float x1 = 0, x2 = 0;
    float next(Noise& noise) {
        // The second difference has gain |2 - 2cos w|: zero at DC, 4 at Nyquist, so outputs can
        // reach about ±4.
        const float x = noise.next(), y = x - 2 * x1 + x2;
        x2 = x1, x1 = x;
        return y;
    }
};

// A two-pole band-pass (constant peak gain) at `hz` with quality `q`.
struct BandPass {
    double b0 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    BandPass(double hz, double q, int rate) {
        // Constant-0-dB-peak band-pass coefficients normalised by a0; b1 is zero for this design,
        // so it has no field.
        const double w = kTwoPi * hz / rate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
        b0 = alpha / a0, b2 = -alpha / a0, a1 = -2 * std::cos(w) / a0, a2 = (1 - alpha) / a0;
    }
    double operator()(double x) {
        const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

// Adds a mono signal to both channels from `start` (seconds) for `length` seconds.
template <typename F>
void add(Material& m, double start, double length, F&& sample) {
    // The start is rounded to a frame, and the length is clipped so writes end at the buffer's
    // end; a start past the end gives a negative n and adds nothing.
    const long first = long(std::lround(start * m.rate));
    const long n = std::min(long(length * m.rate), m.frames() - first);
    for (long i = 0; i < n; ++i) {
        // Frames are visited in order, so stateful lambdas (phase accumulators, filters, noise)
        // advance exactly once per frame.
        const float v = float(sample(double(i) / m.rate));
        m.stereo[size_t(2 * (first + i))] += v;
        m.stereo[size_t(2 * (first + i) + 1)] += v;
    }
}

void addKick(Material& m, double at, Noise& noise) {
    double phase = 0;
    // log(1000)/0.2 ≈ 34.5 per second, so exp(-34.5 × 0.2) = 1/1000.
    const double decay = std::log(1000.0) / 0.2;  // -60 dB at 200 ms
    add(m, at, 0.25, [&](double t) {
        // The pitch falls from 140 Hz toward 50 Hz with a 25 ms time constant; accumulating phase
        // keeps the sweep continuous.
        phase += kTwoPi * (50 + 90 * std::exp(-t / 0.025)) / m.rate;
        // Noise is drawn only in the first 2 ms, so this click also decides how far the shared
        // noise sequence advances.
        const double click = t < 0.002 ? 0.15 * noise.next() * (1 - t / 0.002) : 0.0;
        return 0.7 * std::exp(-decay * t) * std::sin(phase) + click;
    });
}

void addSnare(Material& m, double at, double level, Noise& noise) {
    // A new filter per hit starts with zero state, so one snare's ring never leaks into the next.
    BandPass band(3000, 0.6, m.rate);
    add(m, at, 0.9, [&](double t) {
        const double body = 0.35 * std::exp(-t / 0.035) * std::sin(kTwoPi * 185 * t);
        const double rattle = 1.2 * std::exp(-t / 0.1) * band(noise.next());  // the long tail
        return level * (body + rattle);
    });
}

void addHat(Material& m, double at, double level, Noise& noise) {
    BrightNoise bright;
    add(m, at, 0.12, [&](double t) { return level * 0.5 * std::exp(-t / 0.018) * bright.next(noise); });
}

void addPianoNote(Material& m, double at, double length, int midi, double velocity, Noise& noise) {
    // Equal temperament from MIDI 69 = 440 Hz; MIDI 60 gives about 261.6 Hz.
    const double f0 = 440 * std::pow(2.0, (midi - 69) / 12.0);
    double partials[12][3];  // frequency, amplitude, decay rate
    int count = 0;
    for (int k = 1; k <= 12 && count < 12; ++k) {
        // Stretched partials: at k = 12 the factor is sqrt(1.0576) ≈ 1.028, about 2.8% sharp.
        const double f = k * f0 * std::sqrt(1 + 0.0004 * k * k);
        // Partials stop at 0.4 × rate (17640 Hz at 44100), so high notes keep fewer than 12.
        if (f > 0.4 * m.rate) break;
        partials[count][0] = kTwoPi * f;
        partials[count][1] = velocity * 0.22 / std::pow(k, 1.1);
        // Higher partials die faster: k = 1 decays at about 0.93 per second, k = 12 at about 5.3.
        partials[count][2] = (0.8 + 0.6 * k) / 1.5;
        ++count;
    }
    add(m, at, length, [&](double t) {
        double v = 0;
        for (int k = 0; k < count; ++k) v += partials[k][1] * std::exp(-partials[k][2] * t) * std::sin(partials[k][0] * t);
        const double attack = std::min(1.0, t / 0.002);
        // Reaches zero exactly at t = length, ramping over the last 50 ms.
        const double release = std::min(1.0, (length - t) / 0.05);
        const double hammer = t < 0.006 ? velocity * 0.06 * noise.next() * (1 - t / 0.006) : 0.0;
        return attack * release * v + hammer;
    });
}

void sortOnsets(Material& m) {
    std::sort(m.onsets.begin(), m.onsets.end());
    // Needs sorted input. unique compares each time with the last one kept, so a time within 1 ms
    // of the kept one is dropped, including hats coinciding with kicks or snares.
    m.onsets.erase(std::unique(m.onsets.begin(), m.onsets.end(), [](double a, double b) { return b - a < 0.001; }),
                   m.onsets.end());
}

}  // namespace

Material silence(const char* name, int rate, double seconds) {
    Material m;
    m.name = name;
    m.rate = rate;
    // Frames are truncated from seconds × rate, and every later add() is bounded by this size.
    m.stereo.assign(2 * size_t(seconds * rate), 0.0f);
    return m;
}

Material drumLoop(int rate, double seconds) {
    Material m = silence("drums", rate, seconds);
    Noise noise;
    // A sixteenth at 128 BPM is 0.1171875 s.
    const double sixteenth = 60.0 / 128 / 4, start = 0.1;
    // A step is placed only while the next sixteenth ends before 0.3 s from the end, leaving room
    // for tails.
    for (int step = 0; start + (step + 1) * sixteenth < seconds - 0.3; ++step) {
        const double t = start + step * sixteenth;
        const int s = step % 16;
        // Kicks on steps 0, 8 and 10 of each 16-step bar.
        if (s == 0 || s == 8 || s == 10) addKick(m, t, noise), m.onsets.push_back(t);
        if (s == 4 || s == 12) addSnare(m, t, 1.0, noise), m.onsets.push_back(t);
        // A ghost snare half a sixteenth after the hi-hat, 12 dB down.
        if (s == 6 || s == 14) addSnare(m, t + sixteenth / 2, 0.25, noise), m.onsets.push_back(t + sixteenth / 2);
        // Every step gets a hat, louder on even steps; its onset duplicates any kick or snare
        // there until sortOnsets merges them.
        addHat(m, t, s % 2 == 0 ? 0.45 : 0.32, noise);
        m.onsets.push_back(t);
    }
    sortOnsets(m);
    return m;
}

Material vibratoTone(int rate, double seconds) {
    Material m = silence("vibrato", rate, seconds);
    m.vibratoBase = 220, m.vibratoHz = 5.5, m.vibratoCents = 50;
    double phase = 0;
    add(m, 0, seconds, [&](double t) {
        // ±50 cents around 220 Hz swings f0 between about 213.7 and 226.5 Hz.
        const double f0 = m.vibratoBase * std::pow(2.0, m.vibratoCents / 1200 * std::sin(kTwoPi * m.vibratoHz * t));
        phase += kTwoPi * f0 / rate;
        double v = 0;
        // At most 30 harmonics, each below 8 kHz; at about 226 Hz all 30 fit.
        for (int k = 1; k <= 30 && k * f0 < 8000; ++k) {
            const double f = k * f0;
            // Two vowel formants over a falling slope.
            const double gain = (1 + 3 * std::exp(-std::pow((f - 700) / 220, 2)) + 2 * std::exp(-std::pow((f - 1150) / 260, 2))) / k;
            v += gain * std::sin(k * phase);
        }
        // 80 ms fades at both ends avoid clicks at the edges.
        const double envelope = std::min({1.0, t / 0.08, (seconds - t) / 0.08});
        return 0.12 * envelope * v;
    });
    return m;
}

Material pianoNotes(int rate, double seconds) {
    Material m = silence("piano", rate, seconds);
    Noise noise;
    const double gaps[] = {0.30, 0.15, 0.45, 0.30, 0.22, 0.38, 0.15, 0.25};
    const int notes[] = {60, 64, 67, 72, 71, 67, 62, 65, 69, 74, 57, 64, 76, 59, 67, 70};
    const double velocities[] = {1.0, 0.5, 0.8, 0.35, 0.65, 0.9, 0.4, 0.7};
    double t = 0.1;
    // The arrays repeat with periods 16 and 8; notes stop 0.5 s before the end.
    for (int n = 0; t < seconds - 0.5; ++n) {
        // Gaps are at most 0.45 s while notes last up to 2.5 s, so notes ring into each other.
        const double length = std::min(2.5, seconds - t);
        addPianoNote(m, t, length, notes[n % 16], velocities[n % 8], noise);
        m.onsets.push_back(t);
        t += gaps[n % 8];
    }
    sortOnsets(m);
    return m;
}

Material chord(int rate, double seconds) {
    Material m = silence("chord", rate, seconds);
    m.tones = {261.63, 329.63, 392.00, 523.25};
    add(m, 0, seconds, [&](double t) {
        double v = 0;
        for (const double f : m.tones) v += 0.15 * std::sin(kTwoPi * f * t);
        return v;
    });
    return m;
}

Material sine(int rate, double seconds) {
    Material m = silence("sine", rate, seconds);
    m.tones = {440};
    add(m, 0, seconds, [&](double t) { return 0.5 * std::sin(kTwoPi * 440 * t); });
    return m;
}

Material mixedTrack(int rate, double seconds) {
    Material m = drumLoop(rate, seconds);
    m.name = "mix";
    const Material voice = vibratoTone(rate, seconds), piano = pianoNotes(rate, seconds), pad = chord(rate, seconds);
    // Indexing by m's size assumes all four materials share rate and seconds, which holds because
    // each is built with the same arguments.
    for (size_t i = 0; i < m.stereo.size(); ++i) m.stereo[i] += 0.5f * voice.stereo[i] + 0.6f * piano.stereo[i] + 0.3f * pad.stereo[i];
    // Only the drums and piano carry onsets; voice and chord add none.
    m.onsets.insert(m.onsets.end(), piano.onsets.begin(), piano.onsets.end());
    sortOnsets(m);
    return m;
}

Material ambientPassage(int rate, double seconds) {
    Material m = silence("ambient", rate, seconds);
    Noise noise;
    // The pad: A1 and E2 with their octaves, swelling slowly.
    add(m, 0, seconds, [&](double t) {
        // The swell moves between 0.5 and 1.0, one cycle every 4.3 s or so.
        const double swell = 0.75 + 0.25 * std::sin(kTwoPi * 0.23 * t);
        const double fade = std::min({1.0, t / 0.3, (seconds - t) / 0.3});
        return fade * swell * (0.09 * std::sin(kTwoPi * 55 * t) + 0.06 * std::sin(kTwoPi * 82.41 * t) + 0.04 * std::sin(kTwoPi * 110 * t + 1) +
                               0.02 * std::sin(kTwoPi * 164.81 * t + 2));
    });
    // Air, 55 dB under the pad.
    BrightNoise air;
    add(m, 0, seconds, [&](double) { return 0.0004 * air.next(noise); });
    // Soft bass notes, 5 to 6 a second, with a faint tick on top.
    const double gaps[] = {0.21, 0.17, 0.19, 0.23, 0.18, 0.20, 0.16, 0.22};
    const double hz[] = {55, 65.41, 73.42, 82.41, 61.74, 49, 58.27, 69.3};
    double t = 0.25;
    for (int n = 0; t < seconds - 0.4; ++n) {
        // (n × 5) % 3 cycles 0, 2, 1, giving levels 0.10, 0.18, 0.14.
        const double f = hz[n % 8], level = 0.10 + 0.04 * ((n * 5) % 3);
        // Built per note so each tick starts from zero filter state.
        BandPass tick(3500, 1.2, rate);
        add(m, t, 0.6, [&](double u) {
            const double attack = std::min(1.0, u / 0.004);
            const double body = std::exp(-u / 0.25) * (std::sin(kTwoPi * f * u) + 0.3 * std::sin(kTwoPi * 2 * f * u));
            const double mallet = u < 0.004 ? 0.015 * (1 - u / 0.004) * tick(noise.next()) : 0.0;
            return level * attack * body + mallet;
        });
        m.onsets.push_back(t);
        t += gaps[n % 8];
    }
    sortOnsets(m);
    return m;
}

Material gatedSynth(int rate, double seconds) {
    Material m = silence("gated", rate, seconds);
    Noise noise;
    const double sixteenth = 60.0 / 128 / 4, start = 0.1;
    const double gapsMs[] = {20, 45, 30, 60, 25, 50, 35, 40};
    // The number of whole sixteenths that fit before 0.2 s from the end; the gate is shut from
    // there on.
    const long steps = long((seconds - start - 0.2) / sixteenth);
    // The gate's level at time t: open for each sixteenth less its gap, 1-ms edges.
    auto gate = [&](double t) {
        const long s = long(std::floor((t - start) / sixteenth));
        if (t < start || s >= steps) return 0.0;
        // u is the time into step s, and open is the step less its gap, e.g. gap 60 ms leaves
        // about 57.2 ms open.
        const double u = t - start - double(s) * sixteenth, open = sixteenth - gapsMs[s % 8] / 1000;
        // min(u, open - u) gives 1 ms ramps at both ends of the open part; inside the gap it is
        // negative and clamps to 0.
        return std::clamp(std::min(u, open - u) / 0.001, 0.0, 1.0);
    };
    // Three detuned sawtooth voices a chord (A3, C#4, E4), partials up to 12 kHz.
    const double roots[] = {220, 277.18, 329.63};
    add(m, 0, seconds, [&](double t) {
        double v = 0;
        for (const double f0 : roots)
            for (const double detune : {0.997, 1.003})
                for (int k = 1; k * f0 * detune < 12000; ++k) v += std::sin(kTwoPi * k * f0 * detune * t + k) / k;
        return 0.035 * gate(t) * v;
    });
    // A quiet bed under the gate, as a mix has: a low drone and a little air.
    BrightNoise air;
    add(m, 0, seconds, [&](double t) { return 0.05 * std::sin(kTwoPi * 55 * t) + 0.003 * air.next(noise); });
    for (long s = 0; s < steps; ++s) {
        const double t = start + double(s) * sixteenth;
        m.onsets.push_back(t);
        // A closed hat on every other sixteenth, some of them in the gate's gap.
        if (s % 2 == 1) {
            // Steps with s % 4 == 3 fall on s % 8 of 3 or 7, so the hat sits mid-gap: 30 ms or 20
            // ms before the next step.
            const double at = s % 4 == 1 ? t : t + sixteenth - gapsMs[s % 8] / 2000;
            addHat(m, at, 0.5, noise);
            m.onsets.push_back(at);
        }
    }
    sortOnsets(m);
    return m;
}

Material flams(int rate, double seconds) {
    Material m = silence("flams", rate, seconds);
    Noise noise;
    add(m, 0, seconds, [&](double t) { return 0.08 * std::min({1.0, t / 0.2, (seconds - t) / 0.2}) * std::sin(kTwoPi * 55 * t); });
    const double beat = 60.0 / 120, start = 0.15;
    const double lagsMs[] = {12, 28, 18, 33, 26, 30, 15, 35};
    for (int n = 0; start + (n + 1) * beat < seconds - 0.3; ++n) {
        // The lag is chosen per beat, cycling through 8 values from 12 to 35 ms.
        const double t = start + n * beat, lag = lagsMs[n % 8] / 1000;
        if (n % 2 == 0) addKick(m, t, noise);
        else addSnare(m, t, 1.0, noise);
        m.onsets.push_back(t);
        // The second stroke: a softer snare (a flam) or a hat close behind.
        if (n % 4 == 1) addSnare(m, t + lag, 0.5, noise);
        else addHat(m, t + lag, 0.6, noise);
        m.onsets.push_back(t + lag);
        // Fast hats between the strokes, two 30 ms apart.
        addHat(m, t + beat / 2, 0.35, noise), addHat(m, t + beat / 2 + 0.030, 0.3, noise);
        m.onsets.push_back(t + beat / 2), m.onsets.push_back(t + beat / 2 + 0.030);
    }
    sortOnsets(m);
    return m;
}

Material majorTriad(int rate, double seconds) {
    Material m = silence("triad", rate, seconds);
    m.tones = {440, 554.37, 659.26};
    add(m, 0, seconds, [&](double t) {
        double v = 0;
        for (const double f : m.tones) v += 0.2 * std::sin(kTwoPi * f * t);
        // 50 ms fades at both ends.
        return v * std::min({1.0, t / 0.05, (seconds - t) / 0.05});
    });
    return m;
}

void addSteps(std::vector<float>& stereo, int rate, const std::vector<double>& seconds, double height) {
    // around is 10 ms of frames (441 at 44100), so the level is measured over 20 ms.
    const long frames = long(stereo.size() / 2), around = long(0.010 * rate);
    double sign = 1;
    for (const double at : seconds) {
        const long first = std::lround(at * rate);
        double sum = 0;
        long n = 0;
        for (long i = std::max(0L, first - around); i < std::min(frames, first + around); ++i, ++n)
            sum += 0.5 * (double(stereo[size_t(2 * i)]) * stereo[size_t(2 * i)] + double(stereo[size_t(2 * i + 1)]) * stereo[size_t(2 * i + 1)]);
        // An instant outside the buffer sums nothing; the max(1) guard then gives a zero step.
        const double step = sign * height * std::sqrt(sum / double(std::max(1L, n)));
        for (long i = first; i < std::min(frames, first + long(0.1 * rate)); ++i) {
            // Each step decays with a 20 ms time constant and is cut off after 100 ms.
            const float v = float(step * std::exp(-double(i - first) / (0.020 * rate)));
            stereo[size_t(2 * i)] += v, stereo[size_t(2 * i + 1)] += v;
        }
        // The sign flips per listed time, in list order, not time order.
        sign = -sign;
    }
}

std::vector<float> resampled(const Material& m, double tempo) {
    // tempo 2 keeps half the frames; tempo 0.5 doubles them.
    const long frames = long(double(m.frames()) / tempo);
    std::vector<float> out(2 * size_t(std::max(0L, frames)), 0.0f);
    for (long j = 0; j < frames; ++j) {
        const double at = double(j) * tempo;
        const long i = long(at);
        const float f = float(at - double(i));
        for (int c = 0; c < 2; ++c) {
            // Past the last input frame, b is taken as silence.
            const float a = m.stereo[size_t(2 * i + c)], b = i + 1 < m.frames() ? m.stereo[size_t(2 * i + 2 + c)] : 0.0f;
            out[size_t(2 * j + c)] = a + f * (b - a);
        }
    }
    return out;
}

void cutHoles(std::vector<float>& stereo, int rate, const std::vector<double>& seconds, double lengthMs, double depthDb) {
    const long frames = long(stereo.size() / 2), ramp = long(0.001 * rate), length = std::lround(lengthMs / 1000 * rate);
    // depthDb 15 gives low = 10^(-0.75) ≈ 0.178.
    const double low = std::pow(10.0, -depthDb / 20);
    for (const double at : seconds) {
        const long first = std::lround(at * rate);
        for (long i = std::max(0L, first - ramp); i < std::min(frames, first + length + ramp); ++i) {
            // into runs 0 to ramp on each edge; from ramp frames in, the gain sits at low. Gains
            // multiply, so overlapping dips deepen.
            const long into = std::min(i - (first - ramp), first + length + ramp - i);  // frames from the dip's nearer end
            const double gain = into >= ramp ? low : 1 + (low - 1) * double(into) / double(ramp);
            stereo[size_t(2 * i)] *= float(gain), stereo[size_t(2 * i + 1)] *= float(gain);
        }
    }
}

std::vector<double> holeCutTimes(const Material& m, double tempo) {
    std::vector<double> at;
    // Render length in seconds: the input length divided by tempo.
    const double seconds = double(m.frames()) / m.rate / tempo;
    for (double t = 0.3; t < seconds - 0.3; t += 0.005) {
        const bool nearOnset = std::any_of(m.onsets.begin(), m.onsets.end(), [&](double o) {
            // Onsets are mapped into render time; the exclusion spans 20 ms before t to 40 ms
            // after.
            return o / tempo > t - 0.020 && o / tempo < t + 0.040;
        });
        // After a cut, the scan jumps 0.3 s plus the loop's 5 ms; otherwise it moves on in 5 ms
        // steps.
        if (!nearOnset) at.push_back(t), t += 0.3;
    }
    return at;
}

}  // namespace velmora::test
