#pragma once
#include <QColor>
#include <QImage>

namespace velmora::skin {

// The gain slider's cap (11 x 23 pixels): brushed metal with a dark slot across
// its middle, where the slider paints its tinted mark.
inline constexpr int kEqKnobWidth = 11;
inline constexpr int kEqKnobHeight = 23;
const QImage& eqKnobPicture();

// The check label's tick (12 x 11 pixels): a red check mark with a near-black
// outline on a transparent ground.
inline constexpr int kTickWidth = 12;
inline constexpr int kTickHeight = 11;
QColor tickColour();  // red 251, green 5, blue 5
const QImage& checkTickPicture();

}  // namespace velmora::skin
