#pragma once

#include <cstdint>

namespace qff {

// Colour effects applied to a picture before it is drawn. Grey, darken and lighten
// combine in that order; invert is applied last.
enum ImageEffectFlags : std::uint32_t {
    IMG_GREY = 0x0001,
    IMG_DARKEN = 0x0002,
    IMG_LIGHTEN = 0x0004,
    IMG_SOLID = 0x0008,
    IMG_SHADOW = 0x0100,
    IMG_SOFT_SHADOW = 0x0200,
    IMG_INVERT = 0x8000,
};

// Background fills understood by CPPDrawManager::FillArea, which takes them as numbers
// (markup may name any number). Any other number fills with the start colour; None is the
// renderer's "no background".
enum class FillEffect : int {
    None = -1,
    Solid = 0,
    HGradient = 1,
    VGradient = 2,
    HCGradient = 3,
    VCGradient = 4,
    ThreeHGradient = 5,
    ThreeVGradient = 6,
    Noise = 7,
    DiagShade = 8,
    HShade = 9,
    VShade = 10,
    HBump = 11,
    VBump = 12,
    SoftBump = 13,
    HardBump = 14,
    Metal = 15,
};

// Line styles of StrokeLine and StrokeFrame, and the border styles of tables and cells.
enum class LineStyle : int {
    None = 0,
    Solid = 1,
    Dashed = 2,
    Dotted = 3,
    DashDot = 4,
    DashDotDot = 5,
    Double = 6,
};

// Where and how a picture casts its drop shadow.
struct ShadowSpec {
    bool wanted = false;  // reserve room for a shadow (the picture moves when it casts none)
    int dx = 4;
    int dy = 4;
    int blurX = 7;
    int blurY = 7;
    std::uint32_t colour = 0x808080;  // ColorRef
};

}  // namespace qff
