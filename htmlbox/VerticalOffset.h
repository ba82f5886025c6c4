#pragma once

#include "htmlbox/TextStyle.h"

namespace qff {

// Offset from the top of a room `room` high to the top of a box `height` high whose
// baseline lies `ascent` below its top, aligned as `align`. `descent` is how far the
// room's baseline lies above its bottom. Top gives 0; the result may be negative when the
// box is taller than the room.
int VerticalOffset(VerticalAlign align, int room, int height, int ascent, int descent);

}  // namespace qff
