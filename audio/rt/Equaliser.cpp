#include "audio/rt/Equaliser.h"

#include <cmath>
#include <numbers>

namespace velmora::rt {

BandCoefficients peakingBand(double rate, double centreHz, double octaves, double gainDb) {
    BandCoefficients c;
    if (gainDb == 0.0) return c;
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * std::numbers::pi * centreHz / rate;
    const double sinW = std::sin(w0);
    const double alpha = sinW * std::sinh(std::numbers::ln2 / 2.0 * octaves * w0 / sinW);
    const double a0 = 1.0 + alpha / a;
    c.b0 = (1.0 + alpha * a) / a0;
    c.b1 = -2.0 * std::cos(w0) / a0;
    c.b2 = (1.0 - alpha * a) / a0;
    c.a1 = c.b1;
    c.a2 = (1.0 - alpha / a) / a0;
    c.active = true;
    return c;
}

void Equaliser::setBand(int band, const BandCoefficients& c) {
    if (band < 0 || band >= kBands) return;
    // A band switched on starts from rest; one that keeps running keeps its state
    // so a gain change does not click.
    if (!m_coef[size_t(band)].active) m_state[size_t(band)] = {};
    m_coef[size_t(band)] = c;
}

bool Equaliser::flat() const {
    for (const auto& c : m_coef)
        if (c.active) return false;
    return true;
}

void Equaliser::process(float* buf, int frames) {
    // The active bands run as one cascade per frame, both channels together,
    // so the samples stay in registers; inactive bands cost nothing.
    int active[kBands];
    int count = 0;
    for (int b = 0; b < kBands; ++b)
        if (m_coef[size_t(b)].active) active[count++] = b;
    if (count == 0) return;
    for (int i = 0; i < frames; ++i) {
        double l = buf[2 * i], r = buf[2 * i + 1];
        for (int k = 0; k < count; ++k) {
            const BandCoefficients& c = m_coef[size_t(active[k])];
            State& sl = m_state[size_t(active[k])][0];
            State& sr = m_state[size_t(active[k])][1];
            const double yl = c.b0 * l + c.b1 * sl.x1 + c.b2 * sl.x2 - c.a1 * sl.y1 - c.a2 * sl.y2;
            const double yr = c.b0 * r + c.b1 * sr.x1 + c.b2 * sr.x2 - c.a1 * sr.y1 - c.a2 * sr.y2;
            sl.x2 = sl.x1, sl.x1 = l, sl.y2 = sl.y1, sl.y1 = yl;
            sr.x2 = sr.x1, sr.x1 = r, sr.y2 = sr.y1, sr.y1 = yr;
            l = yl, r = yr;
        }
        buf[2 * i] = float(l);
        buf[2 * i + 1] = float(r);
    }
    // Flush denormals so a silent tail does not slow the callback down.
    for (int k = 0; k < count; ++k)
        for (State& st : m_state[size_t(active[k])]) {
            if (std::fabs(st.y1) < 1e-25) st.y1 = 0;
            if (std::fabs(st.y2) < 1e-25) st.y2 = 0;
        }
}

}  // namespace velmora::rt
