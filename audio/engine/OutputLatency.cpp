#include "audio/engine/OutputLatency.h"

#include <algorithm>

namespace velmora {

OutputLatency::OutputLatency(int startMs) : m_startMs(startMs), m_currentMs(startMs) {}

int OutputLatency::underflow(int64_t nowNs, int stallMs) {
    if (m_grown && nowNs - m_grownNs < kSameStallNs) return m_currentMs;
    m_grown = true;
    m_grownNs = nowNs;
    if (m_steppedBack) m_quietSpellNs = std::min(2 * m_quietSpellNs, kLongestQuietSpellNs);
    m_steppedBack = false;
    m_changedNs = nowNs;
    m_currentMs = std::max(m_currentMs, std::min(kMaxMs, std::max(m_currentMs * 2, stallMs * 4)));
    return m_currentMs;
}

int OutputLatency::tick(int64_t nowNs) {
    if (m_currentMs <= m_startMs) {
        if (nowNs - m_changedNs >= kCalmNs) {
            m_quietSpellNs = kQuietSpellNs;
            m_steppedBack = false;
        }
        return m_currentMs;
    }
    if (nowNs - m_changedNs < m_quietSpellNs) return m_currentMs;
    m_changedNs = nowNs;
    m_steppedBack = true;
    m_currentMs = std::max(m_startMs, m_currentMs / 2);
    return m_currentMs;
}

}  // namespace velmora
