#pragma once

#include <filesystem>

#include "engine/EntryTable.h"

namespace qff {

// The most of a formula body that inflating it whole would have produced; a
// content.xml is a few kilobytes, so anything beyond this is not a formula.
inline constexpr std::size_t kLargestFormula = std::size_t{32} << 20;

// Rebuilds a damaged content.xml member from the part that is still readable and
// writes it to output. The member's data is inflated from its data offset (or, when
// both sizes are equal and not 0, taken as stored bytes) until the stream breaks,
// ends, or the bytes run out, never beyond the end of the package nor beyond the
// member's compressed size when that lies within the package; RebuildFormulaPrefix
// then makes a well-formed document of it. Returns true when output was written,
// false when the package cannot be read, nothing of a formula survived, or the file
// cannot be written (output is then left as it was). Worker thread.
bool SalvageFormula(const std::filesystem::path& package, const std::filesystem::path& output,
                    const RecoveredEntry& entry);

}  // namespace qff
