#pragma once

#include <cstdint>

namespace qff {

// Deflate cannot expand its input by more than this factor (a 258-byte match costs at
// least about two bits): an uncompressed size beyond it cannot come from the bytes.
inline constexpr std::uint64_t kMaxInflateRatio = 1032;

// Where the data of a member lies in a package of length bytes, by the data offset and
// the compressed size its records claim. The one judge of whether sizes fit the file:
// the scan, the extraction and the reads of the searches all ask it.
struct DataFit {
    std::uint64_t available = 0;  // bytes from the data offset to the end (0 past it)
    bool starts = false;          // the data offset lies before the end
    bool fits = false;            // the claimed bytes lie within the package
    bool within = false;          // they fit and are not 0: exactly the member's bytes
    // The member's bytes run to the end of the package: claimed to, or no claim within
    // it, so that all that is left of the file is taken as the member's.
    bool reachesEnd = false;
};
DataFit FitOf(std::uint64_t dataOffset, std::uint64_t claimed, std::uint64_t length);

// Whether an uncompressed size can be produced by inflating claimed compressed bytes.
inline bool InflatableTo(std::uint64_t claimed, std::uint64_t uncompressed) {
    return uncompressed <= claimed * kMaxInflateRatio;
}

}  // namespace qff
