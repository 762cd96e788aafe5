/*
 * Adjusts an output's latency in milliseconds: an underflow raises it to leave room for the stall,
 * a ring of per-minute longest stalls sets a floor, and tick halves it back towards that floor
 * after a quiet spell.
 */
#include "audio/engine/OutputLatency.h"

#include <algorithm>

namespace velmora {

OutputLatency::OutputLatency(int startMs) : m_startMs(startMs), m_currentMs(startMs) {}

int OutputLatency::underflow(int64_t nowNs, int stallMs) {
    // A repeat underflow within kSameStallNs of the last growth is taken as the same stall: it is
    // only recorded.
    if (m_grown && nowNs - m_grownNs < kSameStallNs) {
        stalled(nowNs, stallMs);
        return m_currentMs;
    }
    // The buffer ran dry, so the stall outlasted it, whatever the time between
    // two feeds said (a stall can begin before a feed comes due).
    const int heardMs = std::max(stallMs, m_currentMs);
    stalled(nowNs, heardMs);
    m_grown = true;
    m_grownNs = nowNs;
    m_changedNs = nowNs;
    m_currentMs = std::max(m_currentMs, std::min(kMaxMs, heardMs * kRoomForStall));
    return m_currentMs;
}

void OutputLatency::stalled(int64_t nowNs, int stallMs) {
    if (stallMs <= 0) return;
    const int64_t index = nowNs / kMinuteNs;
    Minute& m = m_minutes[size_t(index % int64_t(m_minutes.size()))];
    // A ring slot still holding an older minute is reset before use.
    if (m.index != index) m = {index, 0};
    m.longestMs = std::max(m.longestMs, stallMs);
}

int OutputLatency::longestStallMs(int64_t nowNs) const {
    const int64_t oldest = (nowNs - kMemoryNs) / kMinuteNs;
    int longest = 0;
    for (const Minute& m : m_minutes)
        if (m.index >= 0 && m.index >= oldest) longest = std::max(longest, m.longestMs);
    return longest;
}

int OutputLatency::floorMs(int64_t nowNs) const {
    return std::max(m_startMs, std::min(kMaxMs, longestStallMs(nowNs) * kRoomForStall));
}

int OutputLatency::tick(int64_t nowNs) {
    const int floor = floorMs(nowNs);
    if (floor > m_currentMs) {
        m_changedNs = nowNs;
        m_currentMs = floor;
        return m_currentMs;
    }
    if (m_currentMs <= m_startMs || nowNs - m_changedNs < kQuietSpellNs) return m_currentMs;
    // Steps down by halves: at 400 ms with a floor of 100 ms, the next value is 200 ms.
    const int next = std::max(floor, m_currentMs / 2);
    if (next >= m_currentMs) return m_currentMs;
    m_changedNs = nowNs;
    m_currentMs = next;
    return m_currentMs;
}

}  // namespace velmora
