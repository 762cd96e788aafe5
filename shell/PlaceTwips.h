#pragma once
#include <QWidget>

#include "core/Units.h"

namespace velmora {

// Places a widget at a design position and size given in twips.
inline void placeTwips(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(twipsRect(left, top, width, height));
}

}  // namespace velmora
