#include "audio/rt/PhaseVocoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "audio/analysis/RealFft.h"

namespace velmora::rt {

namespace {
constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;
// The Hann window squared, overlapped every quarter window, sums to 1.5.
constexpr float kOverlapSum = 1.5f;
constexpr float kSilent = 1e-14f;  // a bin's power below which it holds no partial

// The angle brought into -pi..pi.
inline float wrapped(float angle) { return angle - kTwoPi * std::nearbyint(angle / kTwoPi); }
}  // namespace

PhaseVocoder::PhaseVocoder()
    : m_left(std::make_unique<RealFft>(kWindow)),
      m_right(std::make_unique<RealFft>(kWindow)),
      m_earlier(std::make_unique<RealFft>(kWindow)),
      m_backLeft(std::make_unique<InverseRealFft>(kWindow)),
      m_backRight(std::make_unique<InverseRealFft>(kWindow)) {
    m_gaps.configure(44100);
    for (int i = 0; i < kWindow; ++i) m_window[i] = float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / kWindow));
    std::fill(std::begin(m_lastPhase), std::end(m_lastPhase), 0.0f);
    std::fill(std::begin(m_turn), std::end(m_turn), 0.0f);
    std::fill(std::begin(m_owner), std::end(m_owner), -1);
    for (int apart = -kReach; apart <= kReach; ++apart) {
        const double angle = -std::numbers::pi * apart / kWindow;
        m_delay[apart + kReach][0] = float(std::cos(angle)), m_delay[apart + kReach][1] = float(std::sin(angle));
    }
}

PhaseVocoder::~PhaseVocoder() = default;

// Windows kWindow frames from `start` into the transform's input: channel 0
// or 1, or 2 for both averaged.
void PhaseVocoder::analyse(const float* start, int channel, RealFft& fft) const {
    float* in = fft.in();
    if (channel == 2)
        for (int i = 0; i < kWindow; ++i) in[i] = 0.5f * (start[2 * i] + start[2 * i + 1]) * m_window[i];
    else
        for (int i = 0; i < kWindow; ++i) in[i] = start[2 * i + channel] * m_window[i];
    fft.run();
}

void PhaseVocoder::begin(const float* from, double pace) {
    m_pace = pace;
    m_gaps.begin(from - 2 * kHop, kHop);
    // The frames before the first one analysed are the input itself: their
    // overlap-add is the input weighted by the part of the windows they cover.
    for (int t = 0; t < kWindow; ++t) {
        float weight = 0;
        for (int k = 1; k * kHop + t < kWindow; ++k) weight += m_window[t + k * kHop] * m_window[t + k * kHop];
        weight /= kOverlapSum;
        m_sum[0][t] = from[2 * t] * weight;
        m_sum[1][t] = from[2 * t + 1] * weight;
    }
    // The last of them went out with the input's own phases.
    analyse(from - 2 * kHop, 2, *m_earlier);
    const fftwf_complex* x = m_earlier->out();
    for (int k = 0; k < kBins; ++k) m_lastPhase[k] = std::atan2(x[k][1], x[k][0]);
}

