/*
 * Reads a member's compressed bytes, bounded by what FitOf finds within the package, and wraps
 * them with the entry's checks as a FormulaBody for the mending searches.
 */
#include "engine/MemberBytes.h"

#include <algorithm>

#include "engine/DataFit.h"

namespace qff {

std::optional<MemberBytes> ReadMemberBytes(const PackageSource& package,
                                           const RecoveredEntry& entry, std::size_t most) {
    const DataFit fit = FitOf(entry.dataOffset, entry.compressedSize, package.Length());
    if (!package.IsOpen() || !fit.starts) {
        return std::nullopt;
    }
    MemberBytes read;
    read.withinFile = fit.within;
    read.endsAtEndOfFile = fit.reachesEnd;
    // A compressed size that does not fit gives way to every byte up to the package's end.
    const std::uint64_t count = fit.within ? entry.compressedSize : fit.available;
    read.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(count, most)));
    // A short read shrinks the bytes to what was actually read.
    read.bytes.resize(package.Read(entry.dataOffset, read.bytes.data(), read.bytes.size()));
    return read;
}

FormulaBody DeflatedBodyOf(const RecoveredEntry& entry, const MemberBytes& read) {
    FormulaBody body;
    body.data = read.bytes;
    if (entry.crcKnown) {
        body.crc = entry.crc32;
    }
    // An uncompressed size of 0 is treated as unknown.
    if (entry.uncompressedSize != 0 && !entry.cutShort) {
        body.size = entry.uncompressedSize;
    }
    body.endsAtEndOfFile = read.endsAtEndOfFile;
    body.sizeDisagrees = entry.sizeDisagrees;
    return body;
}

}  // namespace qff
