/*
 * Places a box vertically within its line or cell.
 */
#include "htmlbox/VerticalOffset.h"

namespace qff {

int VerticalOffset(VerticalAlign align, int room, int height, int ascent, int descent) {
    switch (align) {
        case VerticalAlign::Middle:
            // A room of 20 and a box of 12 give 4; a taller box gives a negative offset.
            return (room - height) / 2;
        case VerticalAlign::Bottom:
            // This puts the box's baseline on the room's bottom edge.
            return room - ascent;
        case VerticalAlign::Baseline:
            return room - descent - ascent;
        case VerticalAlign::Top:
            break;
    }
    // Top, and any value outside the enumeration, give 0.
    return 0;
}

}  // namespace qff
