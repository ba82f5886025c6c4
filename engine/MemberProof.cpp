/*
 * Checks that the local-header scan makes of member bytes: signed and unsigned data descriptors,
 * CRC-32 of stored runs, and whether a header is proven by its own CRC. CRC work goes through
 * ExtendCrc, which charges the budget for a whole range up front and polls jobRunning before each
 * 64 KB read; StoredCrcsOf and StoredLengthByCrc build on it, and ProvenMemberAt combines
 * FindStreamEnd, CrcAfterStream and StoredCrcsOf. All reads go through the ScanReader and stay
 * within its Length.
 */
#include "engine/MemberProof.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "engine/DataFit.h"
#include "engine/ZipFormat.h"

namespace qff {

namespace {

using zip::Le16;
using zip::Le32;
using zip::Le64;

// Bytes read per step, and so how often jobRunning is polled.
constexpr std::size_t kPiece = std::size_t{1} << 16;

// Carries a running CRC-32 over the bytes from `at` up to `to`, paid from budget.
bool ExtendCrc(ScanReader& reader, std::uint64_t& at, std::uint64_t to, uLong& crc,
               std::vector<unsigned char>& piece, const std::atomic<int>& jobRunning,
               MeasureBudget& budget) {
    // A range the budget cannot pay for reads nothing and leaves at and crc unchanged; one stopped
    // midway has already been charged in full.
    if (to - at > budget.input) {
        return false;
    }
    budget.input -= to - at;
    while (at < to) {
        if (jobRunning.load(std::memory_order_relaxed) == 0) {
            return false;
        }
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), to - at));
        reader.Read(at, piece.data(), take);
        crc = crc32(crc, piece.data(), static_cast<uInt>(take));
        at += take;
    }
    return true;
}

}  // namespace

std::optional<std::array<std::uint32_t, 3>> DescriptorAt(ScanReader& reader,
                                                         std::uint64_t position) {
    std::array<unsigned char, zip::kDescriptorSize> bytes{};
    // Comparing position with Length first keeps the subtraction from wrapping.
    if (position > reader.Length() || reader.Length() - position < bytes.size()) {
        return std::nullopt;
    }
    reader.Read(position, bytes.data(), bytes.size());
    if (Le32(bytes.data()) != zip::kDescriptorSignature) {
        return std::nullopt;
    }
    // The descriptor holds the CRC-32 at 4, the compressed size at 8 and the uncompressed size at
    // 12.
    return std::array<std::uint32_t, 3>{Le32(&bytes[4]), Le32(&bytes[8]), Le32(&bytes[12])};
}

std::optional<std::uint32_t> CrcAfterStream(ScanReader& reader, std::uint64_t streamEnd,
                                            std::uint64_t consumed, std::uint64_t produced,
                                            std::uint32_t recordedSize) {
    std::array<unsigned char, zip::kDescriptor64Size> bytes{};
    if (streamEnd >= reader.Length()) {
        return std::nullopt;
    }
    // Near the end of the file fewer bytes are read, and each form is tried only when its bytes
    // are all there.
    const auto available = static_cast<std::size_t>(
        std::min<std::uint64_t>(bytes.size(), reader.Length() - streamEnd));
    reader.Read(streamEnd, bytes.data(), available);
    if (available >= zip::kDescriptorSize && Le32(bytes.data()) == zip::kDescriptorSignature) {
        if (recordedSize != 0 && Le32(&bytes[12]) != recordedSize) {
            return std::nullopt;
        }
        return Le32(&bytes[4]);
    }
    // The unsigned form holds the CRC at 0 and 32-bit sizes at 4 and 8; a consumed size of 4 GiB
    // or more never matches it.
    if (available >= zip::kDescriptorFieldsSize && Le32(&bytes[4]) == consumed &&
        Le32(&bytes[8]) == produced) {
        return Le32(bytes.data());
    }
    // The 64-bit form holds its sizes at 4 and 12.
    if (available >= zip::kDescriptor64FieldsSize && Le64(&bytes[4]) == consumed &&
        Le64(&bytes[12]) == produced) {
        return Le32(bytes.data());
    }
    return std::nullopt;
}

bool RecordOrEndAt(ScanReader& reader, std::uint64_t position) {
    // Exactly at the end counts as the end; beyond it counts as nothing.
    if (position >= reader.Length()) {
        return position == reader.Length();
    }
    // Fewer than four bytes cannot hold a signature.
    if (reader.Length() - position < 4) {
        return false;
    }
    std::array<unsigned char, 4> bytes{};
    reader.Read(position, bytes.data(), bytes.size());
    const std::uint32_t signature = Le32(bytes.data());
    return signature == zip::kLocalHeaderSignature || signature == zip::kDescriptorSignature ||
           signature == zip::kCentralHeaderSignature || signature == zip::kEndRecordSignature;
}

