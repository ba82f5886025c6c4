/*
 * Does the coordinate and value arithmetic shared by the generated texture effects.
 */
#include "htmlbox/TextureGrid.h"

namespace qff {

int Cube16384(int t) {
    const long long d = t - 127;
    // t = 255 gives 128^3 / 16384 = 128; t = 0 gives -125, since the division truncates toward
    // zero.
    return static_cast<int>((d * d * d) / 16384);
}

TextureGrid::TextureGrid(const QRect& rect, const QRect& visible, int granularity)
    : W(rect.width()),
      H(rect.height()),
      g(granularity),
      o(255 - 2 * granularity),
      noiseDiv(32767 / (granularity == 0 ? 1 : 2 * granularity)),
      cOff(visible.left() - rect.left()),
      yOff(visible.top() - rect.top()),
      vw(visible.width()),
      vh(visible.height()) {}

int TextureGrid::Bump(int t) const {
    // With g = 0, t = 255 gives 256 and t = 127 gives 128; g = 64 halves the swing, so t = 255
    // gives 192.
    return (Cube16384(t) * (128 - g)) / 128 + 128;
}

void TextureGrid::Put(CCeXDib& dib, int vx, int vy, int value) const {
    // Visible rows are stored flipped, so vy = 0 goes to row vh - 1.
    dib.Row(vh - 1 - vy)[vx] = static_cast<std::uint8_t>(value & 0xFF);
}

}  // namespace qff
