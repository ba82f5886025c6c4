#include "engine/FormulaGapFill.h"

#include <zlib.h>

#include <algorithm>
#include <array>

#include "engine/TagCursor.h"

namespace qff {

namespace {

constexpr std::int32_t kNoElement = -1;
constexpr std::int32_t kInsideMarkup = -2;
// The longest gap a run of closing tags is tried for.
constexpr std::uint64_t kLongestClosingRun = 512;
constexpr std::uint32_t kNoRun = UINT32_MAX;
// The most bytes all the checks of one body may read: a large body gets fewer checks.
constexpr std::uint64_t kMostProvenBytes = std::uint64_t{64} << 20;
// The share of the checks at most spent on tails that would follow the intact start
// with nothing lost (right only when the damage lies where no output comes from, such
// as between two blocks): almost every tail resumed from before the damage looks so.
constexpr int kSeamlessShare = 16;

// The openings formula documents start with, as the writers of formula documents
// write them: a declaration, a line break or none, the document type older office
// suites write before a root whose elements all carry the math: prefix, and the root
// element with its first child, on the same line or on the next one indented by one.
std::vector<std::string> FixedOpenings() {
    std::vector<std::string> openings;
    const std::array<std::string_view, 3> breaks{"\n", "", "\r\n"};
    const std::array<std::string_view, 2> docTypes{
        "",
        "<!DOCTYPE math:math PUBLIC \"-//OpenOffice.org//DTD Modified W3C MathML 1.01//EN\" "
        "\"math.dtd\">"};
    const std::array<std::string_view, 4> roots{
        "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"block\">",
        "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"inline\">",
        "<math xmlns=\"http://www.w3.org/1998/Math/MathML\">",
        "<math:math xmlns:math=\"http://www.w3.org/1998/Math/MathML\">"};
    const std::array<std::string_view, 2> indents{"", "\n "};
    for (const std::string_view lineBreak : breaks) {
        for (const std::string_view docType : docTypes) {
            for (const std::string_view root : roots) {
                const bool prefixed = root.starts_with("<math:");
                if (!docType.empty() && !prefixed) {
                    continue;
                }
                for (const std::string_view indent : indents) {
                    std::string opening = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
                    opening += lineBreak;
                    if (!docType.empty()) {
                        opening += docType;
                        opening += lineBreak;
                    }
                    opening += root;
                    opening += indent;
                    opening += prefixed ? "<math:semantics>" : "<semantics>";
                    openings.push_back(std::move(opening));
                }
            }
        }
    }
    return openings;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether the literals of tail that fall within opening are the opening's.
bool Agrees(const ResumedTail& tail, std::string_view opening) {
    for (std::size_t at = tail.start; at < opening.size() && at - tail.start < tail.bytes.size();
         ++at) {
        if (tail.copies[at - tail.start] < 0 && tail.bytes[at - tail.start] != opening[at]) {
            return false;
        }
    }
    return true;
}

}  // namespace

FormulaGapFill::FormulaGapFill(std::string_view prefix, std::uint64_t size, std::uint32_t crc)
    : prefix_(prefix.substr(0, static_cast<std::size_t>(kLargestResumedBody))),
      size_(size),
      crc_(crc),
      mostProofs_(static_cast<int>(std::clamp<std::uint64_t>(
          kMostProvenBytes / std::max<std::uint64_t>(size, 1), kSeamlessShare, kMostGapProofs))),
      openAt_(prefix_.size() + 1, kInsideMarkup),
      runFrom_(prefix_.size() + kLongestClosingRun + 1, kNoRun) {
    ReadStructure();
    for (std::uint64_t keep = prefix_.size() + 1; keep-- > 0;) {
        for (const bool indent : {false, true}) {
            if (indent && !indented_) {
                continue;
            }
            std::uint64_t length = 0;
            for (std::int32_t open = openAt_[keep]; open >= 0;
                 open = elements_[static_cast<std::size_t>(open)].parent) {
                const std::optional<std::string> piece = EndTag(keep, open, indent);
                if (!piece) {
                    break;
                }
                length += piece->size();
                if (length > kLongestClosingRun) {
                    break;
                }
                runFrom_[keep + length] =
                    std::min(runFrom_[keep + length], static_cast<std::uint32_t>(keep));
            }
        }
    }
}

std::optional<std::string> FormulaGapFill::EndTag(std::uint64_t keep, std::int32_t open,
                                                  bool indent) const {
    const OpenElement& element = elements_[static_cast<std::size_t>(open)];
    std::string piece;
    if (indent) {
        std::string_view lead = prefix_.substr(element.leadAt, element.leadLength);
        if (open == openAt_[keep]) {
            // The innermost element: after text its end tag follows at once; after a
            // tag, the white space already there must be the start of its indent.
            std::size_t space = keep;
            while (space > 0 && IsSpace(prefix_[space - 1])) {
                --space;
            }
            const std::string_view there = prefix_.substr(space, keep - space);
            if (space == 0 || prefix_[space - 1] != '>') {
                lead = {};
            } else if (!lead.starts_with(there)) {
                return std::nullopt;
            } else {
                lead.remove_prefix(there.size());
            }
        }
        piece = lead;
    }
    piece += "</";
    piece += prefix_.substr(element.nameAt, element.nameLength);
    piece += '>';
    return piece;
}

void FormulaGapFill::ReadStructure() {
    std::int32_t open = kNoElement;
    openAt_[0] = open;
    // Damaged bytes: a quoted '>' does not end a tag, and names are taken as they stand.
    xml::TagRules rules;
    rules.quotedValues = true;
    rules.xmlNames = false;
    rules.closeFromStart = true;
    rules.declarations = xml::TagRules::Declarations::kDocType;
    xml::TagCursor cursor(prefix_, rules);
    std::size_t after = 0;  // where the text before the next markup starts
    const auto textUpTo = [&](std::size_t to) {
        for (std::size_t at = after + 1; at <= to; ++at) {
            openAt_[at] = open;
        }
    };
    while (cursor.Next()) {
        const xml::Tag& tag = cursor.Current();
        textUpTo(tag.from);
        if (tag.kind == xml::Tag::Kind::kEnd) {
            if (open == kNoElement ||
                tag.name != prefix_.substr(elements_[static_cast<std::size_t>(open)].nameAt,
                                           elements_[static_cast<std::size_t>(open)].nameLength)) {
                return;
            }
            open = elements_[static_cast<std::size_t>(open)].parent;
        } else if (tag.kind == xml::Tag::Kind::kStart) {
            // The white space before the start tag, when it starts a line: an indented
            // layout puts the same before the end tag of an element with children.
            const std::size_t at = tag.from;
            std::size_t lead = at;
            while (lead > 0 && IsSpace(prefix_[lead - 1])) {
                --lead;
            }
            if (prefix_.substr(lead, at - lead).find('\n') == std::string_view::npos) {
                lead = at;
            }
            elements_.push_back(OpenElement{at + 1, tag.name.size(), open, lead, at - lead});
            indented_ = indented_ || at > lead;
            open = static_cast<std::int32_t>(elements_.size() - 1);
        }
        after = tag.to;
        openAt_[after] = open;
    }
    textUpTo(cursor.Stop());
}

bool FormulaGapFill::Check(const ResumedTail& tail, std::uint64_t keep, std::string_view fill) {
    if (proofs_ >= mostProofs_ || keep + fill.size() != tail.start ||
        tail.start + tail.bytes.size() != size_) {
        return false;
    }
    ++proofs_;
    body_.assign(prefix_.substr(0, keep));
    body_.append(fill);
    body_.append(tail.bytes);
    for (std::size_t k = 0; k < tail.copies.size(); ++k) {
        if (tail.copies[k] >= 0) {
            body_[tail.start + k] = body_[static_cast<std::size_t>(tail.copies[k])];
        }
    }
    const uLong sum =
        crc32_z(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(body_.data()), body_.size());
    return static_cast<std::uint32_t>(sum) == crc_;
}

bool FormulaGapFill::Fillable(std::uint64_t start, std::uint64_t known) const {
    static const std::size_t longestOpening = [] {
        std::size_t longest = 0;
        for (const std::string& opening : FixedOpenings()) {
            longest = std::max(longest, opening.size());
        }
        return longest;
    }();
    known = std::min<std::uint64_t>(known, prefix_.size());
    return proofs_ < mostProofs_ &&
           (start <= longestOpening ||
            (start <= known && seamlessProofs_ < mostProofs_ / kSeamlessShare) ||
            (start < runFrom_.size() && runFrom_[start] <= known));
}

std::optional<std::string> FormulaGapFill::Prove(const ResumedTail& tail, std::uint64_t known) {
    const std::uint64_t start = tail.start;
    known = std::min<std::uint64_t>(known, prefix_.size());
    // Nothing lost: the intact start runs up to the tail.
    if (start <= known && seamlessProofs_ < mostProofs_ / kSeamlessShare) {
        ++seamlessProofs_;
        if (Check(tail, start, {})) {
            return body_;
        }
    }
    // The tail starts inside the fixed opening.
    static const std::vector<std::string> openings = FixedOpenings();
    for (const std::string& opening : openings) {
        if (start > opening.size() || !Agrees(tail, opening)) {
            continue;
        }
        const std::string_view fill = std::string_view(opening).substr(0, start);
        if (Check(tail, 0, fill) && body_.starts_with(opening)) {
            return body_;
        }
    }
    // Closing tags of the elements left open fill the gap exactly: one after the other,
    // or in an indented document each on its own line.
    const std::uint64_t last = std::min(start, known);
    const std::uint64_t first = start > kLongestClosingRun ? start - kLongestClosingRun : 0;
    for (std::uint64_t keep = first; keep <= last; ++keep) {
        const std::uint64_t gap = start - keep;
        for (const bool indent : {false, true}) {
            if (gap == 0 || (indent && !indented_)) {
                continue;
            }
            std::string fill;
            for (std::int32_t open = openAt_[keep]; open >= 0 && fill.size() < gap;
                 open = elements_[static_cast<std::size_t>(open)].parent) {
                const std::optional<std::string> piece = EndTag(keep, open, indent);
                if (!piece) {
                    break;
                }
                fill += *piece;
            }
            if (fill.size() == gap && Check(tail, keep, fill)) {
                return body_;
            }
        }
    }
    return std::nullopt;
}

}  // namespace qff
