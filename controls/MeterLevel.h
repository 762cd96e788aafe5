#pragma once
#include <QtGlobal>
#include <algorithm>
#include <cmath>

namespace velmora {

// The engine's level reports (0..32767 per channel) as meter levels 0..100,
// rounded half to even; a report above full scale counts as full scale. The
// deck meters and the jingle strip both read reports through this.
inline qint16 meterLevel(int report) {
    const int r = std::clamp(report, 0, 32767);
    return qint16(std::nearbyint(double(r) / 32767.0 * 100.0));
}
// A level as a meter with a gain draws it: the gain is added to every level above 0.
inline int meterLevelWithGain(int level, int gain) { return level > 0 ? level + gain : level; }

}  // namespace velmora