void PhaseVocoder::next(const float* centre, float* out, double ahead) {
    const float* start = centre - 2 * (kWindow / 2);
    analyse(start, 0, *m_left);
    analyse(start, 1, *m_right);
    analyse(start - 2 * kHop, 2, *m_earlier);
    const fftwf_complex* left = m_left->out();
    const fftwf_complex* right = m_right->out();
    const fftwf_complex* earlier = m_earlier->out();

    // The peaks of the channels' average: each is a partial, carried on from
    // its phase in the last frame by the frequency it has here (from how far
    // its phase moved over the hop just before).
    float power[kBins], phase[kBins];
    for (int k = 0; k < kBins; ++k) {
        const float re = 0.5f * (left[k][0] + right[k][0]), im = 0.5f * (left[k][1] + right[k][1]);
        m_average[k][0] = re, m_average[k][1] = im;
        power[k] = re * re + im * im;
        phase[k] = std::atan2(im, re);
    }
    int peaks = 0;
    for (int k = 2; k + 2 < kBins; ++k)
        if (power[k] > kSilent && power[k] > power[k - 1] && power[k] >= power[k + 1] && power[k] > power[k - 2] &&
            power[k] >= power[k + 2])
            m_peaks[peaks++] = k;
    m_peakCount = peaks;
    const float binStep = kTwoPi * kHop / kWindow;  // a bin's centre frequency's phase advance per hop, per bin
    auto measure = [&](int i, float now, float before) {
        const int p = m_peaks[i];
        const float offset = wrapped(now - before - binStep * float(p));  // the partial's distance from the bin's centre, as phase
        m_frequency[i] = float(p) + offset / binStep;
        return binStep * float(p) + offset;
    };
    for (int i = 0; i < peaks; ++i) measure(i, phase[m_peaks[i]], std::atan2(earlier[m_peaks[i]][1], earlier[m_peaks[i]][0]));
    for (int i = 0; i < peaks; ++i) setShape(i, power);
    if (peaks == 0) {
        std::fill(std::begin(m_turn), std::end(m_turn), 0.0f);
        std::fill(std::begin(m_owner), std::end(m_owner), -1);
    }
    // A peak's bin also holds its neighbours' spread, which moves on at their
    // frequencies, not its own: its phase, now and a hop before, is read with
    // that taken out, so the partial's frequency holds still while a chord's
    // notes beat.
    float own[kBins];
    for (int i = 0; i < peaks; ++i) {
        const int p = m_peaks[i];
        float now[2] = {m_average[p][0], m_average[p][1]}, before[2] = {earlier[p][0], earlier[p][1]};
        for (int j = i - 1; j >= 0 && float(p) - m_frequency[j] <= float(kReach); --j) removeShare(j, p, earlier, now, before);
        for (int j = i + 1; j < peaks && m_frequency[j] - float(p) <= float(kReach); ++j) removeShare(j, p, earlier, now, before);
        own[i] = std::atan2(now[1], now[0]);
        m_before[i] = std::atan2(before[1], before[0]);
    }
    int from = 0;
    for (int i = 0; i < peaks; ++i) {
        const int p = m_peaks[i];
        const float advance = measure(i, own[i], m_before[i]);
        const float turn = wrapped(m_lastPhase[p] + advance - own[i]);
        m_rotation[i][0] = std::cos(turn), m_rotation[i][1] = std::sin(turn);
        // Each bin turns with the peak it belongs to: up to the quietest bin between it and the next.
        int to = kBins;
        if (i + 1 < peaks) {
            to = p + 1;
            for (int k = p + 1; k < m_peaks[i + 1]; ++k)
                if (power[k] < power[to]) to = k;
        }
        for (int k = from; k < to; ++k) m_turn[k] = turn, m_owner[k] = i;
        from = to;
    }
    turnInfrasound(power, phase, earlier);
    for (int k = 0; k < kBins; ++k) m_lastPhase[k] = wrapped(phase[k] + m_turn[k]);
    // A partial's own bin goes on with its own phase.
    for (int i = 0; i < peaks; ++i) m_lastPhase[m_peaks[i]] = wrapped(own[i] + m_turn[m_peaks[i]]);
    synthesise();
    handOut(centre, out, ahead);
}

void PhaseVocoder::nextInPhase(const float* centre, float* out, std::optional<double> tempoAhead) {
    const float* start = centre - 2 * (kWindow / 2);
    analyse(start, 0, *m_left);
    analyse(start, 1, *m_right);
    const fftwf_complex* left = m_left->out();
    const fftwf_complex* right = m_right->out();
    for (int k = 0; k < kBins; ++k)
        m_lastPhase[k] = std::atan2(0.5f * (left[k][1] + right[k][1]), 0.5f * (left[k][0] + right[k][0]));
    // No bin turns, so no partial's spread needs turning apart from its owner's.
    std::fill(std::begin(m_turn), std::end(m_turn), 0.0f);
    std::fill(std::begin(m_owner), std::end(m_owner), -1);
    m_peakCount = 0;
    synthesise();
    // Slowing down, these frames play again some of what the vocoder played,
    // so a gate's closing there comes out late by up to the tempo's lag over
    // them. Held to the input where the tempo puts them, the closing stays
    // where it belongs; there the high band looks on no further than each
    // place, or it would reach the onset's attack that these frames play
    // already (the vocoder's own frames stop short of it) and hold nothing.
    handOut(centre, out, tempoAhead.value_or(0), !tempoAhead);
}

