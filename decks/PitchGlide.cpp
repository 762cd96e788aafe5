#include "decks/PitchGlide.h"

namespace velmora {

void PitchGlide::begin(float pitch, qint32 startMs, qint32 endMs) {
    clear();
    m_begun = true;
    m_start = startMs;
    m_ticks = (double(endMs) - double(startMs)) / kTickMs;
    m_from = pitch;
    m_value = pitch;
}

PitchGlide::Tick PitchGlide::tick(qint32 positionMs) {
    // A stretch shorter than one tick, or marked backwards, has no steps; a deck
    // at pitch 0 has nothing to glide; a stopped or rewound deck ends the glide.
    if (m_ticks < 1.0 || m_from == 0.0f || positionMs <= 0) return {Action::Finish, 0.0f};
    if (positionMs < m_start && !m_started) return {Action::Wait, m_value};
    m_started = true;
    ++m_steps;
    // The value is worked out from the step count rather than by subtracting
    // a step each time, so no rounding error gathers over a long stretch.
    const double left = 1.0 - double(m_steps) / m_ticks;
    if (left <= 1e-9) {
        m_value = 0.0f;
        return {Action::Finish, 0.0f};
    }
    m_value = float(double(m_from) * left);
    return {Action::Step, m_value};
}

}  // namespace velmora
