#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/DeflateResume.h"
#include "engine/EntryTable.h"
#include "engine/MendDeflated.h"

namespace qff {

// The most of a formula body that inflating it whole would have produced; a
// content.xml is a few kilobytes, so anything beyond this is not a formula.
inline constexpr std::size_t kLargestFormula = std::size_t{32} << 20;

// How far before the point where inflating finds a deflate stream damaged the damage
// may lie, in input bytes: the inflater goes on producing output from damaged input
// for a while before it notices (longest when the damage is in a block's code
// tables). Measured over every single flipped bit of the deflated bodies of real
// formula documents (at levels 1, 6 and 9): at most 441 bytes. Only the output made
// before this many bytes ahead of the error point is kept.
inline constexpr std::size_t kDamageReach = 512;

// What was made of a damaged formula body.
enum class SalvagedFormula {
    kNothing,  // nothing worth showing survived (or it could not be written)
    kExact,    // the body passed its CRC once repaired: the original, exactly
    kPartial,  // a well-formed leading part of the original
};

// The best of a deflated formula body: the original when it passes its CRC as it is,
// or when, for a body whose size is trusted and whose stream does not run to the end
// of the file, its intact start, a forced filling of the gap (FormulaGapFill) and the
// end of the stream decoded past the damage (SearchResumePoints) pass it, or after
// one or two flipped bits are put back (both searches drawing on budget while
// stopped() stays false); otherwise the rebuilt
// leading part of what was inflated before the damage can have begun
// (RebuildFormulaPrefix; an annotation is kept only from a body that failed no
// check), otherwise nothing. stats, when given, counts what the search past the
// damage tried. Any thread.
struct FormulaSalvage {
    SalvagedFormula kind = SalvagedFormula::kNothing;
    std::string document;
};
FormulaSalvage SalvageDeflatedFormula(const FormulaBody& body, const std::function<bool()>& stopped,
                                      WorkBudget budget = WorkBudget(kRepairWork),
                                      ResumeStats* stats = nullptr);

// Rebuilds a damaged content.xml member from the part that is still readable and
// writes it to output. The member's data is read from its data offset (or, when both
// sizes are equal and not 0, taken as stored bytes), never beyond the end of the
// package nor beyond the member's compressed size when that lies within the package,
// and made into a formula by SalvageDeflatedFormula (a stored body is rebuilt with
// RebuildFormulaPrefix, whole only when it passes its CRC). Returns what was written:
// kNothing when the package cannot be read, nothing of a formula survived, or the file
// cannot be written (output is then left as it was). budget bounds the search past
// the damage as in SalvageDeflatedFormula. Worker thread.
SalvagedFormula SalvageFormula(const std::filesystem::path& package,
                               const std::filesystem::path& output, const RecoveredEntry& entry,
                               const std::function<bool()>& stopped = {},
                               WorkBudget budget = WorkBudget(kRepairWork));

}  // namespace qff
