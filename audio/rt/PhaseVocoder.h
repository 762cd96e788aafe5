#pragma once
#include <fftw3.h>

#include <memory>
#include <optional>

namespace velmora {
class RealFft;
class InverseRealFft;
}  // namespace velmora

namespace velmora::rt {

// Holds a stretched sound to the gaps of the sound it was made from. A
// window as long as the vocoder's spreads a gate's closing (a gated synth, a
// hi-hat's end) across a gap shorter than itself; so each block of output is
// held no louder (by a margin) than the loudest stretch of the input from
// the place it stands for to some way past it, the whole sound and its high
// band apart, so a bass going on under a hi-hat's gap keeps the high band's
// gap. (Slowed down, the high band is held to the input's level over that
// stretch instead, see hold.) A chord's beating or a slow decay stays within
// the margin and is left alone.
class GapHold {
public:
    static constexpr int kAhead = 4;     // blocks of input past a block's place looked at, at least
    static constexpr int kMaxWarm = 64;  // the most input frames before a place its filter runs through (48 kHz)
    // Works out its sizes and filters for a file `rate`: each is a time, so
    // 48 kHz behaves as 44.1 kHz does.
    void configure(int rate);
    int block() const { return m_block; }
    int warm() const { return m_warm; }
    int aheadFrames() const { return m_aheadFrames; }
    // Starts over: `before` are `frames` input frames before the first output frame.
    void begin(const float* before, int frames);
    // Holds `out` (`frames` output frames, about a block) to `in` (`inFrames`
    // input frames around the place they stand for, warm() frames before
    // them readable), taken `span` frames at a time; the high band reads
    // only the first `highFrames` of them; `slower`: the output runs slower
    // than the input.
    void hold(const float* in, int inFrames, int highFrames, int span, float* out, int frames, bool slower);

private:
    // A fourth-order Butterworth filter on both channels. High-passes at the
    // band split (2 kHz) read the high band's level: a second-order one let a
    // loud sound under the split through into it, so a gate's gap above a
    // loud bass or mid band was held only down to that. A low-pass splits the
    // output for its two gains: through a one-pole one the high band came
    // only 7-12 dB under the whole sound's gain, so a gap over a mid band
    // playing on stayed filled.
    struct Butterworth {
        struct Stage {
            float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
            float x1[2] = {}, x2[2] = {}, y1[2] = {}, y2[2] = {};
        };
        Stage stages[2];
        void design(int rate, float hz, bool high);
        void clear();
        float run(int c, float x) {
            for (Stage& s : stages) {
                const float y = s.b0 * x + s.b1 * s.x1[c] + s.b2 * s.x2[c] - s.a1 * s.y1[c] - s.a2 * s.y2[c];
                s.x2[c] = s.x1[c], s.x1[c] = x, s.y2[c] = s.y1[c], s.y1[c] = y;
                x = y;
            }
            return x;
        }
        // The frame's power through the filter.
        float power(const float* x) {
            const float l = run(0, x[0]), r = run(1, x[1]);
            return l * l + r * r;
        }
    };
    static float wholePower(const float* x) { return x[0] * x[0] + x[1] * x[1]; }
    Butterworth m_inHigh, m_outHigh;  // high-passes on the input around a place (run afresh), on the output (running on)
    Butterworth m_split;              // the low-pass that splits the output's bands for their gains (running on)
    int m_rate = 0;
    int m_block = 64;          // output frames held at a time (1.45 ms)
    int m_aheadFrames = 360;   // input frames past a block's place looked at, at least (8.2 ms: a chord's
                               // beats dip this briefly)
    int m_warm = 48;           // input frames before a place the high band's filter runs through first (1.1 ms)
    float m_follow = 0;        // how fast the output's level follows
    float m_level[2] = {};     // the output's level, whole and high band
    float m_gain[2] = {1, 1};  // the gains the last block ended at
};

// Stretches sound without seams: each output hop is the spectrum of the
// input where the tempo puts it, every partial's phase carried on from the
// last hop by the frequency it has there, so partials that never repeat
// together (a chord, a piano's stretched harmonics, a wavering voice) all run
// on unbroken. Bins around each spectral peak turn with the peak (phase
// locking), so a partial keeps its shape instead of smearing; where a steady
// partial's window spreads it into a neighbour's bins, that share turns with
// its own peak, so a chord's notes mix into no tone between them. Both
// channels turn alike, so the stereo image stays where it was, and the
// output is held to the input's gaps (GapHold).
//
// It starts from a sound playing at its own pace (begin) and goes on from it
// seamlessly: the frames it overlaps with are that sound itself.
// Where an analysis frame is placed is up to the caller, hop by hop, so the
// caller keeps it off onsets (a frame holding an attack would smear it).
// Made on the UI thread (it plans its transforms there); begin and next never
// allocate, lock or wait.
class PhaseVocoder {
public:
    static constexpr int kWindow = 2048;
    static constexpr int kHop = kWindow / 4;  // output frames per analysis frame

