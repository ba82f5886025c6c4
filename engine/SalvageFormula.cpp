#include "engine/SalvageFormula.h"

#include <algorithm>
#include <string>

#include "engine/AtomicFile.h"
#include "engine/FileServices.h"
#include "engine/FormulaPrefix.h"
#include "engine/RawInflate.h"

namespace qff {

namespace {

constexpr std::size_t kPiece = 16384;

// What the member's bytes in [begin, end) of the package inflate to, up to the
// first fault and at most kLargestFormula bytes.
std::string InflatePrefix(int package, std::uint64_t begin, std::uint64_t end) {
    std::string produced;
    std::uint64_t next = begin;
    const auto input = [&](unsigned char* buffer, std::size_t capacity) {
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, end - next));
        const std::size_t got = take == 0 ? 0 : ReadFullAt(package, next, buffer, take);
        next += got;
        return got == 0 ? kStopInflating : got;
    };
    const auto output = [&](const unsigned char* data, std::size_t count) {
        produced.append(reinterpret_cast<const char*>(data), count);
        return true;
    };
    // It stops at the end of the stream, the damage, or the end of the bytes.
    InflateRaw(input, output, InflateLimits{kPiece, kPiece * 4, kLargestFormula});
    return produced;
}

}  // namespace

bool SalvageFormula(const std::filesystem::path& package, const std::filesystem::path& output,
                    const RecoveredEntry& entry) {
    const OpenedPackage opened = OpenPackage(package);
    if (!opened.fd.Valid() || entry.dataOffset >= opened.length) {
        return false;
    }
    const std::uint64_t available = opened.length - entry.dataOffset;
    const std::uint64_t claimed = entry.compressedSize;
    const std::uint64_t count = claimed != 0 && claimed <= available ? claimed : available;
    std::string bytes;
    if (!entry.cutShort && claimed != 0 && claimed == entry.uncompressedSize) {
        bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(count, kLargestFormula)));
        bytes.resize(ReadFullAt(opened.fd.Get(), entry.dataOffset, bytes.data(), bytes.size()));
    } else {
        bytes = InflatePrefix(opened.fd.Get(), entry.dataOffset, entry.dataOffset + count);
    }
    const std::optional<std::string> document = RebuildFormulaPrefix(bytes);
    if (!document) {
        return false;
    }
    return WriteWholeFile(output, *document);
}

}  // namespace qff
