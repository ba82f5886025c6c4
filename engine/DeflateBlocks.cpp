/*
 * Decodes a deflate stream's block headers and symbols from any bit, through a DeflateBits reader
 * whose reads past the data are reported by Overrun. ReadHeader reads the final flag and block
 * type: a stored block's length is checked and its bytes skipped, and a dynamic block's code
 * tables are built into the caller's BlockCodes by ReadDynamicCodes. A fixed block uses
 * FixedCodes, built once and shared. ReadSymbol then decodes one literal, end or match, turning
 * length and distance codes into values through the base and extra-bit tables. Callers alternate
 * one header with symbols up to kEnd, and every failure comes back as kBad.
 */
#include "engine/DeflateBlocks.h"

#include <array>

namespace qff::deflate {

namespace {

// Deflate's length bases for codes 257 to 285, indexed by code minus 257, with kLengthExtra giving
// the extra bits read after each.
constexpr std::array<std::uint16_t, 29> kLengthBase{3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                    15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                    67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistanceBase{
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra{0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                      4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                      9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic header sends the 19 code-length code lengths; entries it does not
// send stay 0.
constexpr std::array<std::uint8_t, 19> kLengthCodeOrder{16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                        11, 4,  12, 3, 13, 2, 14, 1, 15};

// Reads the dynamic code tables at bits into codes; false when they are not valid.
bool ReadDynamicCodes(DeflateBits& bits, BlockCodes& codes) {
    // The 5-bit and 4-bit counts can reach 288 literal and 32 distance codes, so the check below
    // refuses counts beyond 286 and 30.
    const int literalCount = static_cast<int>(bits.Take(5)) + 257;
    const int distanceCount = static_cast<int>(bits.Take(5)) + 1;
    const int lengthCodeCount = static_cast<int>(bits.Take(4)) + 4;
    if (literalCount > 286 || distanceCount > 30) {
        return false;
    }
    std::array<std::uint8_t, 19> lengthCodeLengths{};
    for (int k = 0; k < lengthCodeCount; ++k) {
        lengthCodeLengths[kLengthCodeOrder[k]] = static_cast<std::uint8_t>(bits.Take(3));
    }
    HuffmanCode lengthCode;
    // Overrun is checked only here, after all the 3-bit lengths are read, because reads past the
    // end are not refused one by one.
    if (bits.Overrun() || !lengthCode.Build(lengthCodeLengths.data(), 19)) {
        return false;
    }
    // Literal and distance lengths are read as one run, so a repeat can carry on from the last
    // literal length into the distance lengths; for example, 257 literals and 1 distance make 258
    // entries.
    std::array<std::uint8_t, 286 + 30> lengths{};
    int at = 0;
    while (at < literalCount + distanceCount) {
        const int symbol = lengthCode.Decode(bits);
        if (symbol == HuffmanCode::kBad) {
            return false;
        }
        if (symbol < 16) {
            lengths[at++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        std::uint8_t value = 0;
        int repeat = 0;
        // 16 repeats the previous length 3 to 6 times and needs a previous entry; 17 gives 3 to 10
        // zeros and 18 gives 11 to 138 zeros.
        if (symbol == 16) {
            if (at == 0) {
                return false;
            }
            value = lengths[at - 1];
            repeat = 3 + static_cast<int>(bits.Take(2));
        } else if (symbol == 17) {
            repeat = 3 + static_cast<int>(bits.Take(3));
        } else {
            repeat = 11 + static_cast<int>(bits.Take(7));
        }
        // A repeat running past the declared count fails the table instead of being cut short.
        if (at + repeat > literalCount + distanceCount) {
            return false;
        }
        while (repeat-- > 0) {
            lengths[at++] = value;
        }
    }
    // A block without an end-of-block code cannot end.
    return !bits.Overrun() && lengths[256] != 0 &&
           codes.literals.Build(lengths.data(), literalCount) &&
           codes.distances.Build(lengths.data() + literalCount, distanceCount);
}

}  // namespace

const BlockCodes& FixedCodes() {
    // Built once on first use by a local static, then shared by every caller.
    static const BlockCodes codes = [] {
        BlockCodes fixed;
        std::array<std::uint8_t, 288> lengths{};
        for (int symbol = 0; symbol < 288; ++symbol) {
            // 8-bit codes for 0 to 143, 9-bit codes for 144 to 255, 7-bit codes for 256 to 279 and
            // 8-bit codes for 280 to 287, so symbols 286 and 287 exist here but are refused in
            // ReadSymbol.
            lengths[symbol] = symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
        }
        fixed.literals.Build(lengths.data(), 288);
        // All 32 five-bit codes, so that the set is complete; 30 and 31 are refused
        // where they are read.
        lengths.fill(5);
        fixed.distances.Build(lengths.data(), 32);
        return fixed;
    }();
    return codes;
}

BlockHeader ReadHeader(DeflateBits& bits, BlockCodes& dynamic) {
    BlockHeader header;
    // The final flag comes first, then the 2-bit type; type 3, or a dynamic block whose tables
    // fail, leaves the kind kBad.
    header.final = bits.Take(1) == 1;
    const std::uint32_t type = bits.Take(2);
    if (type == 0) {
        bits.AlignToByte();
        const std::uint32_t length = bits.Take(16);
        const std::uint32_t check = bits.Take(16);
        // The second 16 bits must be the one's complement of the length, so a length of 5 must be
        // followed by 0xFFFA.
        if ((length ^ 0xFFFF) != check) {
            return {};
        }
        // The stored bytes are skipped and their count recorded, so a caller finds them as the
        // storedLength bytes that end at the new position.
        bits.Skip(length * 8);
        header.storedLength = length;
        header.kind = BlockKind::kStored;
    } else if (type == 1) {
        header.kind = BlockKind::kFixed;
    } else if (type == 2 && ReadDynamicCodes(bits, dynamic)) {
        header.kind = BlockKind::kDynamic;
    }
    // Returning a default header makes the kind kBad and clears final.
    if (bits.Overrun()) {
        return {};
    }
    return header;
}

Symbol ReadSymbol(DeflateBits& bits, const BlockCodes& codes) {
    Symbol symbol;
    const int literal = codes.literals.Decode(bits);
    // Any return before a step is set leaves the default kBad.
    if (literal == HuffmanCode::kBad || literal > 285) {
        return symbol;
    }
    if (literal < 256) {
        symbol.step = Step::kLiteral;
        symbol.byte = static_cast<std::uint8_t>(literal);
        return symbol;
    }
    if (literal == 256) {
        symbol.step = Step::kEnd;
        return symbol;
    }
    // Length code 257 gives index 0 and a length of 3; code 265 gives a base of 11 plus one extra
    // bit, so 11 or 12; code 285 gives 258 with no extra bits.
    const auto index = static_cast<std::size_t>(literal - 257);
    symbol.length = static_cast<std::uint16_t>(kLengthBase[index] + bits.Take(kLengthExtra[index]));
    const int distance = codes.distances.Decode(bits);
    if (distance == HuffmanCode::kBad || distance > 29) {
        return symbol;
    }
    const auto d = static_cast<std::size_t>(distance);
    // Distance code 4, for example, gives a base of 5 plus one extra bit, so 5 or 6.
    symbol.distance = static_cast<std::uint16_t>(kDistanceBase[d] + bits.Take(kDistanceExtra[d]));
    // One Overrun check covers the extra bits and the distance read for this match.
    symbol.step = bits.Overrun() ? Step::kBad : Step::kMatch;
    return symbol;
}

}  // namespace qff::deflate
