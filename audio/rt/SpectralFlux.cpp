#include "audio/rt/SpectralFlux.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "audio/analysis/RealFft.h"

namespace velmora::rt {

namespace {
constexpr float kLogScale = 10;   // log(1 + 10 |X|): quiet bins count little, loud ones by their ratio
constexpr float kRise = 1.3;      // a peak this many times the recent mean (low: an onset not found is smeared),
constexpr float kLeast = 5;       // and at least this much above it
constexpr double kOffsetMs = 9;   // a soft attack's peak lies this far before the window's end
constexpr double kGapMs = 30;
constexpr float kStronger = 3;    // a peak this many times the last onset's above the mean, within the gap, replaces it

// The natural logarithm of x > 0 to within 2e-4: the exponent's bits plus a
// polynomial on the mantissa. A few times quicker than the library's, and a
// loop of it vectorises; the flux needs no more precision.
inline float quickLog(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const float exponent = float(int((bits >> 23) & 0xFF) - 127);
    bits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy(&m, &bits, sizeof m);
    const float log2 = exponent - 2.4967738f + (4.0283728f + (-2.0810602f + (0.62881573f - 0.079150366f * m) * m) * m) * m;
    return log2 * std::numbers::ln2_v<float>;
}
}  // namespace

SpectralFlux::SpectralFlux() : m_fft(std::make_unique<RealFft>(kWindow)) {
    for (int i = 0; i < kWindow; ++i) m_hann[i] = float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / kWindow));
    configure(44100);
}

SpectralFlux::~SpectralFlux() = default;

void SpectralFlux::configure(int rate, int apartFrames, float apartShare, float withinShare) {
    m_withinShare = withinShare;
    m_gap = int(std::lround(kGapMs * rate / 1000));
    m_apartFrames = apartFrames > 0 && apartShare > 0 ? std::min(apartFrames, m_gap) : m_gap;
    m_apartShare = apartShare;
    m_offset = int(std::lround(kOffsetMs * rate / 1000));
}

void SpectralFlux::reset() {
    m_hops = 0;
    m_lastOnset = INT64_MIN / 2;
    m_lastStrength = 0;
    m_replaces = m_apart = m_within = false;
    std::fill(std::begin(m_flux), std::end(m_flux), 0.0f);
}

int64_t SpectralFlux::push(const float* window, int64_t end) {
    if (!m_fft->ok()) return -1;
    for (int i = 0; i < kWindow; ++i) m_fft->in()[i] = window[i] * m_hann[i];
    m_fft->run();
    const fftwf_complex* bins = m_fft->out();
    float* now = m_spectra[m_hops % (kLag + 1)];
    for (int k = 0; k < kBins; ++k) now[k] = kLogScale * std::sqrt(bins[k][0] * bins[k][0] + bins[k][1] * bins[k][1]);
    for (int k = 0; k < kBins; ++k) now[k] = quickLog(1 + now[k]);
    float flux = 0;
    if (m_hops >= kLag) {
        const float* then = m_spectra[(m_hops - kLag) % (kLag + 1)];
        flux = std::max(0.0f, now[0] - std::max(then[0], then[1])) +
               std::max(0.0f, now[kBins - 1] - std::max(then[kBins - 2], then[kBins - 1]));
        for (int k = 1; k < kBins - 1; ++k) flux += std::max(0.0f, now[k] - std::max({then[k - 1], then[k], then[k + 1]}));
    }
    const int slot = int(m_hops % kHistory);
    m_flux[slot] = flux;
    ++m_hops;
    // The hop two before this one is a peak when neither neighbour before it
    // nor the two after are higher, and it stands well above the mean.
    if (m_hops < kMeanTo + 3) return -1;
    auto back = [&](int hops) { return m_flux[(slot - hops) & (kHistory - 1)]; };
    const float peak = back(2);
    if (peak < back(3) || peak < back(1) || peak < back(0)) return -1;
    float mean = 0;
    for (int h = 2 + kMeanFrom; h < 2 + kMeanTo; ++h) mean += back(h);
    mean /= float(kMeanTo - kMeanFrom);
    if (peak <= kRise * mean + kLeast) return -1;
    const int64_t onset = end - 2 * kHop - m_offset;
    // Within the gap, a peak far stronger than the last onset's is the
    // attack the last one only led up to (a faint precursor, pre-echo): it
    // takes the last one's place.
    const float strength = peak - mean;
    const bool close = onset - m_lastOnset < m_gap;
    m_replaces = close && strength > kStronger * m_lastStrength;
    // Further behind it, a peak nearly as strong is an attack of its own (a
    // hit right behind another): played inside the last one's segment it
    // would land off its time. Closer, a stronger one is the attack the two
    // are timed by (a snare right behind a hat's tick), heard with it as one.
    m_apart = close && !m_replaces && onset - m_lastOnset >= m_apartFrames && strength >= m_apartShare * m_lastStrength;
    m_within = close && !m_replaces && !m_apart && m_withinShare > 0 && strength >= m_withinShare * m_lastStrength;
    if (close && !m_replaces && !m_apart && !m_within) return -1;
    // An attack within the last onset's gap keeps the gap counted from it.
    if (!m_within) m_lastOnset = onset;
    m_lastStrength = strength;
    return onset;
}

}  // namespace velmora::rt
