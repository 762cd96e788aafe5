#pragma once
#include <cstdint>

#include "audio/rt/PhaseVocoder.h"
#include "audio/rt/SpectralFlux.h"

namespace velmora::rt {

// Where a scaler pulls its input from: a player's track at the file's rate.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual void pull(float* interleaved, int frames) = 0;
};

// One interface for every way a player turns track frames into mix frames
// (plain copy, varispeed resampling, time-stretch), so the mixer never knows
// which one runs. All three are real-time safe once constructed.
class Scaler {
public:
    virtual ~Scaler() = default;
    // Forgets buffered audio (after a jump or a change of scaler); the next
    // output frame is `fraction` (0..1) of a frame past the first one pulled
    // after the history() frames of lead-in.
    virtual void reset(double fraction = 0) = 0;
    // Frames the scaler reads before its position (filter taps that look back):
    // its source starts that much early, so a restart sounds seamless.
    virtual int history() const { return 0; }
    // `step`: track frames per output frame; `speed`: the player's speed factor.
    virtual void configure(double fileToMixRatio, double speed) = 0;
    virtual void render(FrameSource& src, float* out, int frames) = 0;
};

class DirectScaler final : public Scaler {
public:
    void reset(double) override {}
    void configure(double, double) override {}
    void render(FrameSource& src, float* out, int frames) override { src.pull(out, frames); }
};

// Varispeed and rate conversion in one resampler (speed and pitch change
// together): a 48-tap Kaiser-windowed sinc evaluated at the exact fractional
// read position, its cutoff lowered when the speed rises so nothing folds back
// below the output's Nyquist frequency. Input frames are consumed exactly in
// step with the player's position, with no delay: the output frame for track
// time t is centred on t. Filter tables are built once, on the first
// construction (UI thread); rendering only reads them.
class ResampleScaler final : public Scaler {
public:
    static constexpr int kTaps = 48;
    static constexpr int kHalf = kTaps / 2;
    static constexpr int kPhases = 128;  // table resolution; adjacent phases are interpolated

    ResampleScaler();
    void reset(double fraction = 0) override;
    int history() const override { return kHalf - 1; }
    void configure(double fileToMixRatio, double speed) override;
    void render(FrameSource& src, float* out, int frames) override;

private:
    static constexpr int kPullFrames = 1024;
    static constexpr int kCapacity = kPullFrames + kTaps + 8;
    void refill(FrameSource& src, int first);
    const float* m_table = nullptr;  // (kPhases + 1) x kTaps coefficients
    double m_step = 1.0;             // input frames per output frame
    double m_t = 0;                  // read position of the next output, in buffer frames
    int m_end = 0;                   // frames held in the buffer
    // The input split into its channels, so one coefficient row serves both
    // and a table fits the first-level cache.
    alignas(32) float m_left[kCapacity];
    alignas(32) float m_right[kCapacity];
    alignas(32) float m_pull[2 * kPullFrames];
};

