#include "engine/DeflateResume.h"

#include <array>
#include <climits>
#include <memory>
#include <utility>

#include "engine/DeflateBlocks.h"
#include "engine/StreamChains.h"

namespace qff {

namespace {

using deflate::BlockCodes;
using deflate::BlockHeader;
using deflate::BlockKind;
using deflate::FixedCodes;
using deflate::Memo;
using deflate::ReadHeader;
using deflate::ReadSymbol;
using deflate::Segment;
using deflate::Step;
using deflate::StreamChains;
using deflate::Symbol;

// Decodes the tail from segment again, placed so that it ends at bodySize: false when
// it does not fit or refers to a byte before the body's start. Adds the block headers
// and symbols decoded and the bytes placed to steps.
bool PlaceTail(std::string_view data, Segment segment, std::uint64_t tailSize,
               std::uint64_t bodySize, ResumedTail& tail, std::uint64_t& steps) {
    tail.start = bodySize - tailSize;
    tail.bytes.clear();
    tail.copies.clear();
    tail.bytes.reserve(tailSize);
    tail.copies.reserve(tailSize);
    BlockCodes dynamic;
    while (true) {
        DeflateBits bits(data, segment.bit);
        ++steps;
        if (segment.header) {
            const BlockHeader header = ReadHeader(bits, dynamic);
            if (header.kind == BlockKind::kBad) {
                return false;
            }
            if (header.kind == BlockKind::kStored) {
                steps += header.storedLength;
                if (tail.bytes.size() + header.storedLength > tailSize) {
                    return false;
                }
                const std::uint64_t first = bits.Position() / 8 - header.storedLength;
                tail.bytes.append(data.substr(first, header.storedLength));
                tail.copies.resize(tail.bytes.size(), -1);
                if (header.final) {
                    return tail.bytes.size() == tailSize;
                }
                segment.bit = bits.Position();
                continue;
            }
            segment.header = false;
            segment.codes = header.kind == BlockKind::kFixed ? &FixedCodes() : &dynamic;
            segment.final = header.final;
            segment.bit = bits.Position();
            continue;
        }
        const Symbol symbol = ReadSymbol(bits, *segment.codes);
        segment.bit = bits.Position();
        if (symbol.step == Step::kBad) {
            return false;
        }
        if (symbol.step == Step::kEnd) {
            if (segment.final) {
                return tail.bytes.size() == tailSize;
            }
            segment.header = true;
            continue;
        }
        const std::size_t length = symbol.step == Step::kLiteral ? 1 : symbol.length;
        if (tail.bytes.size() + length > tailSize) {
            return false;
        }
        steps += length;
        if (symbol.step == Step::kLiteral) {
            tail.bytes.push_back(static_cast<char>(symbol.byte));
            tail.copies.push_back(-1);
            continue;
        }
        for (std::size_t k = 0; k < length; ++k) {
            const auto at = static_cast<std::int64_t>(tail.start + tail.bytes.size());
            const std::int64_t from = at - symbol.distance;
            if (from < 0) {
                return false;
            }
            if (from >= static_cast<std::int64_t>(tail.start)) {
                const auto inTail =
                    static_cast<std::size_t>(from - static_cast<std::int64_t>(tail.start));
                tail.bytes.push_back(tail.bytes[inTail]);
                tail.copies.push_back(tail.copies[inTail]);
            } else {
                tail.bytes.push_back('\0');
                tail.copies.push_back(from);
            }
        }
    }
}

// A Huffman block read while decoding the stream from its start.
struct ReadBlock {
    std::uint64_t symbolsBit = 0;
    bool final = false;
    std::shared_ptr<const BlockCodes> codes;
};

// The most Huffman blocks whose code tables are kept from decoding the stream from its
// start (a formula body is one or a few).
constexpr std::size_t kMostCodeSets = 1024;
// The code sets a resume point is decoded with: the one of the block it lies in, as
// decoding from the start saw it, and those of the blocks before it (in case damage
// made that decoding see a block end where there is none).
constexpr std::size_t kCodeSetsPerPoint = 3;

// The Huffman blocks met decoding the stream from its start, up to the point where it
// first fails or ends; the block headers and symbols decoded are added to steps.
std::vector<ReadBlock> BlocksFromStart(std::string_view data, std::uint64_t& steps) {
    std::vector<ReadBlock> blocks;
    std::uint64_t bit = 0;
    while (blocks.size() < kMostCodeSets) {
        DeflateBits bits(data, bit);
        auto codes = std::make_shared<BlockCodes>();
        ++steps;
        const BlockHeader header = ReadHeader(bits, *codes);
        if (header.kind == BlockKind::kBad) {
            return blocks;
        }
        if (header.kind != BlockKind::kStored) {
            std::shared_ptr<const BlockCodes> used = codes;
            if (header.kind == BlockKind::kFixed) {
                used = std::shared_ptr<const BlockCodes>(std::shared_ptr<void>(), &FixedCodes());
            }
            blocks.push_back(ReadBlock{bits.Position(), header.final, used});
            while (true) {
                ++steps;
                const Symbol symbol = ReadSymbol(bits, *used);
                if (symbol.step == Step::kBad) {
                    return blocks;
                }
                if (symbol.step == Step::kEnd) {
                    break;
                }
            }
        }
        if (header.final) {
            return blocks;
        }
        bit = bits.Position();
    }
    return blocks;
}

// Resume points between two looks at the stop flag.
constexpr std::uint64_t kPointsPerPoll = 64;
// What looking at one resume point with one code set (or as a block header) costs
// besides the symbols decoded from it: its slot in the chains' table is read.
constexpr std::uint64_t kStepsPerPoint = 1;
// What one block header, symbol, placed byte or look at a point costs in the budget's
// steps, which are bytes through zlib's inflater: the searches of the engine tests
// took about six times as long per decoded step as the flipped-bit trials per byte.
constexpr std::uint64_t kStepCost = 6;

}  // namespace

bool SearchResumePoints(std::string_view data, const ResumeSearch& search, WorkBudget& budget,
                        const std::function<bool(const ResumedTail&)>& take, ResumeStats* stats) {
    if (data.empty() || data.size() > kLargestResumedMember || search.bodySize == 0 ||
        search.bodySize > kLargestResumedBody) {
        return false;
    }
    ResumeStats counted;
    const std::uint64_t end = std::uint64_t{data.size()} * 8;
    bool accepted = false;
    // Set once the budget cannot pay for the next step: the search ends there.
    bool spent = false;
    const auto pay = [&](std::uint64_t steps) {
        spent = spent || !budget.Spend(steps * kStepCost);
        return !spent;
    };
    // The tables of the chains, five slots a bit, are paid for before they are made: a
    // step a bit.
    if (!pay(end)) {
        return false;
    }
    StreamChains chains(data);
    ResumedTail tail;
    // A point whose chain ended cleanly: placed and handed over, when the budget pays
    // for placing it.
    const auto offer = [&](std::int64_t rest, const Segment& segment) {
        if (rest < 0) {
            return false;
        }
        ++counted.chained;
        if (static_cast<std::uint64_t>(rest) > search.bodySize ||
            (search.wanted && !search.wanted(segment.bit, search.bodySize - rest))) {
            return false;
        }
        std::uint64_t steps = 0;
        const bool placed = PlaceTail(data, segment, static_cast<std::uint64_t>(rest),
                                      search.bodySize, tail, steps);
        if (!pay(steps) || !placed) {
            return false;
        }
        ++counted.placed;
        tail.resumeBit = segment.bit;
        return take(tail);
    };
    // Resume points in order, each with the code sets of the blocks it may lie in and
    // as a block header, so that the first points after the damage come first.
    std::uint64_t opening = 0;
    const std::vector<ReadBlock> blocks = BlocksFromStart(data, opening);
    std::array<Memo, kCodeSetsPerPoint> memos;
    for (Memo& memo : memos) {
        memo.resize(end + 1);
    }
    std::size_t inBlock = 0;  // the blocks that start at or before the point
    std::uint64_t points = 0;
    bool going = pay(opening);
    for (std::uint64_t bit = search.fromBit; going && !accepted && bit < end; ++bit) {
        if (++points % kPointsPerPoll == 0 && search.stopped && search.stopped()) {
            break;
        }
        while (inBlock < blocks.size() && blocks[inBlock].symbolsBit <= bit) {
            ++inBlock;
        }
        ++counted.tried;
        for (std::size_t k = inBlock > kCodeSetsPerPoint ? inBlock - kCodeSetsPerPoint : 0;
             k < inBlock && !accepted && going; ++k) {
            ++counted.tried;
            const ReadBlock& block = blocks[k];
            const std::int64_t rest =
                chains.FromSymbols(bit, *block.codes, block.final, memos[k % kCodeSetsPerPoint],
                                   static_cast<std::int32_t>(k));
            going = pay(kStepsPerPoint + chains.TakeSteps());
            accepted = going &&
                       offer(rest, Segment{false, bit, block.codes.get(), block.final, nullptr, 0});
            going = going && !spent;
        }
        if (!accepted && going) {
            const std::int64_t rest = chains.FromHeader(bit);
            going = pay(kStepsPerPoint + chains.TakeSteps());
            accepted = going && offer(rest, Segment{true, bit, nullptr, false, nullptr, 0});
            going = going && !spent;
        }
    }
    if (stats != nullptr) {
        stats->tried += counted.tried;
        stats->chained += counted.chained;
        stats->placed += counted.placed;
    }
    return accepted;
}

}  // namespace qff
