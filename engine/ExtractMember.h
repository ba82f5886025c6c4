#pragma once

#include <filesystem>

#include "engine/EntryTable.h"
#include "engine/PackageSource.h"

namespace qff {

// Why ExtractMember left a member out (or kWritten when it wrote it).
enum class MemberOutcome {
    kWritten,
    kNoOutputPath,    // the entry name had nothing left once made safe
    kCannotOpen,      // the package could not be opened
    kPastEnd,         // the member's data runs past the end of the package
    kImpossibleSize,  // the compressed bytes cannot produce the uncompressed size
    kStreamDamaged,   // the deflate stream is corrupt or ends before its size
    kCrcMismatch,     // the bytes do not match the CRC-32 the package recorded
    kOutputFailed,    // the output file could not be written completely
    kNoSpace,         // the disk cannot hold the member's bytes
};

// Writes one member of package (read once for the whole package) to output. Copies
// the data when both sizes are equal and not 0, otherwise inflates it as a raw deflate
// stream straight from the package's bytes, cutting the output at the uncompressed
// size. When a CRC-32 is known, the result must match it:
// a mismatch leaves a member that office suites parse (mimetype, .xml, .rdf) out,
// while any other member (pictures) is kept as it came; a copy that does not match is
// first tried once more as a deflate stream (deflated data can be as long as the
// original). A deflated member that fails its CRC or whose stream ends before its
// uncompressed size or runs past its compressed size is inflated once more from its
// data to the stream's own end, whatever the sizes say (up to the end of the package
// and the free space), and written whole when that matches the CRC: its sizes lied,
// not its data. A member whose stream the scan found cut short is left out
// (kStreamDamaged). The output file appears whole or not at all: it replaces an
// existing file (or a link, which is not followed) only once complete. What it writes
// is bounded by the free space: a member larger than FreeSpace of its folder is
// refused before anything is written (kNoSpace), and so is one whose writing runs out
// of space. Memory use is fixed whatever the size fields say. The caller makes sure no
// folder on the way to output is a link. Returns kWritten, or why the member was left
// out. Worker thread.
//
// A member whose sizes are both 0 (the scan gives such a row only to an empty member)
// becomes an empty file.
MemberOutcome ExtractMember(const PackageSource& package, const std::filesystem::path& output,
                            const RecoveredEntry& entry);

// Whether the member written to output is one that office suites parse as text
// (mimetype, .xml, .rdf): one that fails its CRC is garbled somewhere, and a garbled
// one makes them refuse the whole package. Any thread.
bool IsParsedMember(const std::filesystem::path& output);

}  // namespace qff
