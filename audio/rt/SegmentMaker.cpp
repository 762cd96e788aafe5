#include "audio/rt/SegmentMaker.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "audio/rt/Correlation.h"
#include "audio/rt/StretchInput.h"
#include "audio/rt/StretchOutput.h"

namespace velmora::rt {


void SegmentMaker::configure(const StretchTuning& tuning, const StretchSizes& sizes) {
    m_tuning = tuning;
    m_sizes = sizes;
}

// Lays down the next segment: where it starts in the track and how long it
// plays (plan), read there, and how it fades in from the last one (join).
int SegmentMaker::lay(TrackFeed& feed, const Place& place, Continuation& c, StretchOutput& out) {
    const Segment segment = plan(feed, place, c);
    // Every frame read below is held (checked in debug builds).
    assert(segment.start >= m_input.base() && segment.start + segment.length <= m_input.end());
    assert(segment.fadeIn == 0 || (c.next >= m_input.base() && c.next + segment.fadeIn <= m_input.end()));
    float* o = out.room(segment.length);
    m_input.read(segment.start, segment.fraction, segment.length, o);
    join(feed, place, segment, o, c);
    out.commit(segment.length);
    c.next = segment.start + segment.length;
    c.fraction = segment.fraction;
    c.joinsEarly = segment.early > 0 ? place.nextOnset : -1;
    c.early = segment.early;
    return segment.length;
}

// Where the next segment starts, how long it plays and how long it fades in.
SegmentMaker::Segment SegmentMaker::plan(TrackFeed& feed, const Place& place, const Continuation& c) const {
    // Up to an onset due within two segments: one or two equal segments that
    // end where its own begins.
    int hop = c.tonal ? m_sizes.toneSegment : m_sizes.segment;
    bool nextAtOnset = false;
    if (place.nextOnset >= 0 && dueIn(place) <= 2.0 * m_sizes.segment) {
        const double left = dueIn(place);
        hop = std::max(int(std::lround(left > m_sizes.segment ? left / 2 : left)), int(place.now));
        nextAtOnset = left <= m_sizes.segment;
    }
    // What the last segment plays on with while the next fades in must not
    // reach the next onset either.
    const int nextFade = nextAtOnset ? m_sizes.fade : m_sizes.overlap;
    int64_t p;
    float fraction = 0;
    int fadeIn;
    if (c.next < 0 || place.atOnset) {
        p = place.atOnset ? place.onset - m_sizes.lead - place.early : int64_t(place.ideal);
        fadeIn = c.next < 0 ? 0 : m_sizes.fade + place.early;
    } else {
        // A segment fills the time until an onset due sooner than an overlap
        // from now (a flam's second stroke, slowed down) with a short fade, or
        // it would outlast that time and the onset would go unplayed.
        fadeIn = nextAtOnset ? std::min(m_sizes.overlap, std::max(m_sizes.fade, hop - 1)) : m_sizes.overlap;
        // The sound faded out stops short of the next onset's attack, or the
        // attack is heard early, under this segment.
        if (place.nextOnset >= 0) fadeIn = int(std::clamp<int64_t>(place.nextOnset - c.next, 1, fadeIn));
        const double start = seamStart(feed, place, c, nextFade, fadeIn, hop);
        p = int64_t(std::floor(start));
        fraction = float(start - double(p));
        // The segment just before an onset's ends where the onset's begins,
        // so the two join as one stretch of the input: a fade between two
        // places there, over a millisecond, is a step on a soft bass. Its own
        // start fades in over an overlap instead, too long to click. (Not
        // where the last segment already reached the onset: the sound just
        // before the attack would be heard twice, and the attack with it.)
        const int64_t joined = place.nextOnset - m_sizes.lead - hop;
        if (m_tuning.inPhaseHandover > 0 && nextAtOnset && c.next < place.nextOnset - m_sizes.overlap &&
            joined >= place.lastOnset + m_sizes.lead + m_sizes.overlap && joined - m_sizes.taps / 2 >= m_input.base())
            p = joined, fraction = 0;
    }
    p = std::max(p, m_input.base());
    if (place.nextOnset >= 0) hop = int(std::min<int64_t>(hop, place.nextOnset - nextFade - p));
    hop = std::max(hop, fadeIn + 1);
    const int half = m_sizes.taps / 2;
    feed.fill(p + hop + m_sizes.overlap + half + 1);
    hop = int(std::clamp<int64_t>(m_input.end() - m_sizes.overlap - half - 1 - p, 1, hop));  // never past what is held
    // The filter's taps reach half its length either side; where they cannot
    // (the very first frames held), a whole frame is read.
    if (!m_input.readable(p, hop)) fraction = 0;
    // Speeding up, a segment that ends when the next onset's is due, short of
    // where that one starts (the input between is skipped), ends sooner, and
    // the onset's segment fades in over the difference from earlier in the
    // input: a fade of a millisecond from one place in a soft bass to another
    // is a click, and what this one plays on with as it fades out still ends
    // short of the attack.
    int early = 0;
    if (nextAtOnset && m_sizes.onsetJoin > 0 && m_sizes.tempo > 1 && std::abs(hop - std::lround(dueIn(place))) <= 1 &&
        place.nextOnset - m_sizes.lead - (p + hop) >= m_sizes.fade)
        early = std::clamp(std::min(m_sizes.onsetJoin, hop - fadeIn - 1 - int(place.now)), 0, hop - 1);
    return {p, fraction, hop - early, fadeIn, early};
}

// Where a segment that goes on from the last by a seam starts, with the
// fraction of a frame; `hop`, the segment's length, may change with it.
double SegmentMaker::seamStart(TrackFeed& feed, const Place& place, const Continuation& c, int nextFade, int fadeIn,
                               int& hop) const {
    // In a tone, away from onsets: each seam steps on by a whole number of
    // the tone's periods (one, or as few as make a segment long enough to
    // cross-fade), and a segment lasts as long as the tempo's change takes
    // to add up to that step, so the output is never further off its time
    // than half the step, and on average on it.
    const double change = std::fabs(m_sizes.tempo - 1);
    double period = 0, step = 0;
    if (m_tuning.periodSync > 0 && c.tonal && change > m_tuning.stretchAbove &&
        (place.nextOnset < 0 || dueIn(place) > 2.0 * m_sizes.segment)) {
        period = tonePeriod(feed, c.next);
        step = period > 0 ? period * std::ceil(m_sizes.overlap * change / period) : 0;
        if (step > 0 && step / change <= m_sizes.segment) hop = int(std::lround(step / change));
        else period = 0;
    }
    // The start that puts the segment's middle on its time: the output
    // runs at the track's pace within a segment, ahead of the tempo's
    // place or behind it by the same at its two ends.
    const int64_t centre = std::llround(place.ideal + (m_sizes.tempo - 1) * hop / 2);
    // Unlike sounds match nowhere much better than anywhere else: the
    // search stays nearer the tempo's place, so a drum's tail is not
    // taken from far back (its louder part heard as the hit again).
    const int seek = c.tonal ? m_sizes.seek : m_sizes.noiseSeek;
    int64_t lo = centre - seek, hi = centre + seek;
    // Of the tone's periods, the one nearest that start.
    if (period > 0) {
        const int64_t half = std::llround(period / 2) + 1;
        lo = std::max(lo, centre - half), hi = std::min(hi, centre + half);
    }
    // Past the last onset's attack, so none of it is heard twice.
    lo = std::max(lo, place.lastOnset + m_sizes.lead + m_sizes.overlap);
    if (place.nextOnset >= 0) hi = std::min(hi, place.nextOnset - hop - nextFade);
    if (hi < lo) {
        // The tempo's place is still in the last attack, or there is no
        // room for the whole segment before the next onset: a segment
        // from just past the attack, shortened to end before the onset
        // (the next turn plays that tail on until the onset is due).
        period = 0;
        if (place.nextOnset >= 0) hop = int(std::clamp<int64_t>(place.nextOnset - nextFade - lo, fadeIn + 1, hop));
        hi = lo = place.nextOnset >= 0 ? std::min<int64_t>(lo, place.nextOnset - nextFade - hop) : lo;
    }
    // Near the start of the track a narrow search may lie wholly before it.
    hi = std::max(hi, m_input.base());
    lo = std::clamp(lo, m_input.base(), hi);
    feed.fill(hi + m_sizes.overlap + 2);
    // The match was made against the continuation's whole frame; its
    // fraction carries over.
    const double start = search(lo, hi, m_sizes.overlap, centre, c.next) + double(c.fraction);
    // The segment ends where the output is as far off its time the other
    // way as half a step: the next seam, a step on, is then that far off
    // the first way again.
    if (period > 0) {
        const double off = (start - place.ideal) * (m_sizes.tempo > 1 ? 1 : -1);
        hop = int(std::clamp<double>(std::lround((off + step / 2) / change), fadeIn + 1, m_sizes.segment));
    }
    return start;
}

// Fades the segment `o` in from how the last one would have gone on: over a
// short overlap, or longer between unlike sounds or two places in a tone not
// quite alike, at a level matched to the last one's.
void SegmentMaker::join(TrackFeed& feed, const Place& place, const Segment& segment, float* o, Continuation& c) {
    const int64_t p = segment.start;
    const int hop = segment.length, half = m_sizes.taps / 2;
    int fadeIn = segment.fadeIn;
    // The last segment's continuation is read at the gains it ended at, before the new one's are set.
    const float carried = c.carry, carriedBright = c.carryBright;
    auto readTail = [&](float from, int frames) {
        if (place.vocoded)  // the sound as the vocoder would have gone on with it
            std::memcpy(m_tail, place.vocoded, sizeof(float) * 2 * size_t(std::min(frames, place.vocodedCount)));
        else
            m_input.read(c.next, from, frames, m_tail);
        float whole = carried, bright = carriedBright;
        turnDown(m_tail, frames, whole, bright, 1.0f);
    };
    if (place.atOnset || fadeIn == 0) c.carry = c.carryBright = 1;
    else matchLevel(p, place.ideal, fadeIn, hop, o, c);
    if (fadeIn > 0) {
        const float from = m_input.readable(c.next, fadeIn) ? c.fraction : 0;
        readTail(from, fadeIn);
        float alike = likeness(m_tail, o, fadeIn);
        // Unlike sounds (noise) fade into each other over longer, so the
        // change from one to the other is not heard as a new sound; so do
        // two places in a tone that are not quite alike (the partials of a
        // chord or a piano's notes never all repeat together), so the small
        // change of each is spread out. The sound faded out still stops short
        // of the next onset.
        const float seamAlike = alike;
        const bool unlike = alike < float(m_tuning.unlikeBelow);
        const bool tone = alike > m_tuning.toneLikeness && alike < float(m_tuning.sameAbove);
        int longer = std::min(unlike ? m_sizes.noiseFade : tone ? m_sizes.toneFade : 0, hop - 1);
        if (place.nextOnset >= 0) longer = int(std::min<int64_t>(longer, place.nextOnset - m_sizes.lead - half - c.next));
        if (!place.atOnset && (unlike || tone) && longer > fadeIn) {
            feed.fill(c.next + longer + half + 1);
            if (m_input.readable(c.next, longer)) {
                fadeIn = longer, readTail(from, fadeIn);
                alike = likeness(m_tail, o, fadeIn);
            }
        }
        if (!place.atOnset) fadeIn = fadeBeforeGap(m_tail, o, fadeIn);
        crossFade(m_tail, o, fadeIn, alike);
        c.tonal = !place.atOnset && seamAlike > m_tuning.toneLikeness;
    }
}

// The segment start in [lo, hi] whose first `length` frames best match how
// the last segment would go on (normalised cross-correlation of the mono mix),
// less a little for each frame away from `centre`, the tempo's place: of the
// near-equal matches a tone offers, one period apart, the nearest wins, so the
// output never drifts off its time. A coarse grid first, then around the best,
// then the fraction of a frame where the correlation peaks (a parabola through
// the best frame and its neighbours): a tone's period is rarely a whole number
// of frames, and a seam half a frame out of phase is heard as a faint buzz.
// Answers the start, with the fraction, in input frames.
double SegmentMaker::search(int64_t lo, int64_t hi, int length, int64_t centre, int64_t next) const {
    assert(lo >= m_input.base() && hi + length <= m_input.end() && next >= m_input.base() && next + length <= m_input.end());
    const float* ref = m_input.monoAt(next);
    const int vectors = length / 8;
    const float rn = sumOfSquares(ref, vectors);
    const float perFrame = float(m_tuning.seekPenalty) / float(std::max(1, m_sizes.seek));
    auto similarity = [&](int64_t p) { return correlation(ref, rn, m_input.monoAt(p), vectors); };
    auto score = [&](int64_t p) { return similarity(p) - perFrame * float(std::llabs(p - centre)); };
    const int kCoarse = int(m_tuning.searchStride);
    int64_t best = lo;
    float bestScore = -1e30f;
    // The plain continuation too: a noisy passage's match is one frame wide,
    // which the coarse grid can miss, and at 0 % it is the exact one.
    if (next >= lo && next <= hi) best = next, bestScore = score(next);
    for (int64_t p = lo; p <= hi; p += kCoarse) {
        const float sc = score(p);
        if (sc > bestScore) bestScore = sc, best = p;
    }
    const int64_t around = best;
    for (int64_t p = std::max(lo, around - kCoarse + 1); p <= std::min(hi, around + kCoarse - 1); ++p) {
        if (p == around) continue;
        const float sc = score(p);
        if (sc > bestScore) bestScore = sc, best = p;
    }
    // The plain continuation is the exact match: nothing to refine.
    double shift = 0;
    if (m_sizes.taps > 0 && best != next && best - 1 >= m_input.base() && best + 1 + length <= m_input.end()) {
        const float a = similarity(best - 1), b = similarity(best), c = similarity(best + 1);
        const float curve = a - 2 * b + c;
        if (curve < 0) shift = std::clamp(0.5 * double(a - c) / double(curve), -0.5, 0.5);
    }
    return double(best) + shift;
}

// The period of the sound going on from the last segment, in frames with a
// fraction: the shortest lag at which it repeats nearly as well as at its best
// within the seek width (a voice's fundamental, not a multiple of it); 0 when
// it does not repeat (noise, a drum).
double SegmentMaker::tonePeriod(TrackFeed& feed, int64_t next) const {
    constexpr int kLags = 512;
    const int length = m_sizes.overlap, vectors = length / 8;
    const int minLag = m_sizes.shortestPeriod, maxLag = std::min(m_sizes.seek, minLag + 2 * (kLags - 1));
    feed.fill(next + maxLag + length + 2);
    if (next < m_input.base() || next + maxLag + length + 2 > m_input.end() || maxLag - minLag < 8) return 0;
    const float* ref = m_input.monoAt(next);
    const float rn = sumOfSquares(ref, vectors);
    auto similarity = [&](int lag) { return correlation(ref, rn, m_input.monoAt(next + lag), vectors); };
    // Every second lag first: a period's peak is wider than that.
    float c[kLags];
    const int count = (maxLag - minLag) / 2 + 1;
    float best = -1;
    for (int i = 0; i < count; ++i) c[i] = similarity(minLag + 2 * i), best = std::max(best, c[i]);
    if (best < float(m_tuning.toneLikeness)) return 0;
    int i = 1;
    while (i < count - 1 && !(c[i] >= best - float(m_tuning.periodTolerance) && c[i] >= c[i - 1] && c[i] >= c[i + 1])) ++i;
    if (i >= count - 1) return 0;
    int lag = minLag + 2 * i;
    const float before = similarity(lag - 1), after = similarity(lag + 1);
    if (before > c[i] && before >= after) --lag;
    else if (after > c[i]) ++lag;
    const float a = similarity(lag - 1), b = similarity(lag), d = similarity(lag + 1);
    const float curve = a - 2 * b + d;
    return double(lag) + (curve < 0 ? std::clamp(0.5 * double(a - d) / double(curve), -0.5, 0.5) : 0.0);
}

// How alike two runs of interleaved frames are: their normalised
// correlation, 0 for unrelated or opposite ones, 1 for the same waveform.
float SegmentMaker::likeness(const float* a, const float* b, int frames) {
    float cross = 0, aa = 0, bb = 0;
    for (int i = 0; i < 2 * frames; ++i) cross += a[i] * b[i], aa += a[i] * a[i], bb += b[i] * b[i];
    return std::clamp(cross / std::sqrt(aa * bb + 1e-30f), 0.0f, 1.0f);
}

// Fades `from` out and `into` (in place) in over `frames` interleaved frames.
// Two matching waveforms add up to the same level under straight ramps, but
// two unrelated ones (noise, a cymbal's wash) dip by 3 dB half way, and the
// return from the dip is heard as a hit: the ramps are raised by how little
// the two are `alike`, so the level holds whatever they are.
void SegmentMaker::crossFade(const float* from, float* into, int frames, float alike) const {
    // Near-equal waveforms take straight ramps as they are (the same
    // waveform then comes out unchanged, to the bit).
    if (m_tuning.powerFade == 0 || alike > float(m_tuning.straightAbove)) alike = 1;
    const float step = 1.0f / float(frames);
    for (int i = 0; i < frames; ++i) {
        const float w = (float(i) + 0.5f) * step, v = 1 - w;
        const float gain = alike == 1 ? 1.0f : 1 / std::sqrt(v * v + w * w + 2 * alike * v * w);
        into[2 * i] = gain * (from[2 * i] + (into[2 * i] - from[2 * i]) * w);
        into[2 * i + 1] = gain * (from[2 * i + 1] + (into[2 * i + 1] - from[2 * i + 1]) * w);
    }
}

namespace {
// The high band of a mono signal, two one-pole low-passes taken off in turn.
struct HighBand {
    float low1, low2 = 0;
    float operator()(float x, float coef) {
        low1 += coef * (x - low1);
        const float once = x - low1;
        low2 += coef * (once - low2);
        return once - low2;
    }
};
}  // namespace

bool SegmentMaker::gapWithin(int64_t from, int frames, int lasting) const {
    const int block = m_sizes.quietBlock;
    const float* x = m_input.monoAt(from);
    HighBand high{x[0]};
    float before = 0;  // the loudest block so far
    int under = 0;     // blocks in a row that far under it
    for (int b = 0; b + block <= frames; b += block) {
        float power = 0;
        for (int i = b; i < b + block; ++i) {
            const float v = high(x[i], m_sizes.gapCoef);
            power += v * v;
        }
        if (power * m_sizes.gapDrop < before) {
            if (++under >= lasting) return true;
            continue;
        }
        under = 0;
        before = std::max(before, power);
    }
    return false;
}

// How long a cross-fade of `frames` from `from` into `into` may last: a gate
// that closes the high band briefly over a low and middle band that play on
// (10-30 ms) keeps its gap in the segment coming in, which reads the input as
// it is, but faded out over it the sound going on from the last segment lays
// its own high band into the gap. Speeding up, the segment coming in is taken
// ahead of the one going out and reaches the gap first. So the fade ends
// where the incoming side's high band falls that far under its level before
// and under the outgoing side's, though never sooner than gapFade (two places
// in a soft bass joined over less are heard as a step).
int SegmentMaker::fadeBeforeGap(const float* from, const float* into, int frames) const {
    if (m_sizes.gapFade <= 0 || m_sizes.tempo <= 1 || frames <= m_sizes.gapFade) return frames;
    const int block = m_sizes.quietBlock;
    HighBand out{0.5f * (from[0] + from[1])}, in{0.5f * (into[0] + into[1])};
    float before = 0;  // the incoming side's loudest block so far
    for (int b = 0; b + block <= frames; b += block) {
        float outgoing = 0, incoming = 0;
        for (int i = b; i < b + block; ++i) {
            const float o = out(0.5f * (from[2 * i] + from[2 * i + 1]), m_sizes.gapCoef);
            const float n = in(0.5f * (into[2 * i] + into[2 * i + 1]), m_sizes.gapCoef);
            outgoing += o * o, incoming += n * n;
        }
        if (b > 0 && incoming * m_sizes.gapDrop < before && incoming * m_sizes.gapDrop < outgoing) return std::max(b, m_sizes.gapFade);
        before = std::max(before, incoming);
    }
    return frames;
}

// A segment taken from further back in a fading sound (a kick's or a
// snare's tail, when slowing down) starts louder than the sound it takes
// over from, and that swell is heard as the hit again. Such a segment starts
// at the level the last one ended at and comes back to its own no faster
// than a fading sound may seem to swell unheard; what is still missing then
// carries into the next segment, so a tail cut again and again fades on
// without rising at any seam. The bright part (above about 4 kHz) is matched
// on its own too, and only it is turned down for it: a hi-hat's wash fades
// faster than the kick's tail or the voice under it, which the whole sound's
// level would hide, and turning the whole down for the wash would duck the
// voice with it. A segment is never made louder than it is, and a steady
// tone, equally loud everywhere, is left as it is.
void SegmentMaker::matchLevel(int64_t p, double ideal, int length, int hop, float* o, Continuation& c) const {
    if (m_tuning.levelMatch <= 0) return;
    struct Level {
        float whole = 0, bright = 0;
    };
    // The mean power of `frames` frames from `from`, whole and bright part.
    auto levelAt = [&](int64_t from, int frames) {
        frames = int(std::clamp<int64_t>(m_input.end() - from, 1, frames));
        const float* x = m_input.monoAt(from);
        Level l;
        float low = x[0];
        for (int i = 0; i < frames; ++i) {
            low += m_sizes.brightCoef * (x[i] - low);
            const float high = x[i] - low;
            l.whole += x[i] * x[i], l.bright += high * high;
        }
        l.whole /= float(frames), l.bright /= float(frames);
        return l;
    };
    const Level was = levelAt(c.next, length), now = levelAt(p, length);
    float whole = heldGain(c.carry * c.carry * was.whole, now.whole);
    float bright = std::min(1.0f, heldGain(c.carry * c.carry * c.carryBright * c.carryBright * was.bright, now.bright) / whole);
    // But never under the input where the tempo puts the segment: slowing
    // down, the last segment has played on past that place, further into a
    // decay or into a gate's brief gap, and matched to it the output would
    // fall under the input and stay there while the gain comes back.
    raiseToInput(ideal, std::max(1, int(std::lround(length * m_sizes.tempo))), now.whole, now.bright, whole, bright, true);
    if (whole >= 1 && bright >= 1) {
        c.carry = c.carryBright = 1;
        return;
    }
    turnDown(o, hop, whole, bright, m_sizes.recover);
    c.carry = whole, c.carryBright = bright;
}

// Raises the gains `whole` and `bright` (on top of it) of a sound whose mean
// power is `own` (and `ownBright` above brightHz) so it is not under the input
// from `from` on for `frames` frames by more than levelMatch. The input's
// level there is its quietest stretch of a couple of milliseconds, whole and
// bright part apart: a gate's brief gap under that place lowers it, so the
// gap is still kept, while a decay lowers it only by what it falls there.
void SegmentMaker::raiseToInput(double from, int frames, float own, float ownBright, float& whole, float& bright, bool raiseBright) const {
    if (m_tuning.levelMatch <= 0 || m_tuning.inputLevelFloor <= 0) return;
    const int64_t start = std::max(int64_t(std::floor(from)), m_input.base());
    frames = int(std::clamp<int64_t>(m_input.end() - start, 1, frames));
    const float* x = m_input.monoAt(start);
    const int block = std::min(frames, m_sizes.quietBlock);
    float quietest = 1e30f, quietestBright = 1e30f, low = x[0];
    for (int b = 0; b + block <= frames; b += block) {
        float sum = 0, sumBright = 0;
        for (int i = b; i < b + block; ++i) {
            low += m_sizes.brightCoef * (x[i] - low);
            sum += x[i] * x[i], sumBright += (x[i] - low) * (x[i] - low);
        }
        quietest = std::min(quietest, sum / float(block)), quietestBright = std::min(quietestBright, sumBright / float(block));
    }
    const float limit = float(m_tuning.levelMatch);
    auto floorOf = [&](float wanted, float had) { return had > 0 ? std::min(1.0f, limit * std::sqrt(wanted / had)) : 1.0f; };
    // The bright part's own gain is what the two together give it: raising
    // the whole sound must not raise the bright part past its own floor.
    const float brightTotal = raiseBright ? std::max(whole * bright, floorOf(quietestBright, ownBright)) : whole * bright;
    whole = std::max(whole, floorOf(quietest, own));
    bright = std::clamp(brightTotal / whole, 0.0f, 1.0f);
}

// The gain that brings a power of `own` down to `wanted`; 1 when it is not
// louder than that by more than 1 / levelMatch.
float SegmentMaker::heldGain(float wanted, float own) const {
    const float limit = float(m_tuning.levelMatch);
    return own > 0 && wanted < limit * limit * own ? std::max(float(m_tuning.levelMatchFloor), std::sqrt(wanted / own)) : 1.0f;
}

// Turns `frames` interleaved frames down by `whole`, and their bright part by
// `bright` more, each gain rising by `recover` a frame up to 1; leaves in the
// two the gains reached at the end.
void SegmentMaker::turnDown(float* x, int frames, float& whole, float& bright, float recover) const {
    if (whole >= 1 && bright >= 1) return;
    float low[2] = {x[0], x[1]};
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            float& v = x[2 * i + c];
            low[c] += m_sizes.brightCoef * (v - low[c]);
            v = whole * (low[c] + bright * (v - low[c]));
        }
        whole = std::min(1.0f, whole * recover), bright = std::min(1.0f, bright * recover);
    }
}

}  // namespace velmora::rt
