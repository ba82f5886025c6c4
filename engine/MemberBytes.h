#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/EntryTable.h"
#include "engine/MendDeflated.h"
#include "engine/PackageSource.h"

namespace qff {

// The compressed bytes of one member as they lie in the package, for the searches
// that mend a damaged one.
struct MemberBytes {
    std::string bytes;
    // The compressed size is not 0 and lies within the package: the bytes are exactly
    // the member's (or the first `most` of them).
    bool withinFile = false;
    // The member's bytes run to the end of the package: a stream that runs out there
    // was cut, not damaged.
    bool endsAtEndOfFile = false;
};

// Reads the member's bytes from its data offset, never beyond the end of the package
// nor beyond the member's compressed size when that lies within the package, at most
// `most` of them. Nothing when the package could not be opened or the data offset lies
// at or past its end. Worker thread.
std::optional<MemberBytes> ReadMemberBytes(const PackageSource& package,
                                           const RecoveredEntry& entry, std::size_t most);

// The deflated body that read holds, with the checks entry carries: its CRC-32 when
// known, its uncompressed size when it is not 0 and the scan did not find the stream
// cut short. The body views read.bytes. Any thread.
FormulaBody DeflatedBodyOf(const RecoveredEntry& entry, const MemberBytes& read);

}  // namespace qff
