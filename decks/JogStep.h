#pragma once
#include <QtGlobal>
#include <algorithm>

#include "core/Units.h"

namespace velmora::jog {

inline constexpr int kMaxStep = 500;
inline constexpr int kDefaultStep = 100;

// The step panel's slider (-100..100) for a step, and the step for a slider
// position; both round half to even, so a step set from the slider lies on a
// 2.5 ms grid (333 shows as 33, and 33 gives back 332).
inline qint16 sliderForStep(int stepMs) { return qint16(roundHalfEven(double(stepMs) / kMaxStep * 200.0 - 100.0)); }
inline qint16 stepForSlider(int slider) { return qint16(roundHalfEven((double(slider) + 100.0) / 200.0 * kMaxStep)); }
// Where a jog press seeks from `positionMs`: back by the step less 10 ms, forward
// by the step and 20 ms from no earlier than 0. The engine holds the result
// within the track.
inline qint32 backTarget(qint32 positionMs, int stepMs) { return positionMs - stepMs + 10; }
inline qint32 forwardTarget(qint32 positionMs, int stepMs) { return std::max(positionMs, 0) + stepMs + 20; }

}  // namespace velmora::jog
