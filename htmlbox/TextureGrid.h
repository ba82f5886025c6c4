#pragma once

#include <QRect>
#include <cstdint>

#include "htmlbox/CCeXDib.h"

namespace qff {

// Where a generated texture lands: the whole rectangle it spans, the part of it that is
// visible (the only part computed) and the granularity numbers its effects share.
//
// Visible pixel (vx, vy) is column c = vx + cOff of the whole rectangle and row
// r = H - 1 - (vy + yOff), rows counted from the bottom.
struct TextureGrid {
    TextureGrid(const QRect& rect, const QRect& visible, int granularity);

    int Row(int vy) const { return H - 1 - (vy + yOff); }
    int Column(int vx) const { return vx + cOff; }
    // Noise of one pixel from a random number, in -g .. g.
    int Noise(int random) const { return random / noiseDiv - g; }
    // The bump profile over t in 0..255: a cubic centred on 127, flattened by g.
    int Bump(int t) const;
    // Stores `value` (its low byte) at visible pixel (vx, vy) of `dib`.
    void Put(CCeXDib& dib, int vx, int vy, int value) const;

    int W;
    int H;
    int g;
    int o;         // 255 - 2g: the span of the shades
    int noiseDiv;  // random numbers divided by this give 0 .. 2g
    int cOff;
    int yOff;
    int vw;
    int vh;
};

// (t - 127)^3 / 16384: the cubic of the bump effects.
int Cube16384(int t);

}  // namespace qff
