#pragma once

#include <cstdint>

#include "engine/HuffmanCode.h"

// Reading a deflate stream block by block and symbol by symbol, from any bit: what a
// search for resume points decodes with. Any thread.
namespace qff::deflate {

// The codes of one Huffman block.
struct BlockCodes {
    HuffmanCode literals;
    HuffmanCode distances;
};

// The fixed codes of deflate.
const BlockCodes& FixedCodes();

enum class BlockKind { kBad, kStored, kFixed, kDynamic };

struct BlockHeader {
    BlockKind kind = BlockKind::kBad;
    bool final = false;
    std::uint32_t storedLength = 0;
};

// Reads the block header at bits (and a stored block's bytes, which it skips); the
// codes of a dynamic block go to dynamic.
BlockHeader ReadHeader(DeflateBits& bits, BlockCodes& dynamic);

enum class Step { kLiteral, kMatch, kEnd, kBad };

struct Symbol {
    Step step = Step::kBad;
    std::uint8_t byte = 0;
    std::uint16_t length = 0;
    std::uint16_t distance = 0;
};

// The next symbol of a block decoded with codes.
Symbol ReadSymbol(DeflateBits& bits, const BlockCodes& codes);

}  // namespace qff::deflate