// The bins under the lowest peak belong to its region, but what they hold
// may be no spread of that partial: a track's DC offset, or infrasound
// wandering with it (an offset swinging by a tenth of full scale within a
// beat). Turned by the partial's angle, it comes out at random from frame to
// frame, and the overlap-add cancels it: the output fell 10-20 dB under the
// input wherever it carried the level. Such a bin, louder beside its peak
// than the window's spread could make it, goes on at its own frequency (the
// DC bin, real, then stays real). Called before the last frame's phases give
// way to this one's.
void PhaseVocoder::turnInfrasound(const float* power, const float* phase, const fftwf_complex* earlier) {
    const float binStep = kTwoPi * kHop / kWindow;  // a bin's centre frequency's phase advance per hop, per bin
    for (int k = 0; k < kInfrasound; ++k) {
        const int owner = m_owner[k];
        if (owner >= 0 && power[k] < kOwnSound * power[m_peaks[owner]]) continue;
        const float moved = phase[k] - std::atan2(earlier[k][1], earlier[k][0]);  // over the hop just before
        m_turn[k] = wrapped(m_lastPhase[k] + binStep * float(k) + wrapped(moved - binStep * float(k)) - phase[k]);
        m_owner[k] = -1;
    }
}

// Writes the next kHop finished output frames and moves the overlap-add on.
void PhaseVocoder::handOut(const float* centre, float* out, double ahead, bool highLooksOn) {
    for (int i = 0; i < kHop; ++i) out[2 * i] = m_sum[0][i], out[2 * i + 1] = m_sum[1][i];
    keepGaps(centre, out, ahead, highLooksOn);
    for (int c = 0; c < 2; ++c) {
        std::memmove(m_sum[c], m_sum[c] + kHop, sizeof(float) * (kWindow - kHop));
        std::fill(m_sum[c] + kWindow - kHop, m_sum[c] + kWindow, 0.0f);
    }
}

// This hop stands for the input from half a window of output before where
// the tempo would have put the frame just analysed (`ahead` of it); each
// block is held to the input from its place to some way past it, within what
// the caller keeps readable (for the vocoder's own frames, never the next
// onset's attack; frames laid in step with it reach it). Looking on, not
// back, keeps a gate's closing sharp: the first block past it is held, its
// gain falling over that block; held to the input from a block before its
// place, the gap began a block later and the high band faded out over
// 3-4 ms of it, heard as the closing smeared into the gap.
void PhaseVocoder::keepGaps(const float* centre, float* out, double ahead, bool highLooksOn) {
    const double first = ahead - double(kWindow / 2) * m_pace;
    const int kEarliest = -(kWindow / 2 + kHop) + m_gaps.warm(), kLatest = kWindow / 2;
    const int span = std::max(1, int(std::lround(m_pace * m_gaps.block())));
    const int lookOn = std::max(GapHold::kAhead * span, m_gaps.aheadFrames());
    // The hop in blocks as near the block's length as divide it evenly.
    const int blocks = std::max(1, int(std::lround(double(kHop) / m_gaps.block())));
    for (int b = 0; b < blocks; ++b) {
        const int begin = b * kHop / blocks, end = (b + 1) * kHop / blocks;
        const int at = int(std::lround(first + m_pace * begin));
        const int from = std::clamp(at, kEarliest, kLatest - 1);
        const int to = std::clamp(at + span + lookOn, from + 1, kLatest);
        const int highTo = highLooksOn ? to : std::clamp(at + span, from + 1, kLatest);
        m_gaps.hold(centre + 2 * from, to - from, highTo - from, span, out + 2 * begin, end - begin, m_pace < 1);
    }
}

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
// The Hann window's spectrum at `d` bins from a partial, over its value at
// the partial (a real, even function; `s` is sin(pi d)).
inline float hannShape(float d, float s) {
    if (std::fabs(d) < 1e-3f) return 1.0f;
    const float edge = 1 - d * d;
    if (std::fabs(edge) < 2e-3f) return 0.5f;
    return s / (kPi * d * edge);
}
}  // namespace

