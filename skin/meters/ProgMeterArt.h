#pragma once
#include <QImage>

namespace velmora::skin {

// The progress meter's grid tile (32 x 35 pixels): a see-through glass cell with
// a dark divider on its right edge, lighter sub-divisions and a highlight on top,
// laid over the drawn bar.
inline constexpr int kGridTileWidth = 32;
inline constexpr int kGridTileHeight = 35;
const QImage& gridTilePicture();

// The glide-range marker (9 x 5 pixels): a bright upward triangle that sits on
// the meter's bottom edge.
inline constexpr int kRangePointerWidth = 9;
inline constexpr int kRangePointerHeight = 5;
const QImage& rangePointerPicture();

}  // namespace velmora::skin
