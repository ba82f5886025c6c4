#pragma once

#include <cstdint>

namespace qff {

// A colour as the program computes with it: 0x00BBGGRR, red in the low byte. The log's
// colours and the drawing code's are this one number; it becomes a toolkit colour only
// where it is painted (htmlbox/ColorRefQt.h).
using ColorRef = std::uint32_t;

constexpr ColorRef MakeColorRef(int red, int green, int blue) {
    return static_cast<ColorRef>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr int RedOf(ColorRef c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int GreenOf(ColorRef c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int BlueOf(ColorRef c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

}  // namespace qff
