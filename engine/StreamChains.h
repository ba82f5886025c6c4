#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/DeflateBlocks.h"

namespace qff::deflate {

// What a chain found at one bit: the output that follows it to a clean end (kDead
// when there is none), valid for the code set numbered tag only (one table serves a
// few code sets in turn, so no table is ever cleared).
struct MemoSlot {
    std::int32_t rest = 0;
    std::int32_t tag = -1;
};
using Memo = std::vector<MemoSlot>;

// Where decoding goes on: a block header, or the symbols of a block with its codes
// (and whether it is the last block), remembered in memo under tag when a memo is
// given.
struct Segment {
    bool header = true;
    std::uint64_t bit = 0;
    const BlockCodes* codes = nullptr;
    bool final = false;
    Memo* memo = nullptr;
    std::int32_t tag = 0;
};

constexpr std::int32_t kDead = -1;

// Follows the stream from a point to its end, remembering for every block header and
// every symbol of the fixed code or of a given code set it passes how much output
// follows it to a clean end exactly in the last byte (kDead when there is none). A
// chain that meets a remembered point stops there, so all the chains of one search
// cost about one decode of the stream per code set.
class StreamChains {
  public:
    explicit StreamChains(std::string_view data)
        : data_(data), headers_(data.size() * 8 + 1), fixed_(data.size() * 8 + 1) {}

    std::int64_t FromHeader(std::uint64_t bit) {
        return Run(Segment{true, bit, nullptr, false, nullptr, 0});
    }
    std::int64_t FromSymbols(std::uint64_t bit, const BlockCodes& codes, bool final, Memo& memo,
                             std::int32_t tag) {
        return Run(Segment{false, bit, &codes, final, &memo, tag});
    }
    // The block headers and symbols decoded since the last call.
    std::uint64_t TakeSteps() { return std::exchange(steps_, 0); }

  private:
    bool EndsHere(const DeflateBits& bits) const;
    std::int64_t Run(Segment segment);

    std::string_view data_;
    Memo headers_;
    Memo fixed_;
    BlockCodes dynamic_;
    // A point a chain passed, and the output made before it.
    struct VisitSlot {
        MemoSlot* slot;
        std::int32_t tag;
        std::int64_t produced;
    };
    std::vector<VisitSlot> visits_;
    std::uint64_t steps_ = 0;
};

}  // namespace qff::deflate