// Time-stretch (pitch kept), then rate conversion to the mix rate. The track
// is cut into short segments laid end to end with short cross-fades; each
// segment is taken near where the tempo puts it, at the offset close to that
// place whose start best matches how the previous one would have gone on (a
// waveform similarity search, refined to a fraction of a frame and read
// there through a short windowed-sinc filter), so tones run on without a seam
// and without drifting off their time. Onsets (a drum hit, a click, a note) are found
// ahead, band by band so a hit inside another's tail is seen too, and by
// their spectrum so a soft note over others still ringing is too, and kept
// whole and on time: a segment starts just before each onset, at the moment
// the onset is due, and no segment plays an onset's attack a second time, so
// no beat is dropped, doubled or moved off the grid whatever the ratio.
// Between one onset's segment and the next, the sound goes on through a phase
// vocoder instead of seams wherever the onsets leave room for its window: a
// chord's or a piano's partials, which never all repeat together, are not
// joined out of phase at every seam, and no part of a drum's tail is heard
// twice (a seam taken from further back in it is heard as the hit again).
// Hits too close together for it are joined by seams as before. Every
// buffer is sized for the highest file rate when the scaler is made, so
// configuring it for a file's rate or a tempo only does arithmetic (the audio
// thread may do it).
class StretchScaler final : public Scaler {
public:
    // The tuning, in milliseconds of the file.
    struct Tuning {
        double segmentMs = 40;    // output per segment
        double driftMs = 6;       // in a tone, the most the tempo's change may add up to over a segment,
        double shortestSegmentMs = 20; // down to segments this short
        double toneLikeness = 0.8; // a seam whose two sides are this alike is in a tone
        double seekMs = 15;       // search either side of the tempo's place
        double noiseSeekMs = 8;   // the same after a seam between unlike sounds (noise, a drum's tail)
        double seekPenalty = 0.1; // similarity given up per seek width away from that place
        double overlapMs = 12;    // cross-fade between segments
        double onsetLeadMs = 1.5; // a segment at an onset starts this much before it
        double onsetFadeMs = 1.0; // and fades in over this much
        double onsetGapMs = 30;   // onsets closer than this to the last are not kept apart
        double onsetRise = 8;     // a band's energy over its recent mean that makes an onset (below, a swell of
                                  // ringing partials counts; soft onsets are the spectral finder's)
        double fractionTaps = 16; // taps of the filter that reads a segment between two frames (0: whole frames only)
        double toneFadeMs = 16;   // cross-fade between two places in a tone, at most a segment (0: the overlap)
        double noiseFadeMs = 24;  // cross-fade between unlike sounds (noise), at most a segment
        double levelMatch = 0.9;  // a segment louder at its start than the sound it takes over from, by more than
                                  // 1 / this, starts at that sound's level (0: never)
        double levelRecoverDbPerMs = 0.03; // and comes back to its own level no faster than this
        double powerFade = 1;     // cross-fades keep the level of unlike sounds too (0: straight ramps)
        double periodSync = 1;    // in a tone, segments as long as the tempo's change takes to add up to whole
                                  // periods, each seam a whole number of periods on (0: segments of toneMs)
        double vocoder = 1;       // between onsets the sound goes on through the phase vocoder (0: by seams)
    };
    static constexpr int kMaxFileRate = 48000;

    StretchScaler();
    explicit StretchScaler(const Tuning& tuning);
    void setMixRate(int rate) { m_mixRate = rate; }
    void reset(double fraction = 0) override;
    int history() const override { return m_resampling ? m_resample.history() : 0; }
    void configure(double fileToMixRatio, double speed) override;
    void render(FrameSource& src, float* out, int frames) override;

private:
    // The stretcher's output at the file rate, as a source for the resampler.
    struct Stretched final : FrameSource {
        StretchScaler* owner = nullptr;
        FrameSource* src = nullptr;
        void pull(float* dst, int frames) override { owner->stretch(*src, dst, frames); }
    };
    static constexpr int kBlock = 32;                 // frames per energy block of the onset finder
    static constexpr int kBands = 4;                  // low, middle, high band, and the change from sample to sample
    static constexpr int kHistoryRing = 64;           // block energies kept per band (a power of two)
    static constexpr int kConfirmBlocks = 24;         // blocks looked through for an onset's true start
    static constexpr int kPull = 1024;                // frames pulled from the track at a time
    static constexpr int kInCapacity = 1 << 15;       // input frames held (about 680 ms at 48 kHz)
    static constexpr int kOutCapacity = 1 << 13;
    static constexpr int kOnsets = 64;
    static constexpr int kMaxFractionTaps = 32;       // the longest fractional-delay filter
    static constexpr int kMaxFade = 4096;             // the longest cross-fade, in frames

    void stretch(FrameSource& src, float* out, int frames);
    void makeSegment(FrameSource& src);
    void vocode(FrameSource& src, int64_t nextOnset);
    void holdToTakenOver(const float* o, const float* was, int frames, float& whole, float& bright) const;
    void fill(FrameSource& src, int64_t until);
    void findOnsets();
    void placeOnset();
    void queueOnset(int64_t onset, bool soft);
    int64_t sharpestStart(int64_t start) const;
    int64_t placeSpectralOnset(int64_t estimate) const;
    double search(int64_t lo, int64_t hi, int length, int64_t centre) const;
    double tonePeriod(FrameSource& src);
    void read(int64_t frame, float fraction, int frames, float* dst) const;
    static float likeness(const float* a, const float* b, int frames);
    void matchLevel(int64_t p, int length, int hop, float* o);
    float heldGain(float wanted, float own) const;
    void turnDown(float* x, int frames, float& whole, float& bright, float recover) const;
    void crossFade(const float* from, float* into, int frames, float alike) const;
    const float* at(int64_t frame) const { return m_in + 2 * (frame - m_inBase); }
    const float* monoAt(int64_t frame) const { return m_mono + (frame - m_inBase); }

