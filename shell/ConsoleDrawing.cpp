/*
 * Draws the console's fixed artwork (ramps, graduation marks and centre lines) into the twip
 * canvas of a painted surface. Each routine takes the surface's canvas, draws boxes or lines whose
 * coordinates are twips of that surface, then calls canvasChanged so the surface shows the new
 * pixels. A one-twip-wide fillBox draws a vertical bar, and a zero-height one draws a horizontal
 * line. Three routines run inside trapped under a start-up procedure name; DrawGrads does not.
 */
#include "shell/ConsoleDrawing.h"

#include "core/Trap.h"
#include "core/Units.h"
#include "controls/PaintedPanel.h"
#include "skin/console/TwipCanvas.h"

namespace velmora {
namespace {

// Colours of these routines are given as &HBBGGRR.
QColor bgrColour(qint32 v) { return colorFromBgr(v); }

}  // namespace

// Each ramp is a row of bars 60 twips apart, each 10 twips taller than the last. The rising one
// starts at 3575 with height 0 and ends at 8135 (k = 76, 760 tall). The falling one starts at 8156
// with height 0 and ends at 3596, so the two cross mid-area.
void DrawXFade(PaintedSurface& console) {
    trapped(QStringLiteral("StartCloseProcs"), QStringLiteral("DrawXFade"), [&] {
        TwipCanvas& c = console.canvas();
        const QColor green = bgrColour(0x006400);
        int k = 0;
        for (int x = 3575; x <= 8175; x += 60, ++k) c.fillBox(x, 6950, x, 6950 + 10 * k, green);
        k = 0;
        for (int x = 8156; x >= 3575; x -= 60, ++k) c.fillBox(x, 6950, x, 6950 + 10 * k, green);
        console.canvasChanged();
    });
}

void DrawVolumeGrads(PaintedSurface& console) {
    trapped(QStringLiteral("StartupProcs"), QStringLiteral("DrawVolumeGrads"), [&] {
        TwipCanvas& c = console.canvas();
        const QColor red = bgrColour(100);
        // The marks run from 7525 upward in steps of 75: 44 marks each side, the highest at 4300,
        // because 4225 falls past the 4275 limit.
        for (int y = 7525; y >= 4275; y -= 75) {
            c.fillBox(100, y, 400, y, red);
            c.fillBox(11300, y, 11600, y, red);
        }
        console.canvasChanged();
    });
}

void DrawEQCentreLines(PaintedSurface& eqPanel) {
    trapped(QStringLiteral("StartCloseProcs"), QStringLiteral("DrawEQCentreLines"), [&] {
        TwipCanvas& c = eqPanel.canvas();
        const QColor red = bgrColour(150);
        c.fillBox(70, 655, 2455, 655, red);
        c.fillBox(8830, 655, 11215, 655, red);
        eqPanel.canvasChanged();
    });
}

void DrawGrads(PaintedSurface& console, PaintedSurface& eqPanel) {
    TwipCanvas& w = console.canvas();
    TwipCanvas& eq = eqPanel.canvas();
    const QColor mark = bgrColour(0xC8C8C8);
    // There are 15 marks per scale, 80 twips apart on the console (x 450 to 1570) and 60 apart on
    // the EQ panel. Marks 0, 7 and 14 are the ends and the middle: there l is 100, which lengthens
    // them.
    for (int i = 0; i <= 14; ++i) {
        const int l = (i == 0 || i == 7 || i == 14) ? 100 : 0;
        const int x = 450 + 80 * i;
        w.line(x, 1300 + l, x, 1100 - l, mark);
        w.line(x, 1960 + l, x, 1760 - l, mark);
        const int y = 240 + 60 * i;
        eq.line(50, y, 90 + l, y, mark);
        eq.line(2510, y, 2460 - l, y, mark);
        eq.line(8800, y, 8850 + l, y, mark);
        eq.line(11270, y, 11220 - l, y, mark);
    }
    // There are 31 pitch marks per deck, 154 twips apart (950 to 5570 and 6170 to 10790). Marks 0,
    // 15 and 30 are long.
    for (int i = 0; i <= 30; ++i) {
        const int l = (i == 0 || i == 15 || i == 30) ? 100 : 0;
        int x = 950 + 154 * i;
        w.line(x, 6800 + l, x, 6600 - l, mark);
        x = 6170 + 154 * i;
        w.line(x, 6800 + l, x, 6600 - l, mark);
    }
    console.canvasChanged();
    eqPanel.canvasChanged();
}

}  // namespace velmora
