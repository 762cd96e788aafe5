#pragma once
#include "skin/console/SkinRoutines.h"

namespace velmora {

class PaintedSurface;

// The painted parts of the console window's look, drawn once at start-up.
// Coordinates are twips of the target.

// The two crossing ramps of the cross-fader area, on the console window.
void DrawXFade(PaintedSurface& console);
// The graduation marks beside the two channel faders, on the console window.
void DrawVolumeGrads(PaintedSurface& console);
// The centre lines of both equaliser banks, on the EQ panel.
void DrawEQCentreLines(PaintedSurface& eqPanel);
// The marks of the master, monitor and pitch faders (console window) and of the
// equaliser banks (EQ panel). It has no trap: a failure passes to its caller.
void DrawGrads(PaintedSurface& console, PaintedSurface& eqPanel);

}  // namespace velmora
