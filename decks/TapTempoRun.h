#pragma once
#include <QtGlobal>
#include <functional>
#include <optional>
#include <vector>

namespace velmora {

// Milliseconds on a monotonic 64-bit clock: no wrap in any session, never set
// back by a change of the wall clock. Tests put a clock of their own in place.
using TickSource = std::function<qint64()>;
TickSource monotonicMilliseconds();

// One deck's tap-tempo run: the times of its taps in order. The BPM is measured
// over the first `beats` taps (taps after that change nothing).
class TapTempoRun {
public:
    // Notes a tap at `nowMs`; answers the number of taps in the run.
    int tap(qint64 nowMs);
    int count() const { return int(m_taps.size()); }
    void reset() { m_taps.clear(); }

    // The BPM of taps 1 and `beats`, rounded to one decimal; nothing while fewer
    // than `beats` taps are in. Raises (for the caller's trap) when `beats` is
    // below 2 or the taps span no time, where no tempo exists.
    std::optional<double> bpm(int beats) const;

private:
    std::vector<qint64> m_taps;
};

}  // namespace velmora
