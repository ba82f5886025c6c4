#include "engine/MemberBytes.h"

#include <algorithm>

#include "engine/FileServices.h"

namespace qff {

std::optional<MemberBytes> ReadMemberBytes(const std::filesystem::path& package,
                                           const RecoveredEntry& entry, std::size_t most) {
    const OpenedPackage opened = OpenPackage(package);
    if (!opened.fd.Valid() || entry.dataOffset >= opened.length) {
        return std::nullopt;
    }
    const std::uint64_t available = opened.length - entry.dataOffset;
    const std::uint64_t claimed = entry.compressedSize;
    MemberBytes read;
    read.withinFile = claimed != 0 && claimed <= available;
    read.endsAtEndOfFile = !read.withinFile || claimed == available;
    const std::uint64_t count = read.withinFile ? claimed : available;
    read.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(count, most)));
    read.bytes.resize(
        ReadFullAt(opened.fd.Get(), entry.dataOffset, read.bytes.data(), read.bytes.size()));
    return read;
}

FormulaBody DeflatedBodyOf(const RecoveredEntry& entry, const MemberBytes& read) {
    FormulaBody body;
    body.data = read.bytes;
    if (entry.crcKnown) {
        body.crc = entry.crc32;
    }
    if (entry.uncompressedSize != 0 && !entry.cutShort) {
        body.size = entry.uncompressedSize;
    }
    body.endsAtEndOfFile = read.endsAtEndOfFile;
    body.sizeDisagrees = entry.sizeDisagrees;
    return body;
}

}  // namespace qff
