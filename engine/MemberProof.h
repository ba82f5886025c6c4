#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "engine/ScanReader.h"
#include "engine/StreamEnd.h"

namespace qff {

// The checks the local-header scan makes of one member's bytes: the data descriptors
// that may follow them, the CRC-32 of stored bytes, and whether a header found inside
// another member's bytes is a member that its own CRC-32 proves. Worker thread.

// The signed data descriptor at position (CRC-32, compressed and uncompressed size),
// if one starts there.
std::optional<std::array<std::uint32_t, 3>> DescriptorAt(ScanReader& reader,
                                                         std::uint64_t position);

// The CRC-32 of a data descriptor right after a stream that was measured to take
// consumed bytes and give produced bytes. A descriptor with its signature is the
// member's own wherever its sizes went wrong. One without it (CRC, then the two sizes
// in 4 or in 8 bytes each) is twelve or twenty bytes of anything, so it counts only
// when both its sizes are the measured ones. Where the local header recorded the
// uncompressed size (recordedSize not 0), a signed descriptor that says another
// belongs to another member and gives nothing.
std::optional<std::uint32_t> CrcAfterStream(ScanReader& reader, std::uint64_t streamEnd,
                                            std::uint64_t consumed, std::uint64_t produced,
                                            std::uint32_t recordedSize = 0);

// Whether a record of the package (a local header, a data descriptor, a central
// directory record or the end record) starts at position, or the file ends there:
// where a member's data is followed by one of these, it very likely ended there.
bool RecordOrEndAt(ScanReader& reader, std::uint64_t position);

// The CRC-32 of the count bytes at offset and of their first `head` bytes (head <=
// count); nothing when budget cannot pay for reading them or jobRunning was cleared.
struct StoredCrcs {
    std::uint32_t head = 0;
    std::uint32_t whole = 0;
};
std::optional<StoredCrcs> StoredCrcsOf(ScanReader& reader, std::uint64_t offset,
                                       std::uint64_t count, std::uint64_t head,
                                       const std::atomic<int>& jobRunning, MeasureBudget& budget);

// The length of the stored data at offset whose CRC-32 is crc, measured as a stream
// measures a deflated member: first the lengths the size fields offer (each tried when
// not 0 and within the file), then every length that ends where a local header or a
// central directory record starts, or at the end of the file, in order, each paid from
// budget. Nothing when no length up to the end of the file (or of the budget) fits;
// a crc of no bytes (0) is never searched for.
std::optional<std::uint64_t> StoredLengthByCrc(ScanReader& reader, std::uint64_t offset,
                                               std::uint32_t crc,
                                               const std::array<std::uint64_t, 2>& offered,
                                               const std::atomic<int>& jobRunning,
                                               MeasureBudget& budget);

// Whether the local header whose signature is at position is a member that its own
// CRC-32 proves: a deflated stream that ends by itself and gives bytes whose CRC-32 is
// the header's (or, with flag bit 3, the one of the descriptor right after it), or
// stored bytes of the header's sizes that match its CRC-32. Empty members prove
// nothing. Paid from budget.
bool ProvenMemberAt(ScanReader& reader, std::uint64_t position, const std::atomic<int>& jobRunning,
                    MeasureBudget& budget);

}  // namespace qff
