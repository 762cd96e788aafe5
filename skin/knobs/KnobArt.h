#pragma once
#include <QImage>
#include <QRect>

class QPainter;

namespace velmora::skin {

// The fader knobs of the console, painted in code. Each picture is made once and
// shared; the sizes are the ones the controls lay out.

// Horizontal fader cap (pitch, master and monitor faders): 33 x 18 pixels.
const QImage& horizontalFaderKnob();
// Channel fader cap: 27 x 33 pixels, grey with a light centre line.
const QImage& verticalFaderKnob();
// Cross-fader cap: 33 x 27 pixels.
const QImage& crossFaderKnob();

}  // namespace velmora::skin
