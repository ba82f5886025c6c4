#include "engine/SalvageFormula.h"

#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/AtomicFile.h"
#include "engine/FileServices.h"
#include "engine/FormulaPrefix.h"

namespace qff {

namespace {

constexpr std::size_t kPiece = 16384;

// What the member's bytes in [begin, end) of the package inflate to, up to the
// first fault and at most kLargestFormula bytes.
std::string InflatePrefix(int package, std::uint64_t begin, std::uint64_t end) {
    std::string produced;
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) {
        return produced;
    }
    std::vector<unsigned char> input(kPiece);
    std::vector<unsigned char> output(kPiece * 4);
    std::uint64_t next = begin;
    while (produced.size() < kLargestFormula) {
        if (stream.avail_in == 0) {
            const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, end - next));
            const std::size_t got = take == 0 ? 0 : ReadFullAt(package, next, input.data(), take);
            if (got == 0) {
                break;
            }
            stream.next_in = input.data();
            stream.avail_in = static_cast<uInt>(got);
            next += got;
        }
        stream.next_out = output.data();
        stream.avail_out = static_cast<uInt>(output.size());
        const int result = inflate(&stream, Z_NO_FLUSH);
        produced.append(reinterpret_cast<const char*>(output.data()),
                        output.size() - stream.avail_out);
        if (result != Z_OK) {
            break;  // the end of the stream, or the damage
        }
    }
    inflateEnd(&stream);
    produced.resize(std::min(produced.size(), kLargestFormula));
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
    AtomicFile file;
    return file.Open(output) && file.Write(document->data(), document->size()) && file.Commit();
}

}  // namespace qff
