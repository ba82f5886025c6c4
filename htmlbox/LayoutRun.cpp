/*
 * Starts a pass; dpiY is the device's logical vertical dpi, or 96 without a painter, device or
 * positive value.
 */
#include "htmlbox/LayoutRun.h"

#include <QPaintDevice>
#include <QPainter>

namespace qff {

LayoutRun::LayoutRun(QPainter* painter, bool measuringPass, int bottom)
    : dc(painter), measuring(measuringPass), visibleBottom(bottom) {
    QPaintDevice* device = painter != nullptr ? painter->device() : nullptr;
    dpiY = device != nullptr ? device->logicalDpiY() : 96;
    if (dpiY <= 0) {
        dpiY = 96;
    }
}

}  // namespace qff