// Follows peak i's spread only when it has the window's shape around its bin:
// a steady partial, not a peak of noise or of a partial gliding fast.
void PhaseVocoder::setShape(int i, const float* power) {
    const int p = m_peaks[i];
    const float d = m_frequency[i] - float(p);
    m_sinOffset[i] = std::sin(kPi * d);
    m_atPeak[i] = hannShape(d, m_sinOffset[i]);
    m_modelled[i] = false;
    if (p < kLowestModelled || std::fabs(m_atPeak[i]) < 0.05f) return;
    for (const int side : {-1, 1}) {
        const float expected = hannShape(d - float(side), -m_sinOffset[i]) / m_atPeak[i];
        const float heard = std::sqrt(power[p + side] / power[p]);
        if (std::fabs(heard - std::fabs(expected)) > kShapeTolerance * std::fabs(expected) + 0.02f) return;
    }
    m_modelled[i] = true;
}

// Peak i's share of bin k over its share of its own bin: the window's shape
// between the two, and the phase the window's delay puts between bins
// (pi (N - 1) / N a bin). False when its own bin holds too little of it to
// tell, or bin k lies further from that bin than its spread is followed.
bool PhaseVocoder::shareRatio(int i, int k, float& re, float& im) const {
    const int apart = m_peaks[i] - k;
    if (!m_modelled[i] || apart < -kReach || apart > kReach) return false;
    const float sign = (apart & 1) ? -1.0f : 1.0f;
    const float gain = sign * hannShape(m_frequency[i] - float(k), sign * m_sinOffset[i]) / m_atPeak[i];
    const float* delay = m_delay[apart + kReach];
    re = gain * delay[0], im = gain * delay[1];
    return true;
}

// Takes peak j's share out of bin k of the average spectrum now and a hop before.
void PhaseVocoder::removeShare(int j, int k, const fftwf_complex* earlier, float* now, float* before) const {
    float re, im;
    if (!shareRatio(j, k, re, im)) return;
    const int q = m_peaks[j];
    now[0] -= m_average[q][0] * re - m_average[q][1] * im, now[1] -= m_average[q][0] * im + m_average[q][1] * re;
    before[0] -= earlier[q][0] * re - earlier[q][1] * im, before[1] -= earlier[q][0] * im + earlier[q][1] * re;
}

// A partial's window spreads it over the bins around it, and those of its
// neighbours' regions turn with them: there it would come out at a frequency
// between the two, a faint tone that belongs to neither. Each partial's share
// of those bins, known from its window's spectrum, its frequency and its own
// bin, is turned by its own angle instead.
void PhaseVocoder::correctLeakage(const fftwf_complex* x, fftwf_complex* y) const {
    for (int i = 0; i < m_peakCount; ++i) {
        if (!m_modelled[i]) continue;
        const int p = m_peaks[i];
        const float f = m_frequency[i];
        const int lo = std::max(0, int(std::ceil(f - float(kReach)))), hi = std::min(kBins - 1, int(f + float(kReach)));
        for (int k = lo; k <= hi; ++k) {
            const int owner = m_owner[k];
            float cr, ci;
            if (owner == i || owner < 0 || !shareRatio(i, k, cr, ci)) continue;
            const float leakRe = x[p][0] * cr - x[p][1] * ci, leakIm = x[p][0] * ci + x[p][1] * cr;
            // Turned by its own peak's angle, not by the owner's.
            const float dr = m_rotation[i][0] - m_rotation[owner][0], di = m_rotation[i][1] - m_rotation[owner][1];
            y[k][0] += leakRe * dr - leakIm * di;
            y[k][1] += leakRe * di + leakIm * dr;
        }
    }
}

