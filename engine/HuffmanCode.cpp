/*
 * Builds canonical deflate Huffman decoding tables from a list of code lengths, then decodes one
 * symbol at a time from a DeflateBits reader. Build fills three tables that Decode only reads: how
 * many codes each length has, the symbols ordered by length and then by value, and a quick table
 * for codes of up to nine bits. Decode tries the quick table first and falls back to a walk over
 * the lengths. Build must succeed before Decode is used.
 */
#include "engine/HuffmanCode.h"

namespace qff {

bool HuffmanCode::Build(const std::uint8_t* lengths, int count) {
    if (count < 0 || count > kMostSymbols) {
        return false;
    }
    counts_.fill(0);
    for (int symbol = 0; symbol < count; ++symbol) {
        if (lengths[symbol] > kLongest) {
            return false;
        }
        // counts_[0] counts the unused symbols, which have no code.
        ++counts_[lengths[symbol]];
    }
    const int used = count - counts_[0];
    // How many codes of the current length are still free: it may never go below 0
    // (over-subscribed), and must end at 0 (complete) unless the set holds one code or
    // none (a block of literals only has no distance code).
    int left = 1;
    for (int length = 1; length <= kLongest; ++length) {
        // Lengths {1,2,2}: left goes 1 to 2-1=1, then 2-2=0, so the set is complete.
        left = left * 2 - counts_[length];
        if (left < 0) {
            return false;
        }
    }
    // A single code of length 1 leaves left at 1 and is allowed; a single longer code is refused.
    if (left > 0 && used != 0 && !(used == 1 && counts_[1] == 1)) {
        return false;
    }
    // offsets[l] is where the symbols of length l begin in symbols_.
    std::array<std::uint16_t, kLongest + 2> offsets{};
    for (int length = 1; length <= kLongest; ++length) {
        offsets[length + 1] = static_cast<std::uint16_t>(offsets[length] + counts_[length]);
    }
    for (int symbol = 0; symbol < count; ++symbol) {
        if (lengths[symbol] != 0) {
            symbols_[offsets[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);
        }
    }
    // The canonical codes, first bit first, spread over every quick entry they begin.
    quick_.fill(0);
    std::array<int, kLongest + 1> next{};
    for (int length = 1, code = 0; length <= kLongest; ++length) {
        // counts_[0] holds unused symbols rather than codes, so it is left out when the first code
        // of length 1 is formed.
        code = (code + counts_[length - 1] * (length > 1 ? 1 : 0)) << 1;
        next[length] = code;
    }
    for (int symbol = 0; symbol < count; ++symbol) {
        const int length = lengths[symbol];
        if (length == 0 || length > kQuickBits) {
            continue;
        }
        const int code = next[length]++;
        int reversed = 0;
        for (int k = 0; k < length; ++k) {
            // Deflate sends a code's first bit as its most significant one while the reader gives
            // the least significant bit first, so the code is reversed.
            reversed |= ((code >> k) & 1) << (length - 1 - k);
        }
        // A length-7 code fills 4 of the 512 entries, one for each value of the two bits after it.
        for (int entry = reversed; entry < (1 << kQuickBits); entry += 1 << length) {
            // A symbol below 288 fits in 9 bits and length is at least 1, so any filled entry is
            // nonzero.
            quick_[static_cast<std::size_t>(entry)] =
                static_cast<std::uint16_t>(length << 9 | symbol);
        }
    }
    return true;
}

int HuffmanCode::Decode(DeflateBits& bits) const {
    // Bits past the end read as 0; Overrun after the Skip catches a code that used them.
    const std::uint32_t ahead = bits.Peek(kLongest);
    const std::uint16_t entry = quick_[ahead & ((1u << kQuickBits) - 1)];
    if (entry != 0) {
        bits.Skip(entry >> 9);
        return bits.Overrun() ? kBad : entry & 0x1FF;
    }
    // code collects the bits read so far, first is the first code of the current length, and index
    // is where that length's symbols begin.
    int code = 0;
    int first = 0;
    int index = 0;
    for (int length = 1; length <= kLongest; ++length) {
        code |= static_cast<int>((ahead >> (length - 1)) & 1);
        const int count = counts_[length];
        // The code lies in [first, first + count), one of this length's codes.
        if (code - count < first) {
            bits.Skip(static_cast<unsigned>(length));
            return bits.Overrun() ? kBad : symbols_[index + (code - first)];
        }
        index += count;
        first = (first + count) << 1;
        code <<= 1;
    }
    // No length up to 15 matched: the bits are no code of an incomplete set.
    return kBad;
}

}  // namespace qff
