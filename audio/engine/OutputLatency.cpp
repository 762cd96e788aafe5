#include "audio/engine/OutputLatency.h"

#include <algorithm>

namespace velmora {

OutputLatency::OutputLatency(int startMs) : m_startMs(startMs), m_currentMs(startMs) {}

int OutputLatency::underflow(int64_t nowNs, int stallMs) {
    m_changedNs = nowNs;
    m_currentMs = std::max(m_currentMs, std::min(kMaxMs, std::max(m_currentMs * 2, stallMs * 4)));
    return m_currentMs;
}

int OutputLatency::tick(int64_t nowNs) {
    if (m_currentMs <= m_startMs || nowNs - m_changedNs < kQuietSpellNs) return m_currentMs;
    m_changedNs = nowNs;
    m_currentMs = std::max(m_startMs, m_currentMs / 2);
    return m_currentMs;
}

}  // namespace velmora