    PhaseVocoder();
    ~PhaseVocoder();
    PhaseVocoder(const PhaseVocoder&) = delete;
    PhaseVocoder& operator=(const PhaseVocoder&) = delete;

    // Goes on from the input at its own pace: the next output frame is the one
    // `from` points at (interleaved stereo). Frames from `from` - kHop to
    // `from` + kWindow must be readable.
    // `pace`: input frames per output frame, so the output's place in the
    // input is known (the gaps it must keep).
    void begin(const float* from, double pace);
    // The file's rate, for the gap hold's times (44.1 kHz until told).
    void setRate(int rate) { m_gaps.configure(rate); }
    // Analyses the frame centred on `centre` (kWindow / 2 + kHop frames before
    // it and kWindow / 2 after must be readable) and writes the next kHop
    // finished output frames to `out`.
    // `ahead`: how many frames further on the tempo would have put the frame
    // (the caller holds it short of an onset): the output stands for the
    // input there, and keeps its gaps.
    void next(const float* centre, float* out, double ahead);
    // As next, but the frame keeps the input's own phases (no bin turned):
    // frames laid so, each where the caller's output runs in step with the
    // input, add up to the input itself, so the vocoder's output becomes the
    // input played at its own pace there (a seamless handover to it).
    // `tempoAhead`, when given: how many frames further on the tempo puts
    // the frame; its output is then held to the input's gaps there, and
    // its high band to each place alone (see nextInPhase's body).
    void nextInPhase(const float* centre, float* out, std::optional<double> tempoAhead = std::nullopt);

private:
    static constexpr int kBins = kWindow / 2 + 1;
    void analyse(const float* start, int channel, RealFft& fft) const;
    void synthesise();
    void setShape(int i, const float* power);
    bool shareRatio(int i, int k, float& re, float& im) const;
    void turnInfrasound(const float* power, const float* phase, const fftwf_complex* earlier);
    void removeShare(int j, int k, const fftwf_complex* earlier, float* now, float* before) const;
    void correctLeakage(const fftwf_complex* x, fftwf_complex* y) const;
    void keepGaps(const float* centre, float* out, double ahead, bool highLooksOn);
    static constexpr int kReach = 8;            // bins either side of a partial its window's spread is followed
    static constexpr int kLowestModelled = 4;   // the lowest bin whose partial's spread is followed (below,
                                                // its mirror image about 0 Hz overlaps it)
    static constexpr float kShapeTolerance = 0.25f;  // how far a peak's neighbours may stray from the window's shape
    static constexpr int kInfrasound = 2;       // bins under the lowest partial a window this long holds apart
                                                // from its mirror image (a track's DC offset, infrasound)
    static constexpr float kOwnSound = 1e-3f;   // one of them this loud beside its peak (-30 dB, over the window's
                                                // sidelobes) holds a sound of its own, not that partial's spread
    void handOut(const float* centre, float* out, double ahead, bool highLooksOn = true);

    GapHold m_gaps;
    double m_pace = 1;
    std::unique_ptr<RealFft> m_left, m_right, m_earlier;
    std::unique_ptr<InverseRealFft> m_backLeft, m_backRight;
    float m_window[kWindow];
    float m_lastPhase[kBins];       // each bin's output phase in the last frame
    float m_turn[kBins];            // how far this frame turns each bin
    int m_peaks[kBins];
    int m_peakCount = 0;
    int m_owner[kBins];             // the peak each bin turns with (-1: none)
    float m_frequency[kBins];       // each peak's partial's frequency, in bins
    float m_rotation[kBins][2];     // each peak's turn as cosine and sine
    float m_sinOffset[kBins];       // sin(pi d), d its partial's distance from its bin
    float m_atPeak[kBins];          // the window's shape at d
    bool m_modelled[kBins];         // its spread is followed
    float m_delay[2 * kReach + 1][2];  // the phase the window's delay puts between bins that many apart
    float m_before[kBins];          // scratch: each peak's own phase a hop before
    fftwf_complex m_average[kBins]; // the channels' average spectrum
    alignas(32) float m_sum[2][kWindow] = {};  // overlap-add of the frames, from the next output frame on
};

}  // namespace velmora::rt
