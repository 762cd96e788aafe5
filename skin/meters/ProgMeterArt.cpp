/*
 * Builds the progress meter's grid tile and the range pointer pixel by pixel with setPixelColor,
 * each held in a function-local static so it is built on the first call only.
 */
#include "skin/meters/ProgMeterArt.h"

#include <QColor>

namespace velmora::skin {
namespace {

QImage paintGridTile() {
    QImage img(kGridTileWidth, kGridTileHeight, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    // Partial alphas (200, 90 and 46 of 255) let the bar beneath show through.
    const QColor divider(0, 0, 0, 200), subDivider(0, 0, 0, 90), glint(255, 255, 255, 46);
    for (int y = 0; y < kGridTileHeight; ++y) {
        img.setPixelColor(kGridTileWidth - 1, y, divider);
        // Columns 7, 15 and 23, with the divider at 31, split the tile into four 8-pixel cells.
        for (int x : {7, 15, 23}) img.setPixelColor(x, y, subDivider);
    }
    // A glass highlight along the top rows, over the bar.
    for (int x = 0; x < kGridTileWidth - 1; ++x)
        for (int y = 0; y < 3; ++y) img.setPixelColor(x, y, glint);
    return img;
}

QImage paintRangePointer() {
    QImage img(kRangePointerWidth, kRangePointerHeight, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    const QColor body(255, 214, 0), tip(255, 255, 200);
    const int mid = kRangePointerWidth / 2;
    // With mid 4, row r spans mid minus r to mid plus r: row 0 is one tip pixel, row 4 covers all
    // nine columns.
    for (int row = 0; row < kRangePointerHeight; ++row)
        for (int x = mid - row; x <= mid + row; ++x) img.setPixelColor(x, row, row == 0 ? tip : body);
    return img;
}

}  // namespace

const QImage& gridTilePicture() {
    static const QImage tile = paintGridTile();
    return tile;
}

const QImage& rangePointerPicture() {
    static const QImage pointer = paintRangePointer();
    return pointer;
}

}  // namespace velmora::skin
