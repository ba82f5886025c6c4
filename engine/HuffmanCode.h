#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qff {

// A deflate bit stream read from any bit position: bits come least significant first,
// and a read past the last byte marks the reader as overrun instead of failing. Cheap
// to copy, so a search can fork one per candidate position.
class DeflateBits {
  public:
    DeflateBits(std::string_view data, std::uint64_t bit) : data_(data), bit_(bit) {}

    // The next count bits (at most 24) without moving; bits past the end read as 0.
    std::uint32_t Peek(unsigned count) const {
        const std::uint64_t byte = bit_ / 8;
        std::uint32_t word = 0;
        const auto at = [this](std::uint64_t k) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(data_[k]));
        };
        if (byte + 4 <= data_.size()) {
            word = at(byte) | at(byte + 1) << 8 | at(byte + 2) << 16 | at(byte + 3) << 24;
        } else {
            for (std::uint64_t k = byte; k < data_.size(); ++k) {
                word |= at(k) << (8 * (k - byte));
            }
        }
        return (word >> (bit_ % 8)) & ((std::uint32_t{1} << count) - 1);
    }
    void Skip(unsigned count) { bit_ += count; }
    std::uint32_t Take(unsigned count) {
        const std::uint32_t value = Peek(count);
        Skip(count);
        return value;
    }
    void AlignToByte() { bit_ = (bit_ + 7) / 8 * 8; }
    std::uint64_t Position() const { return bit_; }
    std::uint64_t End() const { return std::uint64_t{data_.size()} * 8; }
    bool Overrun() const { return bit_ > End(); }
    std::string_view Data() const { return data_; }

  private:
    std::string_view data_;
    std::uint64_t bit_;
};

// A canonical Huffman code of deflate (at most 15 bits, at most 288 symbols), decoded
// code length by code length. Build refuses an over-subscribed set of lengths and an
// incomplete one, except a set of one code or none, which deflate allows.
class HuffmanCode {
  public:
    static constexpr int kLongest = 15;
    static constexpr int kMostSymbols = 288;
    static constexpr int kBad = -1;

    bool Build(const std::uint8_t* lengths, int count);
    // The next symbol, or kBad when the bits are no code of this set or run past the end.
    int Decode(DeflateBits& bits) const;

  private:
    // Codes of at most kQuickBits bits are looked up by the next kQuickBits bits: the
    // symbol in the low bits, the code's length above them (0: a longer code or none).
    static constexpr int kQuickBits = 9;

    std::array<std::uint16_t, kLongest + 1> counts_{};
    std::array<std::uint16_t, kMostSymbols> symbols_{};
    std::array<std::uint16_t, 1 << kQuickBits> quick_{};
};

}  // namespace qff
