#include "audio/rt/StretchScaler.h"

#include "audio/rt/Correlation.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <numbers>

namespace velmora::rt {

StretchScaler::StretchScaler() : StretchScaler(Tuning{}) {}

StretchScaler::StretchScaler(const Tuning& tuning) : m_tuning(tuning) {
    m_stretched.owner = this;
    configure(1.0, 1.0);
    reset();
}

void StretchScaler::configure(double fileToMixRatio, double speed) {
    m_tempo = std::clamp(speed, 0.1, 2.0);
    m_resampling = std::fabs(fileToMixRatio - 1.0) > 1e-9;
    m_resample.configure(fileToMixRatio, 1.0);
    const int rate = std::clamp(int(std::lround(fileToMixRatio * m_mixRate)), 8000, kMaxFileRate);
    auto frames = [rate](double ms) { return std::max(1, int(std::lround(ms * rate / 1000))); };
    StretchSizes& s = m_sizes;
    s.tempo = m_tempo;
    s.segment = std::max(frames(m_tuning.segmentMs), 64);
    // Within a segment the output runs at the track's pace, so its two ends
    // are off their time by the tempo's change over half a segment: the
    // further the tempo is from the track's, the shorter a tone's segments,
    // or a voice's vibrato is heard off its time. (Noise and drums keep the
    // long ones: each seam in them is a small change of sound.)
    const double change = std::fabs(m_tempo - 1);
    const double toneMs = change * m_tuning.segmentMs > m_tuning.driftMs
                              ? std::max(m_tuning.driftMs / change, std::min(m_tuning.shortestSegmentMs, m_tuning.segmentMs))
                              : m_tuning.segmentMs;
    s.toneSegment = std::min(std::max(frames(toneMs), 64), s.segment);
    s.seek = frames(m_tuning.seekMs);
    s.noiseSeek = std::min(frames(m_tuning.noiseSeekMs), s.seek);
    s.overlap = std::min({frames(m_tuning.overlapMs) / 8 * 8 + 8, s.segment / 2, SegmentMaker::kMaxFade});
    s.noiseFade = std::min({frames(m_tuning.noiseFadeMs), SegmentMaker::kMaxFade});
    s.toneFade = m_tuning.toneFadeMs > 0 ? std::min({frames(m_tuning.toneFadeMs), SegmentMaker::kMaxFade}) : 0;
    s.gapFade = m_tuning.gapFadeMs > 0 ? frames(m_tuning.gapFadeMs) : 0;
    s.gapCoef = float(1 - std::exp(-2 * std::numbers::pi * m_tuning.gapHz / rate));
    s.gapDrop = float(std::pow(10.0, m_tuning.gapDropDb / 10));
    s.quietBlock = frames(m_tuning.quietMs);
    s.recover = float(std::pow(10.0, m_tuning.levelRecoverDbPerMs / 20 * 1000 / rate));
    s.taps = std::clamp(int(m_tuning.fractionTaps) / 2 * 2, 0, StretchInput::kMaxFractionTaps);
    s.shortestPeriod = frames(1000 / m_tuning.highestToneHz);
    s.lead = frames(m_tuning.onsetLeadMs);
    s.fade = std::min(frames(m_tuning.onsetFadeMs), s.lead);
    s.gap = frames(m_tuning.onsetGapMs);
    s.onsetJoin = m_tuning.onsetJoinMs > 0 ? std::min(frames(m_tuning.onsetJoinMs), SegmentMaker::kMaxFade - s.fade) : 0;
    // The frames laid in step with an onset's segment read the input at its
    // own pace: slowing down, they play again some of what the vocoder played.
    const double replayFrames = m_tuning.inPhaseReplayMs * rate / 1000;
    s.inPhaseReach = m_tempo < 1 ? PhaseVocoder::kHop * std::clamp(int(replayFrames / ((1 - m_tempo) * PhaseVocoder::kHop)), 1, 4)
                                 : PhaseVocoder::kWindow;
    const double skipMs = (m_tempo - 1) * PhaseVocoder::kWindow * 1000 / rate;
    s.inPhaseAtOnce = m_tuning.inPhaseAtOnceMs > 0 && skipMs >= m_tuning.inPhaseAtOnceSkipMs ? frames(m_tuning.inPhaseAtOnceMs) : 0;
    s.inPhaseHeldGap = m_tuning.inPhaseHeldGapMs > 0 ? std::max(1, int(std::lround(m_tuning.inPhaseHeldGapMs / m_tuning.quietMs))) : 0;
    s.closeGap = m_tuning.closeGapMs > 0 ? std::min(frames(m_tuning.closeGapMs), s.gap) : s.gap;
    s.lowCoef = float(1 - std::exp(-2 * std::numbers::pi * m_tuning.lowBandHz / rate));
    s.brightCoef = float(1 - std::exp(-2 * std::numbers::pi * m_tuning.brightHz / rate));
    // How far past the tempo's place the input must be known: the furthest a
    // segment and the cross-fade after it can reach, and where an onset due
    // within the next segment and a half lies, plus a block of the finder.
    const double ahead = 1.5 * s.segment * std::max(1.0, m_tempo);
    s.reach = int(ahead) + s.seek + 2 * s.overlap + s.lead + s.taps + OnsetFinder::kPlacingFrames;
    m_input.configure(s.taps, m_tuning.fractionBeta);
    m_onsets.configure(m_tuning, s, rate);
    m_segments.configure(m_tuning, s);
    m_vocoder.setRate(rate);
}

void StretchScaler::reset(double fraction) {
    m_resample.reset(fraction);
    m_input.reset();
    m_ideal = 0;
    m_continuation = {};
    m_lastOnset = INT64_MIN / 2;
    m_onsets.reset();
    m_out.reset();
    m_vocoding = false;
    m_vocodedCount = 0;
}

void StretchScaler::render(FrameSource& src, float* out, int frames) {
    if (!m_resampling) {
        stretch(src, out, frames);
        return;
    }
    m_stretched.src = &src;
    m_resample.render(m_stretched, out, frames);
}

void StretchScaler::stretch(FrameSource& src, float* out, int frames) {
    while (frames > 0) {
        if (m_out.count() == 0) makeSegment(src);
        const int n = m_out.take(out, frames);
        out += 2 * n;
        frames -= n;
    }
}

// Pulls input until frame `until` is held, keeping only what segments can
// still start from, and finds the onsets in it.
void StretchScaler::fill(FrameSource& src, int64_t until) {
    while (m_input.end() < until) {
        if (!m_input.hasRoom()) {
            const int64_t next = m_continuation.next;
            const int64_t from = next >= 0 ? std::min<int64_t>(next, int64_t(m_ideal)) : int64_t(m_ideal);
            // The earliest a segment can start: a search pushed back by an
            // onset ahead (a segment and a half, a cross-fade and the search).
            m_input.dropBefore(from - 2 * m_sizes.segment - m_sizes.seek - 2 * m_sizes.overlap);
            if (!m_input.hasRoom()) return;  // cannot happen: the capacity holds twice the span
        }
        m_input.pull(src);
        m_onsets.examine();
    }
}

// Lays down what comes next: an onset's segment when one is due, else the
// vocoder's next hop while it plays, else a segment by seams.
void StretchScaler::makeSegment(FrameSource& src) {
    const double ideal = m_ideal;
    fill(src, int64_t(ideal) + m_sizes.reach);
    // Output frames until the first onset's segment is due.
    auto due = [&] { return SegmentMaker::dueIn(ideal, m_onsets.first(), m_onsets.firstAnchor(), m_sizes); };
    const double now = std::max(m_sizes.lead, m_sizes.fade + 1);
    auto dropStale = [&] {
        while (m_onsets.pending() > 0) {
            if (m_onsets.first() - m_lastOnset >= m_sizes.closeGap && due() >= -now) break;  // kept: still to come
            m_onsets.dropFirst();
        }
    };
    dropStale();
    bool atOnset = false;
    int64_t onset = 0;
    // A segment may have ended short of the onset's on purpose, for it to fade in over the rest.
    int early = 0;
    if (m_onsets.pending() > 0 && m_continuation.joinsEarly == m_onsets.first() && due() >= now)
        early = std::clamp(int(std::lround(due())), 0, m_continuation.early);
    if (m_onsets.pending() > 0 && due() < now + early) {
        atOnset = true;
        onset = m_onsets.first();
        m_lastOnset = onset;
        dropStale();
    }
    const int64_t nextOnset = m_onsets.pending() > 0 ? m_onsets.first() : -1;
    const int64_t nextAnchor = m_onsets.pending() > 0 ? m_onsets.firstAnchor() : -1;
    if (m_vocoding && !atOnset) {
        vocode(src, nextOnset, nextAnchor);
        return;
    }
    // Past an onset's segment the sound goes on through the phase vocoder
    // until the next onset, if that is far enough off for it to start: the
    // sound it goes on from, a window of it, must end short of that onset.
    if (!m_vocoding && !atOnset && m_tuning.vocoder > 0 && m_continuation.next >= 0 &&
        std::fabs(m_tempo - 1) > m_tuning.stretchAbove &&
        (nextOnset < 0 || (due() > PhaseVocoder::kWindow &&
                           nextOnset - m_sizes.lead - m_continuation.next > PhaseVocoder::kWindow + m_sizes.taps)) &&
        startVocoding(src)) {
        vocode(src, nextOnset, nextAnchor);
        return;
    }

    SegmentMaker::Place place;
    place.ideal = ideal;
    place.atOnset = atOnset;
    place.onset = onset;
    place.nextOnset = nextOnset;
    place.nextAnchor = nextAnchor;
    place.lastOnset = m_lastOnset;
    place.now = now;
    place.early = atOnset ? early : 0;
    if (m_vocoding) place.vocoded = m_vocoded, place.vocodedCount = m_vocodedCount;
    Feed feed;
    feed.owner = this, feed.src = &src;
    const int hop = m_segments.lay(feed, place, m_continuation, m_out);
    m_vocoding = false;
    m_vocodedCount = 0;
    m_ideal += m_tempo * hop;
}

// Hands the sound over to the phase vocoder where the last segment would go
// on, if the input around that place is held; answers whether it took over.
bool StretchScaler::startVocoding(FrameSource& src) {
    constexpr int kStart = PhaseVocoder::kWindow + PhaseVocoder::kHop;
    const int64_t next = m_continuation.next;
    const int half = m_sizes.taps / 2;
    fill(src, next + PhaseVocoder::kWindow + half + 1);
    if (next - PhaseVocoder::kHop - half < m_input.base() || next + PhaseVocoder::kWindow + half >= m_input.end()) return false;
    // The last segment went on from a fraction of a frame past `next`: so does the vocoder.
    m_input.read(next - PhaseVocoder::kHop, m_continuation.fraction, kStart, m_vocoderStart);
    m_vocoder.begin(m_vocoderStart + 2 * PhaseVocoder::kHop, m_tempo);
    m_vocoding = true;
    m_vocodedIdeal = m_ideal;
    m_vocodedCount = 0;
    m_vocodedDone = 0;
    m_vocodedLow[0] = m_vocoderStart[2 * PhaseVocoder::kHop], m_vocodedLow[1] = m_vocoderStart[2 * PhaseVocoder::kHop + 1];
    m_inPhaseFrom = -1;
    m_notInPhase = -1;
    std::memcpy(m_vocodedLaid, m_vocoderStart, sizeof m_vocodedLaid);  // the sound it goes on from
    return true;
}

// Slowing down, the frames laid in step with an onset's segment (starting at
// input frame `segmentAt`) play again what the vocoder played, up to
// inPhaseReplayMs of it: a gate's closing there would come out late and its
// gap filled. Where the input has a gap in its high band, lasting
// inPhaseHeldGapMs or more, within a window before the segment, the frame
// centred on `centre` is held to the input where the tempo puts it: how many
// frames further on that is. Elsewhere it is held where it reads the input.
std::optional<double> StretchScaler::heldToTempo(int64_t centre, int64_t segmentAt) const {
    if (m_tempo >= 1 || m_sizes.inPhaseHeldGap <= 0) return std::nullopt;
    const int64_t from = std::max(m_input.base(), segmentAt - PhaseVocoder::kWindow), to = std::min(segmentAt, m_input.end());
    if (to <= from || !m_segments.gapWithin(from, int(to - from), m_sizes.inPhaseHeldGap)) return std::nullopt;
    return m_vocodedIdeal + m_tempo * (PhaseVocoder::kWindow / 2) - double(centre);
}

// Keeps the last hop of the vocoder's output laid down (before its gains).
void StretchScaler::keepLaid(const float* o, int frames) {
    constexpr int kLaid = PhaseVocoder::kHop;
    const int kept = std::max(0, kLaid - frames);
    std::memmove(m_vocodedLaid, m_vocodedLaid + 2 * (kLaid - kept), sizeof(float) * 2 * size_t(kept));
    const int added = std::min(frames, kLaid);
    std::memcpy(m_vocodedLaid + 2 * kept, o + 2 * (frames - added), sizeof(float) * 2 * size_t(added));
}

// Whether the vocoder's next frame, and those after it, are laid in step with
// the onset's segment (`inputAtNow`: the input frame the segment's pace puts
// at the next output frame): from there the output is the vocoder's sound
// fading into the input's, frame by frame. How alike the two are is measured
// on the last hop the vocoder made, against the input at that pace.
bool StretchScaler::beginInPhase(int64_t inputAtNow) {
    constexpr int kLaid = PhaseVocoder::kHop;
    // The vocoder's last kLaid frames before that frame, and the input they stand against.
    float before[2 * kLaid];
    const int pending = std::min(m_vocodedCount, kLaid), laid = kLaid - pending;
    std::memcpy(before, m_vocodedLaid + 2 * (kLaid - laid), sizeof(float) * 2 * size_t(laid));
    std::memcpy(before + 2 * laid, m_vocoded + 2 * (m_vocodedCount - pending), sizeof(float) * 2 * size_t(pending));
    const int64_t from = inputAtNow + m_vocodedCount - kLaid;
    const int reach = m_sizes.seek;
    if (from - reach < m_input.base() || from + kLaid + reach > m_input.end()) return false;
    // A tone matches the input at some shift within a period, however far
    // its phases have moved; noise (a drum's tail) matches it nowhere, and
    // laid in step it would fade between two unlike sounds just before the
    // onset, heard as the hit early: it fades into the segment as it comes.
    float mono[kLaid];
    for (int i = 0; i < kLaid; ++i) mono[i] = 0.5f * (before[2 * i] + before[2 * i + 1]);
    const float norm = sumOfSquares(mono, kLaid / 8);
    float best = 0;
    for (int shift = -reach; shift <= reach; shift += 2) best = std::max(best, correlation(mono, norm, m_input.monoAt(from + shift), kLaid / 8));
    if (best < float(m_tuning.unlikeBelow)) return false;
    m_inPhaseFrom = m_vocodedDone + m_vocodedCount;
    m_inPhaseAlike = correlation(mono, norm, m_input.monoAt(from), kLaid / 8);
    return true;
}

// Where the frames laid in step with the segment overlap those before them,
// the two sounds add up by the share of the windows each has: two unlike
// sounds (a drum's noisy tail) would dip half way and come back like a hit,
// so the sum is raised by how little they are alike, as a cross-fade is.
void StretchScaler::holdLevelInPhase(float* o, int frames) const {
    constexpr int kWindow = PhaseVocoder::kWindow, kHop = PhaseVocoder::kHop;
    // (Tones out of phase dip too, but raising them there swells like a hit.)
    const float alike = std::clamp(m_inPhaseAlike, 0.0f, 1.0f);
    if (alike > float(m_tuning.straightAbove)) return;
    for (int i = 0; i < frames; ++i) {
        const int64_t into = m_vocodedDone + i - m_inPhaseFrom;  // frames since the first frame in step began
        if (into < 0 || into >= kWindow) continue;
        // The share of the frames before it, each window squared, over the overlap's sum.
        float before = 0;
        for (int64_t d = into + kHop; d < kWindow; d += kHop) {
            const float w = 0.5f - 0.5f * std::cos(2 * std::numbers::pi_v<float> * float(d) / kWindow);
            before += w * w;
        }
        const float a = before / 1.5f, b = 1 - a;
        const float gain = 1 / std::sqrt(a * a + b * b + 2 * alike * a * b);
        o[2 * i] *= gain, o[2 * i + 1] *= gain;
    }
}

// The next stretch of sound through the phase vocoder: a hop of it, or up to
// where the next onset's segment is due. Each analysis frame lies where the
// tempo puts its output, but never reaches into that onset's attack: short of
// it, the sound before it is held. The frames that reach the onset's segment
// are laid in step with it instead, with the input's own phases: where the
// segment fades in, the vocoder plays the same sound, so the handover is
// continuous in phase whatever the sound (a bass note's step would click).
void StretchScaler::vocode(FrameSource& src, int64_t nextOnset, int64_t nextAnchor) {
    constexpr int kHalf = PhaseVocoder::kWindow / 2, kHop = PhaseVocoder::kHop;
    int hop = kHop;
    int left = -1;  // output frames until the onset's segment starts, when one is known
    if (nextOnset >= 0) {
        // The onset's segment starts when it is due to the frame: the last hop
        // before it takes in what a whole hop would leave too short to wait for.
        left = std::max(1, int(std::lround(SegmentMaker::dueIn(m_ideal, nextOnset, nextAnchor, m_sizes))));
        if (left <= kHop + std::max(m_sizes.lead, m_sizes.fade + 1)) hop = left;
    }
    while (m_vocodedCount < hop + m_sizes.fade) {
        float* made = m_vocoded + 2 * m_vocodedCount;
        // Speeding up, a run with room for only a plain frame before those in
        // step lays them all in step where the input they play has a gap in
        // its high band: that frame would read the input behind theirs by the
        // tempo's skip, and its window, overlapping theirs, spread the sound
        // before the gap into it. (Elsewhere the plain frame stays: it halves
        // the skip between the sound taken over and theirs, and an attack
        // both play is not heard twice.)
        auto inStep = [&] {
            const int64_t segmentAt = nextOnset - m_sizes.lead;
            return m_vocodedCount + m_sizes.inPhaseReach > left || m_inPhaseFrom >= 0 ||
                   (m_vocodedDone + left < m_sizes.inPhaseReach + m_sizes.inPhaseAtOnce && segmentAt - left >= m_input.base() &&
                    m_segments.gapWithin(segmentAt - left, left));
        };
        if (m_tuning.inPhaseHandover > 0 && left >= 0 && nextOnset != m_notInPhase && inStep()) {
            // This frame's window reaches the segment, which plays the input
            // from nextOnset - lead on, `left` frames from now.
            const int64_t centre = nextOnset - m_sizes.lead - left + m_vocodedCount + kHalf;
            fill(src, centre + kHalf + 1);
            if (centre - kHalf >= m_input.base() && m_inPhaseFrom < 0 && !beginInPhase(nextOnset - m_sizes.lead - left))
                m_notInPhase = nextOnset;
            else if (centre - kHalf >= m_input.base()) {
                m_vocoder.nextInPhase(m_input.at(centre), made, heldToTempo(centre, nextOnset - m_sizes.lead));
                m_vocodedCount += kHop;
                m_vocodedIdeal += m_tempo * kHop;
                m_continuation.next = std::min<int64_t>(centre, nextOnset - m_sizes.lead);  // what the input must keep held
                continue;
            }
        }
        int64_t centre = std::llround(m_vocodedIdeal + m_tempo * kHalf);
        if (nextOnset >= 0) centre = std::min(centre, nextOnset - m_sizes.lead - kHalf);
        centre = std::max(centre, m_input.base() + kHalf + kHop);
        fill(src, centre + kHalf + 1);
        m_vocoder.next(m_input.at(centre), made, m_vocodedIdeal + m_tempo * kHalf - double(centre));
        m_vocodedCount += kHop;
        m_vocodedIdeal += m_tempo * kHop;
        m_continuation.next = centre;  // what the input must keep held
    }
    float* o = m_out.room(hop);
    std::memcpy(o, m_vocoded, sizeof(float) * 2 * size_t(hop));
    keepLaid(o, hop);
    if (m_inPhaseFrom >= 0) holdLevelInPhase(o, hop);
    // Over its first window the vocoder's output is no louder than the sound
    // it took over would have gone on (a long window smears a fast decay,
    // such as a hi-hat's wash, forward: the tail would swell); from there,
    // and from a segment that was turned down, it comes back as a segment would.
    // The gains move in a straight line over the hop: a step would click.
    const float recovered = std::pow(m_sizes.recover, float(hop));
    float whole = std::min(1.0f, m_continuation.carry * recovered), bright = std::min(1.0f, m_continuation.carryBright * recovered);
    if (m_vocodedDone < PhaseVocoder::kWindow) {
        const int frames = std::min(hop, PhaseVocoder::kWindow - m_vocodedDone);
        // Slowing down, frames laid in step with the onset's segment are held
        // to the input where the segment plays it instead: the sound taken
        // over, at the track's own pace, has run further into a decay or a
        // gate's gap, and held to it they came out under the segment, which
        // then began with a step up, heard as its attack twice. (Speeding up,
        // that sound is behind theirs; held to the input there, more was
        // replayed and more of a gate's gaps filled.)
        const bool toSegment = m_inPhaseFrom >= 0 && m_tempo < 1 && left >= 0;
        const float* was = toSegment ? m_input.at(nextOnset - m_sizes.lead - left) : m_vocoderStart + 2 * (PhaseVocoder::kHop + m_vocodedDone);
        holdToTakenOver(o, was, frames, whole, bright);
    }
    inputLevelFloor(o, hop, whole, bright);
    // Where those frames began within the first window (and so were held),
    // the whole gain comes back in a straight line to where the segment
    // starts, at its full level: at the level's own slow pace it would still
    // be down there, and the segment would begin with the step up after all.
    if (m_inPhaseFrom >= 0 && m_inPhaseFrom < PhaseVocoder::kWindow && m_tempo < 1 && left >= hop)
        whole = std::max(whole, m_continuation.carry + (1 - m_continuation.carry) * float(hop) / float(left));
    m_vocodedDone += hop;
    // The bright part is split off continuously from hop to hop, so a gain on it makes no step either.
    const float stepWhole = (whole - m_continuation.carry) / float(hop), stepBright = (bright - m_continuation.carryBright) / float(hop);
    for (int i = 0; i < hop; ++i) {
        const float w = m_continuation.carry + stepWhole * float(i + 1), b = m_continuation.carryBright + stepBright * float(i + 1);
        for (int c = 0; c < 2; ++c) {
            float& v = o[2 * i + c];
            m_vocodedLow[c] += m_sizes.brightCoef * (v - m_vocodedLow[c]);
            v = w * (m_vocodedLow[c] + b * (v - m_vocodedLow[c]));
        }
    }
    m_continuation.carry = whole, m_continuation.carryBright = bright;
    m_vocodedCount -= hop;
    std::memmove(m_vocoded, m_vocoded + 2 * hop, sizeof(float) * 2 * size_t(m_vocodedCount));
    m_out.commit(hop);
    m_ideal += m_tempo * hop;
}

// Lowers the gains `whole` and `bright` so `frames` of output are no louder
// than `was`, the whole and its bright part apart (as matchLevel does for a
// segment).
void StretchScaler::holdToTakenOver(const float* o, const float* was, int frames, float& whole, float& bright) const {
    if (m_tuning.levelMatch <= 0 || frames <= 0) return;
    auto level = [&](const float* x, float& all, float& high) {
        float low = 0.5f * (x[0] + x[1]);
        all = high = 0;
        for (int i = 0; i < frames; ++i) {
            const float v = 0.5f * (x[2 * i] + x[2 * i + 1]);
            low += m_sizes.brightCoef * (v - low);
            all += v * v, high += (v - low) * (v - low);
        }
    };
    float wasWhole, wasBright, nowWhole, nowBright;
    level(was, wasWhole, wasBright);
    level(o, nowWhole, nowBright);
    const float held = m_segments.heldGain(wasWhole, nowWhole);
    whole = std::min(whole, held);
    bright = std::min(bright, std::min(1.0f, m_segments.heldGain(wasBright, nowBright) / held));
}

// Raises the gain `whole` so `frames` of output are not under the input where
// the tempo puts them by more than levelMatch: the sound the vocoder took
// over from (a segment played on at the track's own pace) has gone further
// into a decay or a gate's brief gap than the tempo has, and held to it, the
// output fell under the input and came back only slowly. The bright part
// keeps the gain it was held at: the vocoder's long window spreads sound
// into a gate's short gaps above all there.
void StretchScaler::inputLevelFloor(const float* o, int frames, float& whole, float& bright) const {
    float own = 0, ownBright = 0, low = 0.5f * (o[0] + o[1]);
    for (int i = 0; i < frames; ++i) {
        const float v = 0.5f * (o[2 * i] + o[2 * i + 1]);
        low += m_sizes.brightCoef * (v - low);
        own += v * v, ownBright += (v - low) * (v - low);
    }
    m_segments.raiseToInput(m_ideal, std::max(1, int(std::lround(m_tempo * frames))), own / float(frames), ownBright / float(frames), whole, bright, false);
}

}  // namespace velmora::rt
