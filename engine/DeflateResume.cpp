#include "engine/DeflateResume.h"

#include <array>
#include <climits>
#include <memory>
#include <utility>

#include "engine/HuffmanCode.h"

namespace qff {

namespace {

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
constexpr std::array<std::uint8_t, 19> kLengthCodeOrder{16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                        11, 4,  12, 3, 13, 2, 14, 1, 15};

// The codes of one Huffman block.
struct BlockCodes {
    HuffmanCode literals;
    HuffmanCode distances;
};

const BlockCodes& FixedCodes() {
    static const BlockCodes codes = [] {
        BlockCodes fixed;
        std::array<std::uint8_t, 288> lengths{};
        for (int symbol = 0; symbol < 288; ++symbol) {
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

enum class BlockKind { kBad, kStored, kFixed, kDynamic };

struct BlockHeader {
    BlockKind kind = BlockKind::kBad;
    bool final = false;
    std::uint32_t storedLength = 0;
};

// Reads the dynamic code tables at bits into codes; false when they are not valid.
bool ReadDynamicCodes(DeflateBits& bits, BlockCodes& codes) {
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
    if (bits.Overrun() || !lengthCode.Build(lengthCodeLengths.data(), 19)) {
        return false;
    }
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

// Reads the block header at bits (and a stored block's bytes, which it skips); the
// codes of a dynamic block go to dynamic.
BlockHeader ReadHeader(DeflateBits& bits, BlockCodes& dynamic) {
    BlockHeader header;
    header.final = bits.Take(1) == 1;
    const std::uint32_t type = bits.Take(2);
    if (type == 0) {
        bits.AlignToByte();
        const std::uint32_t length = bits.Take(16);
        const std::uint32_t check = bits.Take(16);
        if ((length ^ 0xFFFF) != check) {
            return {};
        }
        bits.Skip(length * 8);
        header.storedLength = length;
        header.kind = BlockKind::kStored;
    } else if (type == 1) {
        header.kind = BlockKind::kFixed;
    } else if (type == 2 && ReadDynamicCodes(bits, dynamic)) {
        header.kind = BlockKind::kDynamic;
    }
    if (bits.Overrun()) {
        return {};
    }
    return header;
}

enum class Step { kLiteral, kMatch, kEnd, kBad };

struct Symbol {
    Step step = Step::kBad;
    std::uint8_t byte = 0;
    std::uint16_t length = 0;
    std::uint16_t distance = 0;
};

Symbol ReadSymbol(DeflateBits& bits, const BlockCodes& codes) {
    Symbol symbol;
    const int literal = codes.literals.Decode(bits);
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
    const auto index = static_cast<std::size_t>(literal - 257);
    symbol.length = static_cast<std::uint16_t>(kLengthBase[index] + bits.Take(kLengthExtra[index]));
    const int distance = codes.distances.Decode(bits);
    if (distance == HuffmanCode::kBad || distance > 29) {
        return symbol;
    }
    const auto d = static_cast<std::size_t>(distance);
    symbol.distance = static_cast<std::uint16_t>(kDistanceBase[d] + bits.Take(kDistanceExtra[d]));
    symbol.step = bits.Overrun() ? Step::kBad : Step::kMatch;
    return symbol;
}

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

// A point a chain passed, and the output made before it.
struct VisitSlot {
    MemoSlot* slot;
    std::int32_t tag;
    std::int64_t produced;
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
    bool EndsHere(const DeflateBits& bits) const {
        return (bits.Position() + 7) / 8 == data_.size();
    }

    std::int64_t Run(Segment segment) {
        visits_.clear();
        std::int64_t produced = 0;
        std::int64_t rest = kDead;
        bool done = false;
        while (!done) {
            DeflateBits bits(data_, segment.bit);
            if (segment.header) {
                MemoSlot& slot = headers_[segment.bit];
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
                segment = Segment{
                    false,        bits.Position(),           fixed ? &FixedCodes() : &dynamic_,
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
            const std::int64_t after = rest + produced - visit.produced;
            visit.slot->rest =
                rest < 0 || after > INT32_MAX ? kDead : static_cast<std::int32_t>(after);
            visit.slot->tag = visit.tag;
        }
        return rest < 0 ? kDead : rest + produced;
    }

    std::string_view data_;
    Memo headers_;
    Memo fixed_;
    BlockCodes dynamic_;
    std::vector<VisitSlot> visits_;
    std::uint64_t steps_ = 0;
};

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
