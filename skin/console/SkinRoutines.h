#pragma once
#include <QCursor>
#include <QList>

class QWidget;

namespace velmora {

class PaintedSurface;

// Skin routines shared by the console and every dialog.

// The grey band gradient: bands 1/200 of the width wide, darkest at both side
// edges and lightest in the middle. A target too narrow for a band (100 twips or
// less) is left unpainted. Traps and logs its failures.
void ColorBackground(PaintedSurface& obj);

// Gives every label of `form` the pointer `cursor`, except the labels named in
// `keepDefault` (captions, pictures), which keep the default pointer. Other
// widgets are not touched. Traps and logs its failures.
void ApplySelIcon(QWidget* form, const QCursor& cursor, const QList<const QWidget*>& keepDefault = {});

}  // namespace velmora
