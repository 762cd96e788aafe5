#pragma once
// Music-like test material for judging a time-stretcher, synthesised so every
// onset and every pitch is known: a drum loop with hits inside tails, a sung
// tone with vibrato, decaying piano-like notes, a steady chord and sine, and a
// mix of them all. Shared by bench_stretch and the stretcher's offline tests.
#include <string>
#include <vector>

namespace velmora::test {

struct Material {
    std::string name;
    int rate = 44100;
    std::vector<float> stereo;   // interleaved, both channels alike
    std::vector<double> onsets;  // seconds: where each hit or note starts
    // Steady tones (sine, chord): their frequencies, for THD+N.
    std::vector<double> tones;
    // A tone with vibrato: f0(t) = vibratoBase * 2^(vibratoCents/1200 * sin(2 pi vibratoHz t)).
    double vibratoBase = 0, vibratoHz = 0, vibratoCents = 0;
    long frames() const { return long(stereo.size() / 2); }
};

// `seconds` of silence at `rate`, for a material to be written into.
Material silence(const char* name, int rate, double seconds);

// 128 BPM, sixteenth hi-hats (one right after each snare, inside its tail),
// kick with a 200 ms decay, snare noise with a long tail, ghost snares 12 dB
// down between two hi-hats.
Material drumLoop(int rate, double seconds);
// A voice-like harmonic tone at 220 Hz with a 5.5 Hz, +-50 cent vibrato.
Material vibratoTone(int rate, double seconds);
// Piano-like notes: inharmonic partials decaying at their own rates, a short
// hammer noise, notes ringing into each other at several loudnesses.
Material pianoNotes(int rate, double seconds);
// A steady major chord of four sines.
Material chord(int rate, double seconds);
// A steady 440 Hz sine.
Material sine(int rate, double seconds);
// Drum loop, vibrato tone, piano and chord summed (onsets: the drums' and the piano's).
Material mixedTrack(int rate, double seconds);
// A soft, bass-heavy ambient passage: a low pad, soft bass notes about five a
// second, each with a faint mallet tick, and a quiet breath of air above
// 5 kHz. A step in its bass is heard at once: little high band masks it.
Material ambientPassage(int rate, double seconds);
// A bright sawtooth chord chopped by a trance gate in sixteenths at 128 BPM,
// its gaps 20 to 60 ms long (shorter than a 2048-frame window), with short
// closed hats, some in the gaps, over a quiet bed 40 dB down; onsets: each
// opening of the gate and each hat.
Material gatedSynth(int rate, double seconds);
// Strong hits (kick and snare) each followed 12 to 35 ms later by a flam or a
// hat, and pairs of fast hats 30 ms apart, over a soft bass line: a second
// onset inside the first one's stretch at the track's own pace. Those 25 ms
// or more behind the first are heard apart by the onset detector.
Material flams(int rate, double seconds);
// A steady A major triad (440, 554.37, 659.26 Hz) of three sines.
Material majorTriad(int rate, double seconds);

// Adds to a render a small step at each of `seconds` (render time): a DC
// offset of `height` times the render's RMS over the 20 ms around, sign
// alternating, that dies away over 20 ms. A stand-in for a hard splice.
void addSteps(std::vector<float>& stereo, int rate, const std::vector<double>& seconds, double height = 0.5);

// The material played at `tempo` times its speed, pitch and all (linear
// interpolation): a "stretch" whose level follows the input exactly.
std::vector<float> resampled(const Material& m, double tempo);

// Cuts a dip into a render at each of `seconds` (render time): its level
// falls by `depthDb` over 1 ms, stays there for `lengthMs` and comes back
// over 1 ms. A stand-in for a hole where the render should follow its input.
void cutHoles(std::vector<float>& stereo, int rate, const std::vector<double>& seconds, double lengthMs = 25,
              double depthDb = 15);
// Where to cut such dips into a render of `m` at `tempo` to check a measure of
// holes (render seconds): about 0.3 s apart, none where an onset of the
// material falls from 20 ms before the dip to 20 ms after it (the quiet
// sound just before an attack is the input's quietest near it, and a render
// dipping under a loud attack stays above that), nor in the first or last 0.3 s.
std::vector<double> holeCutTimes(const Material& m, double tempo);

}  // namespace velmora::test