std::optional<StoredCrcs> StoredCrcsOf(ScanReader& reader, std::uint64_t offset,
                                       std::uint64_t count, std::uint64_t head,
                                       const std::atomic<int>& jobRunning, MeasureBudget& budget) {
    // The head and the rest are charged separately, but together they cost count, so the whole is
    // refused up front.
    if (budget.input < count) {
        return std::nullopt;
    }
    std::vector<unsigned char> piece(kPiece);
    uLong crc = crc32(0L, Z_NULL, 0);
    std::uint64_t at = offset;
    StoredCrcs crcs;
    // The run breaks at head, so that its CRC is taken on the way.
    if (!ExtendCrc(reader, at, offset + head, crc, piece, jobRunning, budget)) {
        return std::nullopt;
    }
    crcs.head = static_cast<std::uint32_t>(crc);
    if (!ExtendCrc(reader, at, offset + count, crc, piece, jobRunning, budget)) {
        return std::nullopt;
    }
    crcs.whole = static_cast<std::uint32_t>(crc);
    return crcs;
}

std::optional<std::uint64_t> StoredLengthByCrc(ScanReader& reader, std::uint64_t offset,
                                               std::uint32_t crc,
                                               const std::array<std::uint64_t, 2>& offered,
                                               const std::atomic<int>& jobRunning,
                                               MeasureBudget& budget) {
    const std::uint64_t length = reader.Length();
    // crc 0 is the CRC-32 of no bytes, which is never searched for.
    if (crc == 0 || offset >= length) {
        return std::nullopt;
    }
    // Each offered length is checked on its own; a failed or unpaid check falls through to the
    // next.
    for (const std::uint64_t count : offered) {
        if (FitOf(offset, count, length).within) {
            const auto crcs = StoredCrcsOf(reader, offset, count, count, jobRunning, budget);
            if (crcs && crcs->whole == crc) {
                return count;
            }
        }
    }
    std::vector<unsigned char> piece(kPiece);
    // One running CRC-32 is carried from one candidate end to the next, so each byte is read and
    // paid for once.
    uLong running = crc32(0L, Z_NULL, 0);
    std::uint64_t at = offset;
    std::uint64_t from = offset + 1;
    while (true) {
        const auto hit =
            reader.Find(from, zip::kLocalHeaderThird, zip::kLocalHeaderFourth, 1, 2, jobRunning);
        const std::uint64_t end = hit ? hit->position : length;
        if (!ExtendCrc(reader, at, end, running, piece, jobRunning, budget)) {
            return std::nullopt;
        }
        if (static_cast<std::uint32_t>(running) == crc) {
            return end - offset;
        }
        if (!hit) {
            return std::nullopt;
        }
        // Moving past the hit finds the next one, while at already stands at end.
        from = hit->position + 1;
    }
}

bool ProvenMemberAt(ScanReader& reader, std::uint64_t position, const std::atomic<int>& jobRunning,
                    MeasureBudget& budget) {
    const std::uint64_t length = reader.Length();
    if (length - position < zip::kLocalHeaderSize) {
        return false;
    }
    std::array<unsigned char, zip::kLocalHeaderSize> header{};
    reader.Read(position, header.data(), header.size());
    const std::uint16_t flags = Le16(&header[6]);
    const std::uint16_t method = Le16(&header[8]);
    const std::uint32_t crc = Le32(&header[14]);
    const std::uint32_t compressedSize = Le32(&header[18]);
    const std::uint32_t uncompressedSize = Le32(&header[22]);
    const std::uint16_t nameLength = Le16(&header[26]);
    // The data follows the fixed header, the name and the extra field, whose length is at 28.
    const std::uint64_t dataOffset =
        position + zip::kLocalHeaderSize + nameLength + Le16(&header[28]);
    const bool afterData = (flags & zip::kFlagSizesAfterData) != 0;
    // A nameless header, or one whose data starts at or past the end, proves nothing.
    if (nameLength == 0 || dataOffset >= length) {
        return false;
    }
    if (method == zip::kDeflated) {
        const StreamEnd end = FindStreamEnd(reader, dataOffset, jobRunning, budget);
        // A stream that does not end by itself, or that gives no bytes, proves nothing.
        if (!end.ended || end.produced == 0) {
            return false;
        }
        std::optional<std::uint32_t> expected;
        if (!afterData) {
            expected = crc;
        } else {
            // recordedSize is left at 0, so a signed descriptor is taken whatever sizes it gives.
            expected =
                CrcAfterStream(reader, dataOffset + end.consumed, end.consumed, end.produced);
        }
        return expected && *expected == end.crc;
    }
    // A stored member needs nonzero, equal sizes in its header that fit within the file.
    if (method == zip::kStored && !afterData && compressedSize != 0 &&
        compressedSize == uncompressedSize && FitOf(dataOffset, compressedSize, length).fits) {
        const auto crcs =
            StoredCrcsOf(reader, dataOffset, compressedSize, compressedSize, jobRunning, budget);
        return crcs && crcs->whole == crc;
    }
    return false;
}

}  // namespace qff
