#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/WorkBudget.h"

namespace qff {

// The largest deflated member whose damage is searched past: the search keeps five
// 8-byte slots for every bit of the member (a formula body is a few kilobytes).
inline constexpr std::size_t kLargestResumedMember = std::size_t{64} << 10;

// The largest body whose damage is searched past: the tail and the filling keep a
// few words for every byte of it (a formula body is a few kilobytes).
inline constexpr std::uint64_t kLargestResumedBody = std::uint64_t{1} << 20;

// The end of a damaged deflate stream, decoded from a point after the damage and
// placed at the end of the body by the body's known size. Every byte is either a
// literal of the stream (known) or a copy of a body byte before start, which the tail
// alone cannot tell: the bytes before start are all unknown to it.
struct ResumedTail {
    std::uint64_t resumeBit = 0;  // the bit of the stream the decoding resumed at
    std::uint64_t start = 0;      // the body offset of the tail's first byte
    std::string bytes;            // each byte's value where copies holds -1
    // For each byte: -1 when it is known, otherwise the body offset (before start) of
    // the byte it repeats.
    std::vector<std::int64_t> copies;
};

// What one search went through, for the tests and the benchmark.
struct ResumeStats {
    // Resume points decoded: a bit offset with a block's code tables, or as a block header.
    std::uint64_t tried = 0;
    // Of these, the ones that decode cleanly to the stream's exact end.
    std::uint64_t chained = 0;
    // Of these, the ones whose output fits the body with no reference before byte 0.
    std::uint64_t placed = 0;
};

// Where and how far a search looks.
struct ResumeSearch {
    std::uint64_t fromBit = 0;      // the earliest bit the damage can start at
    std::uint64_t bodySize = 0;     // the body's trusted uncompressed size
    std::function<bool()> stopped;  // polled between resume points; true gives up
    // Whether a tail resumed at bit and starting at body offset start is worth decoding
    // (when given): a tail the caller cannot use is not placed.
    std::function<bool(std::uint64_t bit, std::uint64_t start)> wanted;
};

// Searches the deflate stream data, whose last byte is known to be the stream's last,
// for points at or after search.fromBit from which it decodes cleanly to a final
// end-of-block ending exactly in that last byte: (a) the symbol stream of a block whose
// code tables were read decoding the stream from its start (the block the point lies
// in, as that decoding saw it, and the two before it), and (b) a block header (stored,
// fixed or dynamic) read at that point. Each such point whose output fits
// search.bodySize with no reference before byte 0, and whose tail search.wanted
// accepts, is handed to take, in order of bits (the first points after the damage
// first), until take returns true (then the search returns true). Draws on budget, one
// step for every bit of data (the chains' tables are set up first), every block header
// and symbol decoded (the stream from its start once, the chains, each tail placed
// again), every byte a tail places and every look at a point with a code set, each such
// step costing six of the budget's; gives up (false) at the first step budget cannot
// pay for, before anything that step decoded is handed over, so that the same budget
// always ends the search at the same point. Gives up too when stopped returns true
// (looked at every 64 points); refuses a member larger than kLargestResumedMember or a
// body larger than kLargestResumedBody. The chains of all points share what they found,
// so a search costs about one decode of the stream per code set plus the tails handed
// over. Memory: five 8-byte slots per bit of data plus one tail. Any thread.
bool SearchResumePoints(std::string_view data, const ResumeSearch& search, WorkBudget& budget,
                        const std::function<bool(const ResumedTail&)>& take,
                        ResumeStats* stats = nullptr);

}  // namespace qff
