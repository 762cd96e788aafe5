#pragma once
#include <cstdint>

#include "audio/rt/StretchTuning.h"

namespace velmora::rt {

class StretchInput;
class StretchOutput;

// How the sound laid down so far goes on, whichever part of the stretcher
// laid it: where in the track the last segment (or the vocoder's last frame)
// would go on, and the gains it ended at.
struct Continuation {
    int64_t next = -1;      // where the last segment would go on (-1: no segment yet)
    float fraction = 0;     // and the fraction of a frame past it
    bool tonal = false;     // the last seam was in a tone
    float carry = 1;        // the gain the last segment ended at, below 1 while a matched level comes back
    float carryBright = 1;  // and the gain of its bright part on top of that
    int64_t joinsEarly = -1; // the onset whose segment it ended short of, to fade in from sooner (-1: none)
    int early = 0;          // by this many output frames
};

// Pulls the track into the stretcher's input until a frame is held (and finds
// the onsets in what comes).
class TrackFeed {
public:
    virtual void fill(int64_t until) = 0;

protected:
    ~TrackFeed() = default;
};

// Lays the track down by seams: segments laid end to end with short
// cross-fades, each taken near where the tempo puts it, at the offset close
// to that place whose start best matches how the previous one would have
// gone on (a waveform similarity search, refined to a fraction of a frame),
// so tones run on without a seam and without drifting off their time. A
// segment at an onset starts just before it, at the moment it is due, and no
// later segment plays its attack again.
class SegmentMaker {
public:
    // Where the stretch stands when the next segment is laid.
    struct Place {
        double ideal = 0;          // input frame the next output frame belongs at
        bool atOnset = false;      // the segment starts at an onset's attack,
        int64_t onset = 0;         // this one
        int64_t nextOnset = -1;    // the next onset still to come (-1: none known)
        int64_t nextAnchor = -1;   // the attack in its segment that lands on its time (dueIn; -1: the onset)
        int64_t lastOnset = 0;     // the last onset a segment started at
        double now = 0;            // output frames within which an onset is due now
        int early = 0;             // output frames before the onset is due that its segment starts, fading in
        const float* vocoded = nullptr;  // the vocoder's output not yet laid down, when it was playing
        int vocodedCount = 0;
    };

    explicit SegmentMaker(const StretchInput& input) : m_input(input) {}
    void configure(const StretchTuning& tuning, const StretchSizes& sizes);
    // Lays the next segment into `out` and moves `c` on past it; answers its
    // length in output frames.
    int lay(TrackFeed& feed, const Place& place, Continuation& c, StretchOutput& out);
    // The gain that brings a power of `own` down to `wanted`; 1 when it is not
    // louder than that by more than 1 / levelMatch.
    float heldGain(float wanted, float own) const;
    void raiseToInput(double from, int frames, float own, float ownBright, float& whole, float& bright, bool raiseBright) const;
    // Whether the input's high band (above gapHz) falls into a gap within
    // `frames` held from input frame `from` on: `lasting` blocks in a row of
    // it gapDropDb under the loudest block before them.
    bool gapWithin(int64_t from, int frames, int lasting = 1) const;
    // Output frames from the input frame `ideal` until the segment at onset
    // `t` is due: it starts the lead's frames before the onset and plays the
    // input at its own pace, so that `anchor` lands on its time, the onset
    // itself or a stronger attack close behind it (a snare right behind a
    // hat's tick): slowed down, the two cannot both.
    static double dueIn(double ideal, int64_t t, int64_t anchor, const StretchSizes& s) {
        return (double(anchor) - ideal) / s.tempo - double(anchor - t) - s.lead;
    }
    // How alike two runs of interleaved frames are: 0 unrelated or opposite, 1 the same waveform.
    static float likeness(const float* a, const float* b, int frames);

    static constexpr int kMaxFade = 4096;  // the longest cross-fade, in frames

private:
    struct Segment {
        int64_t start = 0;   // in the track
        float fraction = 0;  // of a frame past it
        int length = 0;      // output frames it plays
        int fadeIn = 0;      // of which it fades in over this many (at least)
        int early = 0;       // it ends this many frames before the next onset's segment is due, which fades in over them
    };
    double dueIn(const Place& place) const {
        return dueIn(place.ideal, place.nextOnset, place.nextAnchor >= 0 ? place.nextAnchor : place.nextOnset, m_sizes);
    }
    Segment plan(TrackFeed& feed, const Place& place, const Continuation& c) const;
    double seamStart(TrackFeed& feed, const Place& place, const Continuation& c, int nextFade, int fadeIn, int& hop) const;
    void join(TrackFeed& feed, const Place& place, const Segment& segment, float* o, Continuation& c);
    // `next`: where the last segment would go on.
    double search(int64_t lo, int64_t hi, int length, int64_t centre, int64_t next) const;
    double tonePeriod(TrackFeed& feed, int64_t next) const;
    void matchLevel(int64_t p, double ideal, int length, int hop, float* o, Continuation& c) const;
    void turnDown(float* x, int frames, float& whole, float& bright, float recover) const;
    void crossFade(const float* from, float* into, int frames, float alike) const;
    int fadeBeforeGap(const float* from, const float* into, int frames) const;

    const StretchInput& m_input;
    StretchTuning m_tuning;
    StretchSizes m_sizes;
    float m_tail[2 * kMaxFade];  // the last segment's continuation while the next fades in
};

}  // namespace velmora::rt
