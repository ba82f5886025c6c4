/*
 * Holds an 8-bit palette bitmap as a byte vector stored bottom row first, and turns it into a
 * toolkit image only when drawn. Allocate resets everything and sizes the pixel store and a
 * 256-entry palette. Callers then fill rows and palette entries. BlitTo builds a colour table from
 * the palette, copies the rows upside down into a reused indexed image and draws it.
 */
#include "htmlbox/CCeXDib.h"

#include <QPainter>
#include <cstring>

namespace qff {

CCeXDib::~CCeXDib() {
    Release();
}

void CCeXDib::Release() {
    width_ = height_ = stride_ = 0;
    palette_.clear();
    bits_.clear();
    bits_.shrink_to_fit();
    section_ = QImage();
}

bool CCeXDib::Allocate(int width, int height) {
    Release();
    // The product is taken in long long so that two large sides cannot overflow int before the
    // limit is checked.
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxPixels) {
        return false;
    }
    width_ = width;
    height_ = height;
    // Rows are padded to whole 32-bit words: width 5 gives (40 + 31) / 32 = 2 words, a stride of 8
    // bytes.
    stride_ = ((width * 8 + 31) / 32) * 4;
    palette_.assign(256, 0);
    bits_.assign(static_cast<size_t>(stride_) * height, 0);
    return true;
}

void CCeXDib::SetPaletteEntry(int index, ColorRef colour) {
    if (index >= 0 && index < static_cast<int>(palette_.size())) {
        // Only the low 24 bits are kept, so the stored entry is always 0x00BBGGRR.
        palette_[index] = colour & 0x00FFFFFF;
    }
}

ColorRef CCeXDib::PaletteEntry(int index) const {
    if (index >= 0 && index < static_cast<int>(palette_.size())) {
        return palette_[index];
    }
    return 0;
}

void CCeXDib::BlitTo(QPainter* painter, int x, int y) {
    if (painter == nullptr || bits_.empty()) {
        return;
    }
    if (section_.isNull()) {
        section_ = QImage(width_, height_, QImage::Format_Indexed8);
    }
    // The colour table is rebuilt on every blit, so palette changes made since the last blit show
    // up.
    QList<QRgb> table(256);
    for (int i = 0; i < 256; ++i) {
        table[i] = qRgb(RedOf(palette_[i]), GreenOf(palette_[i]), BlueOf(palette_[i]));
    }
    section_.setColorTable(table);
    // Only width_ bytes per row are copied; the stride padding never reaches the image.
    for (int row = 0; row < height_; ++row) {
        // The image is top-down, the bitmap bottom-up.
        std::memcpy(section_.scanLine(height_ - 1 - row), Row(row), width_);
    }
    painter->drawImage(QPoint(x, y), section_);
}

}  // namespace qff