    Tuning m_tuning;
    int m_mixRate = 44100;
    bool m_resampling = false;
    ResampleScaler m_resample;
    Stretched m_stretched;
    double m_tempo = 1.0;
    // Frame counts of the tuning at the file's rate.
    int m_segment = 0, m_seek = 0, m_overlap = 0, m_lead = 0, m_fade = 0, m_gap = 0, m_reach = 0;
    int m_toneSegment = 0;    // output per segment in a tone
    int m_noiseFade = 0;      // cross-fade between unlike sounds
    int m_toneFade = 0;       // and between two places in a tone
    int m_taps = 0;           // of the fractional-delay filter (even; 0: none)
    int m_shortestPeriod = 0; // of a tone the seams keep in step with
    int m_noiseSeek = 0;      // search either side after a seam between unlike sounds

    // Input: absolute frames since the last reset; m_in[0] is frame m_inBase.
    int64_t m_inBase = 0, m_inEnd = 0;
    double m_ideal = 0;       // input frame the next output frame belongs at
    int64_t m_next = -1;      // where the last segment would go on (-1: no segment yet)
    float m_nextFraction = 0; // and the fraction of a frame past it
    bool m_tonal = false;     // the last seam was in a tone
    float m_carry = 1;        // the gain the last segment ended at, below 1 while a matched level comes back
    float m_carryBright = 1;  // and the gain of its bright part on top of that
    float m_recover = 1;      // the most that gain may rise per frame
    int64_t m_lastOnset = INT64_MIN / 2;
    // Onset finder: blocks examined so far, the band filters' state, each
    // band's recent block energies.
    int64_t m_blocksDone = 0;
    float m_lowState = 0, m_midState = 0;     // one-pole low-passes at about 200 Hz and 4 kHz
    float m_lowCoef = 0, m_midCoef = 0;
    float m_energies[kBands][kHistoryRing] = {};
    int64_t m_lastFound = INT64_MIN / 2;
    int64_t m_candidate = -1;                 // the block that rose, while its true start is looked for
    int m_candidateBand = 0;
    float m_candidateBackground = 0;          // that band's recent mean when it rose
    float m_candidateEnergy[kConfirmBlocks] = {};
    SpectralFlux m_flux;                      // finds the onsets no band's energy shows
    int64_t m_onsets[kOnsets] = {};           // onsets still to come, in order
    bool m_onsetSoft[kOnsets] = {};           // found by their spectrum only
    int m_onsetFirst = 0, m_onsetCount = 0;
    // The phase vocoder, while the sound between two onsets goes on through it, and its output not yet laid down.
    static constexpr int kVocodedCapacity = 2 * PhaseVocoder::kHop + kMaxFade;
    PhaseVocoder m_vocoder;
    bool m_vocoding = false;
    double m_vocodedIdeal = 0;  // input frame the next frame it makes belongs at
    int m_vocodedCount = 0;
    int m_vocodedDone = 0;      // output frames it has made since it took over
    float m_vocodedLow[2] = {};  // the low part of its output so far, as the bright part is split off
    float m_vocoded[2 * kVocodedCapacity];
    float m_vocoderStart[2 * (PhaseVocoder::kWindow + PhaseVocoder::kHop)];  // the sound it goes on from
    // Output waiting to be taken.
    int m_outFirst = 0, m_outCount = 0;

    // Fixed buffers: the scaler never allocates once made.
    float m_in[2 * kInCapacity];
    float m_mono[kInCapacity];
    float m_out[2 * kOutCapacity];
    float m_tail[2 * kMaxFade];  // the last segment's continuation while the next fades in
};

}  // namespace velmora::rt