// Both channels turned by the same angles, back to time, windowed and added in.
void PhaseVocoder::synthesise() {
    const float scale = 1.0f / (float(kWindow) * kOverlapSum);
    const std::pair<RealFft*, InverseRealFft*> channels[] = {{m_left.get(), m_backLeft.get()},
                                                              {m_right.get(), m_backRight.get()}};
    for (int c = 0; c < 2; ++c) {
        const fftwf_complex* x = channels[c].first->out();
        fftwf_complex* y = channels[c].second->in();
        float lastTurn = 1e9f, cosTurn = 1, sinTurn = 0;
        for (int k = 0; k < kBins; ++k) {
            if (m_turn[k] != lastTurn) lastTurn = m_turn[k], cosTurn = std::cos(lastTurn), sinTurn = std::sin(lastTurn);
            y[k][0] = x[k][0] * cosTurn - x[k][1] * sinTurn;
            y[k][1] = x[k][0] * sinTurn + x[k][1] * cosTurn;
        }
        correctLeakage(x, y);
        channels[c].second->run();
        const float* back = channels[c].second->out();
        for (int i = 0; i < kWindow; ++i) m_sum[c][i] += back[i] * m_window[i] * scale;
    }
}

namespace {
// How much louder (power) than the input around its place the output may be:
// the whole sound (a chord's beating dips deeper there), and its high band.
constexpr float kGapMargin[2] = {8.0f, 2.0f};
// The high band's, slowed down, over the input's level (not its loudest).
constexpr float kSlowedHighMargin = 1.6f;
constexpr float kTiny = 1e-12f;
constexpr double kBlockMs = 64 / 44.1;    // output held at a time
constexpr double kAheadMs = 360 / 44.1;   // input past a block's place looked at, at least
constexpr double kWarmMs = 48 / 44.1;     // input before a place the high band's filter runs through first
constexpr float kSplitHz = 2000;    // the two bands held apart
// The output's bands split for their gains lower down: a synth's bright band
// gated over a mid band reaches under 2 kHz, and what the split's slope
// leaves there of it is still heard above 2 kHz.
constexpr float kGainSplitHz = 1400;
constexpr float kFollowMs = 3;      // how fast the output's level follows
}  // namespace

void GapHold::Butterworth::design(int rate, float hz, bool high) {
    const float w = kTwoPi * hz / float(rate), cosw = std::cos(w);
    const float q[2] = {0.54119610f, 1.30656296f};  // the fourth-order Butterworth's two sections
    for (int k = 0; k < 2; ++k) {
        Stage& s = stages[k];
        const float alpha = std::sin(w) / (2 * q[k]), a0 = 1 + alpha;
        s.b0 = (high ? 1 + cosw : 1 - cosw) / 2 / a0, s.b1 = (high ? -2 : 2) * s.b0, s.b2 = s.b0;
        s.a1 = -2 * cosw / a0, s.a2 = (1 - alpha) / a0;
    }
    clear();
}

void GapHold::Butterworth::clear() {
    for (Stage& s : stages)
        for (int c = 0; c < 2; ++c) s.x1[c] = s.x2[c] = s.y1[c] = s.y2[c] = 0;
}

void GapHold::configure(int rate) {
    if (rate == m_rate) return;
    m_rate = rate;
    auto frames = [rate](double ms) { return std::max(1, int(std::lround(ms * rate / 1000))); };
    m_block = frames(kBlockMs);
    m_aheadFrames = frames(kAheadMs);
    m_warm = std::min(frames(kWarmMs), kMaxWarm);
    m_follow = 1 - std::exp(-1000 / (kFollowMs * float(rate)));
    m_inHigh.design(rate, kSplitHz, true), m_outHigh.design(rate, kSplitHz, true);
    m_split.design(rate, kGainSplitHz, false);
}

