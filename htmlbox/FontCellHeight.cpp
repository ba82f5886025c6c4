#include "htmlbox/FontCellHeight.h"

#include <QFontMetrics>
#include <algorithm>

namespace qff {

namespace {

int CellOf(QFont& font, int pixels, const QPaintDevice* device) {
    font.setPixelSize(pixels);
    return QFontMetrics(font, device).height();
}

}  // namespace

QFont FontOfCellHeight(QFont font, int cellHeight, const QPaintDevice* device) {
    cellHeight = std::max(cellHeight, 1);
    const int measured = CellOf(font, cellHeight, device);
    if (measured <= cellHeight) {
        return font;
    }
    // The cell grows in proportion to the em, give or take the rounding of ascent and
    // descent: start from the proportional size and settle on the largest that fits.
    int pixels = std::clamp(cellHeight * cellHeight / measured, 1, cellHeight);
    while (pixels > 1 && CellOf(font, pixels, device) > cellHeight) {
        --pixels;
    }
    while (pixels + 1 < cellHeight && CellOf(font, pixels + 1, device) <= cellHeight) {
        ++pixels;
    }
    font.setPixelSize(pixels);
    return font;
}

}  // namespace qff
