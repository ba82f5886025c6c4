/*
 * Follows a raw deflate stream from a block header or a symbol to its end, remembering for each
 * point the output that still follows it to a clean finish. Run notes every remembered point it
 * passes in visits_, along with the output made before it. It stops at a known point, a bad code
 * or the end, then writes each point's remaining output back.
 */
#include "engine/StreamChains.h"

#include <climits>

namespace qff::deflate {

bool StreamChains::EndsHere(const DeflateBits& bits) const {
    // Rounds the bit position up to whole bytes: with 10 bytes of data, bit 73 ends here, while
    // bit 72 leaves the last byte unused.
    return (bits.Position() + 7) / 8 == data_.size();
}

std::int64_t StreamChains::Run(Segment segment) {
    visits_.clear();
    std::int64_t produced = 0;
    std::int64_t rest = kDead;
    bool done = false;
    while (!done) {
        DeflateBits bits(data_, segment.bit);
        if (segment.header) {
            MemoSlot& slot = headers_[segment.bit];
            // Header slots carry tag 0; an unvisited slot's -1 never matches.
            if (slot.tag == 0) {
                rest = slot.rest;
                break;
            }
            visits_.push_back({&slot, 0, produced});
            ++steps_;
            const BlockHeader header = ReadHeader(bits, dynamic_);
            if (header.kind == BlockKind::kBad) {
                break;
            }
            if (header.kind == BlockKind::kStored) {
                produced += header.storedLength;
                if (header.final) {
                    rest = EndsHere(bits) ? 0 : kDead;
                    break;
                }
                segment.bit = bits.Position();
                continue;
            }
            // The symbols of fixed blocks are remembered in one table for last
            // blocks and others alike: the tag tells which.
            const bool fixed = header.kind == BlockKind::kFixed;
            // Symbols of codes read into dynamic_ get no memo. Fixed symbols are remembered under
            // tag 1 in last blocks and tag 0 in others.
            segment =
                Segment{false,        bits.Position(),           fixed ? &FixedCodes() : &dynamic_,
                        header.final, fixed ? &fixed_ : nullptr, header.final ? 1 : 0};
            continue;
        }
        while (true) {
            if (segment.memo != nullptr) {
                MemoSlot& slot = (*segment.memo)[bits.Position()];
                if (slot.tag == segment.tag) {
                    rest = slot.rest;
                    done = true;
                    break;
                }
                visits_.push_back({&slot, segment.tag, produced});
            }
            ++steps_;
            const Symbol symbol = ReadSymbol(bits, *segment.codes);
            if (symbol.step == Step::kBad) {
                done = true;
                break;
            }
            if (symbol.step == Step::kEnd) {
                if (segment.final) {
                    rest = EndsHere(bits) ? 0 : kDead;
                    done = true;
                } else {
                    segment = Segment{true, bits.Position(), nullptr, false, nullptr, 0};
                }
                break;
            }
            produced += symbol.step == Step::kLiteral ? 1 : symbol.length;
        }
    }
    for (const VisitSlot& visit : visits_) {
        // after is the output from this point to the end: on a chain that yields 12, visits made
        // at 0 and 5 store 12 and 7.
        const std::int64_t after = rest + produced - visit.produced;
        visit.slot->rest = rest < 0 || after > INT32_MAX ? kDead : static_cast<std::int32_t>(after);
        visit.slot->tag = visit.tag;
    }
    return rest < 0 ? kDead : rest + produced;
}

}  // namespace qff::deflate
