#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/DeflateResume.h"
#include "engine/EntryTable.h"
#include "engine/MendDeflated.h"
#include "engine/PackageSource.h"

namespace qff {

// The most of a formula body that inflating it whole would have produced; a
// content.xml is a few kilobytes, so anything beyond this is not a formula.
inline constexpr std::size_t kLargestFormula = std::size_t{32} << 20;

// What was made of a damaged formula body.
enum class SalvagedFormula {
    kNothing,  // nothing worth showing survived (or it could not be written)
    kExact,    // the body passed its CRC once repaired: the original, exactly
    kPartial,  // a well-formed leading part of the original
    // A body without any CRC-32 left whose stream ran to its own end and which is a
    // whole formula document (IsWholeMathDocument): the stream is its only proof.
    kWholeStream,
};

// The best of a deflated formula body. The original when it passes its CRC as it is;
// when, for a body whose size is trusted and whose stream does not run to the end of
// the file, its intact start, a forced filling of the gap (FormulaGapFill) and the end
// of the stream decoded past the damage (SearchResumePoints) pass it; after one or two
// flipped bits are put back (both searches drawing on budget while stopped()
// stays false); or when its intact start and the closing tags of what is open there
// pass it (FillClosingRun). A body without a CRC-32 whose stream ends cleanly is whole
// only when it is a whole formula document (kWholeStream). Otherwise a rebuilt leading
// part (RebuildFormulaPrefix) only of what is known to precede the damage: all that a
// stream cut by the end of the file gave, or what was inflated before a wiped stretch
// (a run of equal 0x00 or 0xFF bytes); an annotation is kept only from a body that
// failed no check. Damage elsewhere leaves no trace of where it begins (a burst can be
// decoded through for thousands of bytes before inflating notices), so nothing comes
// back then. stats, when given, counts what the search past the damage tried. Any
// thread.
struct FormulaSalvage {
    SalvagedFormula kind = SalvagedFormula::kNothing;
    std::string document;
};
FormulaSalvage SalvageDeflatedFormula(const FormulaBody& body, const std::function<bool()>& stopped,
                                      WorkBudget budget = WorkBudget(kRepairWork),
                                      ResumeStats* stats = nullptr);

// Rebuilds a damaged content.xml member from what is still proven of it and writes it
// to output. The member's data is read from its data offset (or, when both sizes are
// equal and not 0, taken as stored bytes), never beyond the end of the package nor
// beyond the member's compressed size when that lies within the package, and made
// into a formula by SalvageDeflatedFormula. A stored body is whole when it passes its
// CRC, or does so once one flipped bit or two in one byte are put back
// (RepairStoredByFlips) or its closing run is filled (FillClosingRun); a stored body
// cut by the end of the file, or wiped from some point on, is rebuilt from what lies
// before that (RebuildFormulaPrefix); one without a CRC-32 is never taken as whole.
// Returns what was written: kNothing when the package could not be read, nothing proven
// of a formula survived, or the file cannot be written (output is then left as it
// was). budget bounds the search past the damage as in SalvageDeflatedFormula. Worker
// thread.
SalvagedFormula SalvageFormula(const PackageSource& package, const std::filesystem::path& output,
                               const RecoveredEntry& entry,
                               const std::function<bool()>& stopped = {},
                               WorkBudget budget = WorkBudget(kRepairWork));

}  // namespace qff