void GapHold::begin(const float* before, int frames) {
    m_inHigh.clear(), m_outHigh.clear(), m_split.clear();
    m_gain[0] = m_gain[1] = 1;
    m_level[0] = m_level[1] = 0;
    // The output goes on from the input: its levels start where the input's were.
    for (int i = 0; i < frames; ++i) {
        m_level[0] += m_follow * (wholePower(before + 2 * i) - m_level[0]);
        m_level[1] += m_follow * (m_outHigh.power(before + 2 * i) - m_level[1]);
        m_split.run(0, before[2 * i]), m_split.run(1, before[2 * i + 1]);
    }
}

void GapHold::hold(const float* in, int inFrames, int highFrames, int span, float* out, int frames, bool slower) {
    // The input's loudest stretch around the place: a chord's beating or a
    // bass's slow cycle dips only briefly, a gap stays down.
    float input[2] = {0, 0};
    float highSum = 0, place = -1;  // the high band over its stretch, and at the place itself
    int highRead = 0;               // the frames of its stretch
    m_inHigh.clear();
    for (int i = -m_warm; i < 0; ++i) m_inHigh.power(in + 2 * i);
    for (int from = 0; from < inFrames; from += span) {
        const int to = std::min(inFrames, from + span);
        float whole = 0, high = 0;
        for (int i = from; i < to; ++i) whole += wholePower(in + 2 * i), high += m_inHigh.power(in + 2 * i);
        input[0] = std::max(input[0], whole / float(to - from));
        if (from >= highFrames) continue;
        input[1] = std::max(input[1], high / float(to - from));
        highSum += high, highRead += to - from;
        if (place < 0) place = high / float(to - from);
    }
    // The output's level, following it frame by frame.
    float own = 0;
    for (int i = 0; i < frames; ++i) {
        const float high = m_outHigh.power(out + 2 * i);
        m_level[0] += m_follow * (wholePower(out + 2 * i) - m_level[0]);
        m_level[1] += m_follow * (high - m_level[1]);
        own += high;
    }
    float level[2] = {m_level[0], m_level[1]}, margin[2] = {kGapMargin[0], kGapMargin[1]};
    // Slowed down, a gate's gap is stretched past the follower's lag: lagging
    // above the falling output, its gain pulled the gap's start 3-5 dB under
    // the input and let it back up some 8 ms on, in the gap's middle, a rise
    // heard (and found) as an onset. There the high band's output is read no
    // higher than this block's own, and held to the input's level over the
    // stretch (its loudest 1.5 ms sat 6-12 dB over a gap whose own sound
    // flickers, and the whole reopening's, in the gap's last 8 ms), never
    // under its level at the place itself (a fading sound is left alone),
    // within a closer margin as both are read alike. Sped up, a gap is
    // shorter than that rise, and the lag's pull keeps a loud tone's leak
    // through the band split out of it.
    if (slower) {
        level[1] = std::min(level[1], own / float(frames));
        input[1] = std::max(highSum / float(highRead), place);
        margin[1] = kSlowedHighMargin;
    }
    float target[2];
    for (int band = 0; band < 2; ++band)
        target[band] = std::min(1.0f, std::sqrt((margin[band] * input[band] + kTiny) / (level[band] + kTiny)));
    // The gains move in a straight line over the block: a step would click.
    const float step[2] = {(target[0] - m_gain[0]) / float(frames), (target[1] - m_gain[1]) / float(frames)};
    for (int i = 0; i < frames; ++i) {
        const float low = m_gain[0] + step[0] * float(i + 1), bright = m_gain[1] + step[1] * float(i + 1);
        for (int c = 0; c < 2; ++c) {
            float& v = out[2 * i + c];
            const float under = m_split.run(c, v);
            v = low * under + bright * (v - under);
        }
    }
    m_gain[0] = target[0], m_gain[1] = target[1];
}

}  // namespace velmora::rt
