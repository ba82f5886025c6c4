// The generated background textures of CPPDrawManager::FillArea (effects 7 to 15).
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "htmlbox/CPPDrawManager.h"
#include "htmlbox/TextureGrid.h"

namespace qff {

namespace {

// The part of `rect` that lands on the painter's device; textures are only computed there
// so that an enormous rectangle costs no more than the device it is drawn on.
QRect VisiblePart(QPainter* dc, const QRect& rect) {
    // Without a device the rectangle is used as it is; a transform that cannot be inverted makes
    // the result empty, so nothing is drawn.
    QPaintDevice* device = dc->device();
    if (device == nullptr) {
        return rect;
    }
    QRect deviceRect(0, 0, device->width(), device->height());
    bool invertible = false;
    const QTransform inverse = dc->transform().inverted(&invertible);
    if (!invertible) {
        return QRect();
    }
    // The device rectangle is mapped back into the painter's logical coordinates so that it can be
    // compared with rect; any clip narrows it further.
    QRect visible = inverse.mapRect(deviceRect);
    if (dc->hasClipping()) {
        visible = visible.intersected(dc->clipBoundingRect().toAlignedRect());
    }
    return rect.intersected(visible);
}

// Palette of the textures: 0..127 blend end -> middle, 128..255 middle -> start.
void FillPalette(CCeXDib& dib, ColorRef start, ColorRef middle, ColorRef end) {
    auto blend = [](ColorRef a, ColorRef b, int k) {
        return MakeColorRef((RedOf(a) * (128 - k) + RedOf(b) * k) / 128,
                            (GreenOf(a) * (128 - k) + GreenOf(b) * k) / 128,
                            (BlueOf(a) * (128 - k) + BlueOf(b) * k) / 128);
    };
    // With k running to 127, entry 127 is almost the middle colour; the second loop runs e from 1
    // to 128, so entry 255 is exactly the start colour and no entry is written twice.
    for (int k = 0; k < 128; ++k) {
        dib.SetPaletteEntry(k, blend(end, middle, k));
    }
    for (int e = 1; e <= 128; ++e) {
        dib.SetPaletteEntry(127 + e, blend(middle, start, e));
    }
}

}  // namespace

void CPPDrawManager::FillTexture(QPainter* dc, const QRect& rect, FillEffect effect, ColorRef start,
                                 ColorRef middle, ColorRef end, int g) {
    const QRect visible = VisiblePart(dc, rect);
    // Only the visible part gets pixels, and the grid ties each of them back to its row and column
    // in the whole rect, so a clipped fill shades like the matching part of a full one.
    if (visible.isEmpty() || !dib_.Allocate(visible.width(), visible.height())) {
        return;
    }
    FillPalette(dib_, start, middle, end);
    const TextureGrid grid(rect, visible, g);
    if (effect == FillEffect::Metal) {
        PaintMetalTexture(grid);
    } else {
        PaintShadedTexture(grid, effect);
    }
    dib_.BlitTo(dc, visible.left(), visible.top());
}

void CPPDrawManager::PaintMetalTexture(const TextureGrid& t) {
    // 200 diagonal streaks of random brightness over a ramp darkening to the lower right.
    std::vector<int> values(static_cast<size_t>(t.vw) * t.vh, 0);
    const int span = std::max(1, std::min(t.W, t.H));
    for (int streak = 0; streak < 200; ++streak) {
        const int sx = NextRandom() % t.W;
        const int sy = NextRandom() % t.H;
        const int length = NextRandom() % span;
        // NextRandom gives 15-bit values, so a streak brightness lies from 0 to 40. Later streaks
        // overwrite earlier ones where they cross, and the 800 numbers drawn here come before any
        // pixel noise.
        const int value = NextRandom() / 819;
        for (int i = 0; i < length; ++i) {
            const int vx = sx + i - t.cOff;
            const int vy = sy + i - t.yOff;
            if (vx >= 0 && vx < t.vw && vy >= 0 && vy < t.vh) {
                values[static_cast<size_t>(vy) * t.vw + vx] = value;
            }
        }
    }
    // The ramp grows with the row and with the distance from the right edge: at the centre, with
    // t.o of 100, slope is 30 and the ramp is 15 + 15 = 30.
    const int slope = (t.o - 40) / 2;
    for (int vy = 0; vy < t.vh; ++vy) {
        const int r = t.Row(vy);
        for (int vx = 0; vx < t.vw; ++vx) {
            const int c = t.Column(vx);
            const int ramp = (slope * r) / t.H + (slope * (t.W - c)) / t.W;
            t.Put(dib_, vx, vy,
                  values[static_cast<size_t>(vy) * t.vw + vx] + t.g + ramp +
                      NextRandom() / t.noiseDiv);
        }
    }
}

void CPPDrawManager::PaintShadedTexture(const TextureGrid& t, FillEffect effect) {
    const int bevel = std::min(t.W / 6, 16);
    for (int vy = 0; vy < t.vh; ++vy) {
        const int r = t.Row(vy);
        // Hard bump bevels: their inner border follows a parabola over the height.
        int bevelHere = 0;
        if (effect == FillEffect::HardBump && bevel > 0 && t.H > 1) {
            // u runs from -1 on the first row to 1 on the last, so bevelHere is half the bevel at
            // the top and bottom and the full bevel in the middle: with bevel 16, 8 and 16.
            const double u = 2.0 * r / (t.H - 1) - 1.0;
            bevelHere = static_cast<int>(bevel * (0.5 + 0.5 * (1.0 - u * u)));
        }
        for (int vx = 0; vx < t.vw; ++vx) {
            t.Put(dib_, vx, vy, ShadeValue(t, effect, r, t.Column(vx), bevelHere));
        }
    }
}

int CPPDrawManager::ShadeValue(const TextureGrid& t, FillEffect effect, int r, int c,
                               int bevelHere) {
    const int g = t.g;
    const int rowT = (r * 255) / t.H;
    // colT is 255 at column 0 and falls towards 0 at the right edge, while rowT rises from 0 at
    // the top.
    const int colT = ((t.W - c) * 255) / t.W;
    auto noise = [&]() { return t.Noise(NextRandom()); };
    switch (effect) {
        case FillEffect::Noise:
            return noise() - 128;
        case FillEffect::DiagShade:
            return (r * (t.o / 2)) / t.H + ((t.W - c) * (t.o / 2)) / t.W + noise() + g;
        case FillEffect::HShade:
            return g + (r * t.o) / t.H + noise();
        case FillEffect::VShade:
            return g + (t.o * (t.W - c)) / t.W + noise();
        case FillEffect::HBump:
            return t.Bump(rowT) + noise();
        case FillEffect::VBump:
            return t.Bump(colT) + noise();
        case FillEffect::SoftBump: {
            const int value = ((Cube16384(rowT) + Cube16384(colT)) * (128 - g)) / 128 + 128;
            return std::min(std::max(value, g), 255 - g) + noise();
        }
        case FillEffect::HardBump:
            if (c < bevelHere) {
                // The left bevel rises from g towards 127 at its inner border: with g 20,
                // bevelHere 16 and column 8 it gives 20 + 8 * 107 / 16 = 73 before noise; the
                // right bevel mirrors it down from 255 - g.
                return g + (c * (127 - g)) / std::max(1, bevelHere) + noise();
            }
            if (t.W - 1 - c < bevelHere) {
                return 255 - g - ((t.W - 1 - c) * (127 - g)) / std::max(1, bevelHere) + noise();
            }
            return Cube16384(rowT) * (64 - g) * 2 / 128 + 128 + noise();
        default:
            return 0;
    }
}

}  // namespace qff
