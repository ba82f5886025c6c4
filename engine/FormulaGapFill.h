#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/DeflateResume.h"

namespace qff {

// The most whole bodies one damaged formula body may be checked against its CRC-32 as
// a filled gap (fewer for a body over 16 KiB: all checks read 64 MiB at most): each
// check a wrong body passes by chance once in 2^32, so with this many a wrong body is
// taken less than once in a million damaged members.
inline constexpr int kMostGapProofs = 4096;

// Fills the gap between the intact start of a damaged formula body and a resumed tail
// (ResumedTail) only with bytes the text forces, and takes the filled body only when
// it has the body's size and passes its CRC-32: then it is the original. The forced
// fillings: none (the tail starts where the intact start ends); the fixed opening of
// a formula document when the tail starts within it; a run of closing tags of the
// elements the intact start leaves open, innermost first, when it fills the gap
// exactly. Copies the tail makes of gap bytes take the filled values. Any thread; one
// object per damaged body.
class FormulaGapFill {
  public:
    // prefix: what decoding the body from its start gave (its first bytes are intact,
    // how many depends on where the damage starts), at most kLargestResumedBody bytes
    // of it are read; size and crc: the body's. Memory: a few words per prefix byte.
    FormulaGapFill(std::string_view prefix, std::uint64_t size, std::uint32_t crc);

    // The original body, when a forced filling of the gap before tail, after at most
    // the first known bytes of prefix, passes the check; nothing otherwise (also once
    // the bodies it may check were checked).
    std::optional<std::string> Prove(const ResumedTail& tail, std::uint64_t known);

    // Whether a tail starting at body offset start can be proven at all, after at most
    // the first known bytes of the prefix: a cheap look before the tail is decoded.
    bool Fillable(std::uint64_t start, std::uint64_t known) const;

    int Proofs() const { return proofs_; }

  private:
    struct OpenElement {
        std::size_t nameAt;
        std::size_t nameLength;
        std::int32_t parent;
        std::size_t leadAt;  // the line break and indent before its start tag, if any
        std::size_t leadLength;
    };

    void ReadStructure();
    // The end tag of the open element numbered open, as the run of closing tags from
    // keep has it: alone, or (indent) after the line break and indent its start tag
    // has; nothing when the white space before keep rules the indented run out.
    std::optional<std::string> EndTag(std::uint64_t keep, std::int32_t open, bool indent) const;
    bool Check(const ResumedTail& tail, std::uint64_t keep, std::string_view fill);

    std::string_view prefix_;
    std::uint64_t size_;
    std::uint32_t crc_;
    int mostProofs_;
    int proofs_ = 0;
    int seamlessProofs_ = 0;
    std::string body_;
    std::vector<OpenElement> elements_;
    bool indented_ = false;  // some start tag starts a line
    // For each prefix offset: the innermost open element there (kNoElement for none)
    // when the offset lies between markup, kInsideMarkup otherwise.
    std::vector<std::int32_t> openAt_;
    // For each body offset up to the prefix's size plus the longest run tried: the
    // earliest offset from which a run of closing tags ends there (kNoRun for none).
    std::vector<std::uint32_t> runFrom_;
};

}  // namespace qff
