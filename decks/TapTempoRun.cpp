/*
 * Keeps one deck's tap times in arrival order and turns the span from the first tap to the
 * beats-th into a BPM. With beats 4 and taps at 0, 500, 1000 and 1500 ms, the span of 1500 ms
 * covers 3 intervals of 500 ms, and 60 / 0.5 gives 120.0.
 */
#include "decks/TapTempoRun.h"

#include <chrono>

#include "core/Trap.h"
#include "decks/TempoMath.h"

namespace velmora {

// steady_clock's epoch is arbitrary, so only the difference between two ticks means anything.
TickSource monotonicMilliseconds() {
    return [] {
        return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count());
    };
}

int TapTempoRun::tap(qint64 nowMs) {
    m_taps.push_back(nowMs);
    return count();
}

std::optional<double> TapTempoRun::bpm(int beats) const {
    if (beats < 2)
        raise(ErrInvalidArgument, QStringLiteral("The tap tempo needs at least 2 beats to measure, not %1").arg(beats));
    if (count() < beats) return std::nullopt;
    const qint64 span = m_taps[size_t(beats - 1)] - m_taps[0];
    if (span <= 0)
        raise(ErrInvalidArgument, QStringLiteral("Taps 1 and %1 came %2 ms apart: no tempo").arg(beats).arg(span));
    const float interval = float(double(span) / double(beats - 1));
    const float bpm = 60.0f / (interval / 1000.0f);
    return roundToTenth(bpm);
}

}  // namespace velmora
