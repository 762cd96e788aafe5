/*
 * Turns a window of recent samples into bar levels with falling peak marks, and picks where an
 * oscilloscope trace starts. analyse applies a Hann window and runs the real FFT. For each bar on
 * a logarithmic axis from 40 Hz up to 16 kHz (or Nyquist, if lower), it takes the loudest bin in
 * the bar's range and maps that bin's decibels onto 0..1 against kFloorDb.
 */
#include "audio/views/SpectrumAnalyser.h"

#include "audio/analysis/RealFft.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {
constexpr double kLowestHz = 40.0;
constexpr double kHighestHz = 16000.0;
}  // namespace

SpectrumAnalyser::SpectrumAnalyser() : m_fft(std::make_unique<RealFft>(kFftSize)), m_window(kFftSize) {
    // Periodic Hann window (divided by kFftSize, not kFftSize - 1): w[0] is 0 and w[kFftSize / 2]
    // is 1.
    for (int i = 0; i < kFftSize; ++i) m_window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * i / kFftSize));
}

SpectrumAnalyser::~SpectrumAnalyser() = default;

void SpectrumAnalyser::clear() {
    std::fill(m_levels.begin(), m_levels.end(), 0.0f);
    std::fill(m_peaks.begin(), m_peaks.end(), 0.0f);
}

void SpectrumAnalyser::analyse(const float* samples, int sampleRate, int bars, double elapsedSeconds) {
    if (bars < 1 || sampleRate <= 0 || !m_fft->ok()) return;
    // A changed bar count restarts levels and peaks from zero instead of remapping the old ones.
    if (static_cast<int>(m_levels.size()) != bars) {
        m_levels.assign(bars, 0.0f);
        m_peaks.assign(bars, 0.0f);
    }
    for (int i = 0; i < kFftSize; ++i) {
        const float s = samples[i];
        // A non-finite sample becomes zero, so one NaN cannot spread into every bin.
        m_fft->in()[i] = std::isfinite(s) ? s * m_window[i] : 0.0f;
    }
    m_fft->run();

    // A full-scale sine reads 0 dB: the Hann window halves the peak bin.
    const double toAmplitude = 4.0 / kFftSize;
    const double nyquist = sampleRate / 2.0;
    const double top = std::min(kHighestHz, nyquist);
    const double binHz = static_cast<double>(sampleRate) / kFftSize;
    const float fall = static_cast<float>(kPeakFallPerSecond * std::max(0.0, elapsedSeconds));
    for (int b = 0; b < bars; ++b) {
        // Bar edges are geometric steps. At 48 kHz (binHz about 23.4) with 32 bars, bar 0 spans 40
        // to about 48.2 Hz, which floor and ceil turn into bins 1 to 3.
        const double lo = kLowestHz * std::pow(top / kLowestHz, static_cast<double>(b) / bars);
        const double hi = kLowestHz * std::pow(top / kLowestHz, static_cast<double>(b + 1) / bars);
        int first = static_cast<int>(std::floor(lo / binHz));
        int last = static_cast<int>(std::ceil(hi / binHz));
        // Bin 0 (DC) is never read. A bar narrower than a bin still gets at least one bin, and
        // neighbouring bars may share an edge bin.
        first = std::clamp(first, 1, kFftSize / 2);
        last = std::clamp(last, first, kFftSize / 2);
        double mag = 0;
        for (int k = first; k <= last; ++k) {
            const double re = m_fft->out()[k][0], im = m_fft->out()[k][1];
            mag = std::max(mag, std::sqrt(re * re + im * im));
        }
        // The 1e-9 floor keeps log10 away from zero on silence.
        const double db = 20.0 * std::log10(std::max(mag * toAmplitude, 1e-9));
        // Levels run linearly from 0 at kFloorDb to 1 at 0 dB, so -35 dB gives 1 - (-35 / -70) =
        // 0.5.
        const float level = static_cast<float>(std::clamp(1.0 - db / kFloorDb, 0.0, 1.0));
        m_levels[b] = level;
        // Peaks drop by 0.6 per second of elapsed time (about 0.02 per 33 ms call). A negative
        // elapsed time counts as none.
        m_peaks[b] = std::max(level, m_peaks[b] - fall);
    }
}

std::vector<float> scopeTrace(const float* samples, int count, int wanted) {
    if (!samples || count <= 0 || wanted <= 0) return {};
    // With no crossing found, the newest `wanted` samples are used, or all of them if fewer were
    // given.
    int start = std::max(0, count - wanted);
    // Look for an upward zero crossing early enough to leave `wanted` samples.
    for (int i = 1; i + wanted <= count; ++i)
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
            start = i;
            break;
        }
    const int n = std::min(wanted, count - start);
    std::vector<float> out(samples + start, samples + start + n);
    for (float& v : out)
        if (!std::isfinite(v)) v = 0.0f;
    return out;
}

}  // namespace velmora
