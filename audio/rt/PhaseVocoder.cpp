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
    for (int i = 0; i < kWindow; ++i) m_window[i] = float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / kWindow));
    std::fill(std::begin(m_lastPhase), std::end(m_lastPhase), 0.0f);
    std::fill(std::begin(m_turn), std::end(m_turn), 0.0f);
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

void PhaseVocoder::begin(const float* from) {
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

void PhaseVocoder::next(const float* centre, float* out) {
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
        power[k] = re * re + im * im;
        phase[k] = std::atan2(im, re);
    }
    int peaks = 0;
    for (int k = 2; k + 2 < kBins; ++k)
        if (power[k] > kSilent && power[k] > power[k - 1] && power[k] >= power[k + 1] && power[k] > power[k - 2] &&
            power[k] >= power[k + 2])
            m_peaks[peaks++] = k;
    const float binStep = kTwoPi * kHop / kWindow;  // a bin's centre frequency's phase advance per hop, per bin
    if (peaks == 0) {
        std::fill(std::begin(m_turn), std::end(m_turn), 0.0f);
    } else {
        int from = 0;
        for (int i = 0; i < peaks; ++i) {
            const int p = m_peaks[i];
            const float moved = phase[p] - std::atan2(earlier[p][1], earlier[p][0]);
            const float advance = binStep * float(p) + wrapped(moved - binStep * float(p));
            const float turn = wrapped(m_lastPhase[p] + advance - phase[p]);
            // Each bin turns with the peak it belongs to: up to the quietest bin between it and the next.
            int to = kBins;
            if (i + 1 < peaks) {
                to = p + 1;
                for (int k = p + 1; k < m_peaks[i + 1]; ++k)
                    if (power[k] < power[to]) to = k;
            }
            for (int k = from; k < to; ++k) m_turn[k] = turn;
            from = to;
        }
    }
    for (int k = 0; k < kBins; ++k) m_lastPhase[k] = wrapped(phase[k] + m_turn[k]);
    synthesise();
    handOut(out);
}

void PhaseVocoder::nextInPhase(const float* centre, float* out) {
    const float* start = centre - 2 * (kWindow / 2);
    analyse(start, 0, *m_left);
    analyse(start, 1, *m_right);
    const fftwf_complex* left = m_left->out();
    const fftwf_complex* right = m_right->out();
    for (int k = 0; k < kBins; ++k)
        m_lastPhase[k] = std::atan2(0.5f * (left[k][1] + right[k][1]), 0.5f * (left[k][0] + right[k][0]));
    std::fill(std::begin(m_turn), std::end(m_turn), 0.0f);
    synthesise();
    handOut(out);
}

// Writes the next kHop finished output frames and moves the overlap-add on.
void PhaseVocoder::handOut(float* out) {
    for (int i = 0; i < kHop; ++i) out[2 * i] = m_sum[0][i], out[2 * i + 1] = m_sum[1][i];
    for (int c = 0; c < 2; ++c) {
        std::memmove(m_sum[c], m_sum[c] + kHop, sizeof(float) * (kWindow - kHop));
        std::fill(m_sum[c] + kWindow - kHop, m_sum[c] + kWindow, 0.0f);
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
        channels[c].second->run();
        const float* back = channels[c].second->out();
        for (int i = 0; i < kWindow; ++i) m_sum[c][i] += back[i] * m_window[i] * scale;
    }
}

}  // namespace velmora::rt
