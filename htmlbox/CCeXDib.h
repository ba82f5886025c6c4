#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

#include "htmlbox/ColorRefQt.h"

class QPainter;

namespace qff {

// An 8-bit palette bitmap: one byte per pixel, 256 palette entries, rows stored bottom
// row first with each row padded to a multiple of four bytes. The generated textures of
// CPPDrawManager are computed into it and then copied to a painter.
class CCeXDib {
  public:
    CCeXDib() = default;
    virtual ~CCeXDib();

    CCeXDib(const CCeXDib&) = delete;
    CCeXDib& operator=(const CCeXDib&) = delete;

    // Releases everything and allocates a width x height bitmap with a black palette and
    // all pixels 0. Returns false (and holds nothing) when a side is not positive or the
    // pixel memory would exceed kMaxPixels.
    bool Allocate(int width, int height);

    // Copies the pixels to the painter with their top-left corner at (x, y). Does nothing
    // when nothing is allocated.
    void BlitTo(QPainter* painter, int x, int y);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Stride() const { return stride_; }

    void SetPaletteEntry(int index, ColorRef colour);
    ColorRef PaletteEntry(int index) const;

    // Row 0 is the bottom row.
    std::uint8_t* Row(int rowFromBottom) { return bits_.data() + rowFromBottom * stride_; }
    std::uint8_t PixelAt(int column, int rowFromBottom) const {
        return bits_[static_cast<size_t>(rowFromBottom) * stride_ + column];
    }

    static constexpr long long kMaxPixels = 64LL * 1024 * 1024;

  private:
    void Release();

    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    std::vector<ColorRef> palette_;
    std::vector<std::uint8_t> bits_;
    QImage section_;  // made on first BlitTo, reused until the next Allocate
};

}  // namespace qff
