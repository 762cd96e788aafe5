/*
 * Both routines run their work inside trapped under the module name modGeneral, so any failure,
 * including the raise below, goes through that trap. ColorBackground paints bands on the surface's
 * retained canvas and then calls canvasChanged to show them. ApplySelIcon walks a form's labels
 * and sets their pointer.
 */
#include "skin/console/SkinRoutines.h"

#include <QLabel>
#include <QWidget>

#include "core/Trap.h"
#include "core/Units.h"
#include "skin/console/TwipCanvas.h"

namespace velmora {

void ColorBackground(PaintedSurface& obj) {
    trapped(QStringLiteral("modGeneral"), QStringLiteral("ColorBackground"), [&] {
        const double width = obj.widthTwips();
        // Example: a 20000-twip width gives bands of 100 twips. The left half, 0 to 10000, is 101
        // bands of grey 26 up to 126. The right half, 10000 to 20000, is 101 bands from 124 down
        // to 24. The middle band is painted by both loops, and the second one wins.
        const int step = vbRound(width / 2 / 100);
        const int half = vbRound(width / 2);
        // A band width of 0 could never advance: nothing to paint.
        if (step <= 0) return;
        TwipCanvas& c = obj.canvas();
        int g = 25;
        for (int x = 0; x <= half; x += step) {
            ++g;
            c.fillBox(x, 0, x + step, int(obj.heightTwips()), rgbClamped(g, g, g));
        }
        g = 125;
        const int right = vbRound(width);
        for (int x = half; x <= right; x += step) {
            --g;
            c.fillBox(x, 0, x + step, int(obj.heightTwips()), rgbClamped(g, g, g));
        }
        obj.canvasChanged();
    });
}

void ApplySelIcon(QWidget* form, const QCursor& cursor, const QList<const QWidget*>& keepDefault) {
    trapped(QStringLiteral("modGeneral"), QStringLiteral("ApplySelIcon"), [&] {
        // A null form raises here, before findChildren is reached.
        if (!form) raise(ErrObjectNotSet, QStringLiteral("Object variable not set"));
        for (QLabel* label : form->findChildren<QLabel*>()) {
            // The check compares pointers, so only those exact label objects are skipped.
            if (keepDefault.contains(label)) continue;
            label->setCursor(cursor);
        }
    });
}

}  // namespace velmora
