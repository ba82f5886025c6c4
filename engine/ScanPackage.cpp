#include "engine/ScanPackage.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/FileByteSource.h"
#include "engine/FileServices.h"
#include "engine/Latin1.h"
#include "engine/ScanReader.h"
#include "engine/StreamEnd.h"
#include "engine/ZipFormat.h"

namespace qff {

namespace {

using zip::Le16;
using zip::Le32;

// The first position the walk examines when its file position is `position`: the
// walk steps back 3 bytes before each 4-byte read, except at positions 4 and below.
std::uint64_t FirstExamined(std::uint64_t position) {
    return position > 4 ? position - 3 : position;
}

// The entry name of the stored name bytes: up to the first zero byte, each byte the
// character of that code, "/" turned into "\".
std::string EntryName(const unsigned char* bytes, std::size_t count) {
    const auto* end = std::find(bytes, bytes + count, 0);
    std::string name = Latin1ToUtf8(std::string_view(reinterpret_cast<const char*>(bytes),
                                                     static_cast<std::size_t>(end - bytes)));
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

std::uint64_t Le64(const unsigned char* p) {
    return Le32(p) | (std::uint64_t{Le32(p + 4)} << 32);
}

// Reads the signature-form data descriptor at position, if one starts there.
std::optional<std::array<std::uint32_t, 3>> DescriptorAt(ScanReader& reader,
                                                         std::uint64_t position) {
    std::array<unsigned char, zip::kDescriptorSize> bytes{};
    if (position > reader.Length() || reader.Length() - position < bytes.size()) {
        return std::nullopt;
    }
    reader.Read(position, bytes.data(), bytes.size());
    if (Le32(bytes.data()) != zip::kDescriptorSignature) {
        return std::nullopt;
    }
    return std::array<std::uint32_t, 3>{Le32(&bytes[4]), Le32(&bytes[8]), Le32(&bytes[12])};
}

// The CRC-32 of a data descriptor right after a stream that was measured to take
// consumed bytes and give produced bytes. A descriptor with its signature is the
// member's own wherever its sizes went wrong. One without it (CRC, then the two sizes
// in 4 or in 8 bytes each) is twelve or twenty bytes of anything, so it counts only
// when both its sizes are the measured ones.
std::optional<std::uint32_t> CrcAfterStream(ScanReader& reader, std::uint64_t streamEnd,
                                            std::uint64_t consumed, std::uint64_t produced) {
    std::array<unsigned char, zip::kDescriptor64Size> bytes{};
    if (streamEnd >= reader.Length()) {
        return std::nullopt;
    }
    const auto available = static_cast<std::size_t>(
        std::min<std::uint64_t>(bytes.size(), reader.Length() - streamEnd));
    reader.Read(streamEnd, bytes.data(), available);
    if (available >= zip::kDescriptorSize && Le32(bytes.data()) == zip::kDescriptorSignature) {
        return Le32(&bytes[4]);
    }
    if (available >= zip::kDescriptorFieldsSize && Le32(&bytes[4]) == consumed &&
        Le32(&bytes[8]) == produced) {
        return Le32(bytes.data());
    }
    if (available >= zip::kDescriptor64FieldsSize && Le64(&bytes[4]) == consumed &&
        Le64(&bytes[12]) == produced) {
        return Le32(bytes.data());
    }
    return std::nullopt;
}

// Where the first local header signature inside the count data bytes at offset
// starts, if one does: only then does jumping over them risk losing a member.
std::optional<std::uint64_t> HeaderInside(ScanReader& reader, std::uint64_t offset,
                                          std::uint64_t count, const std::atomic<int>& jobRunning) {
    const auto hit =
        reader.Find(offset, zip::kLocalHeaderThird, zip::kLocalHeaderFourth, zip::kLocalHeaderThird,
                    zip::kLocalHeaderFourth, jobRunning, offset + count);
    return hit ? std::optional<std::uint64_t>(hit->position) : std::nullopt;
}

// Takes a deflated member's sizes from its own stream when the stream ended by
// itself inside the file; its CRC then comes from a data descriptor right after the
// stream, when one is there. Returns the position after the stream, or nothing when
// the stream did not end (entry unchanged, except that `end` tells how far it got).
std::optional<std::uint64_t> SizeFromStream(ScanReader& reader, RecoveredEntry& entry,
                                            const StreamEnd& end) {
    const std::uint64_t streamEnd = entry.dataOffset + end.consumed;
    if (!end.ended || streamEnd > reader.Length() || end.consumed > UINT32_MAX ||
        end.produced > UINT32_MAX) {
        return std::nullopt;
    }
    entry.compressedSize = static_cast<std::uint32_t>(end.consumed);
    entry.uncompressedSize = static_cast<std::uint32_t>(end.produced);
    if (const auto crc = CrcAfterStream(reader, streamEnd, end.consumed, end.produced)) {
        entry.crc32 = *crc;
        entry.crcKnown = true;
    }
    return streamEnd;
}

// A stored member written with flag bit 3 and zero sizes ends where its data
// descriptor starts: the first descriptor before the next local header whose
// compressed size equals its distance from the data. Returns the end of the data.
std::optional<std::uint64_t> StoredSizeFromDescriptor(ScanReader& reader, RecoveredEntry& entry,
                                                      const std::atomic<int>& jobRunning) {
    std::uint64_t from = entry.dataOffset;
    while (true) {
        const auto hit = reader.Find(from, zip::kDescriptorThird, zip::kDescriptorFourth,
                                     zip::kLocalHeaderThird, zip::kLocalHeaderFourth, jobRunning);
        if (!hit || hit->second) {
            return std::nullopt;
        }
        const std::uint64_t distance = hit->position - entry.dataOffset;
        const auto descriptor = DescriptorAt(reader, hit->position);
        if (descriptor && (*descriptor)[1] == distance && distance != 0) {
            entry.crc32 = (*descriptor)[0];
            entry.crcKnown = true;
            entry.compressedSize = static_cast<std::uint32_t>(distance);
            entry.uncompressedSize = static_cast<std::uint32_t>(distance);
            return hit->position;
        }
        from = hit->position + 1;
    }
}

// The CRC-32 of the count bytes at offset and of their first `head` bytes (head <=
// count); nothing when budget cannot pay for reading them or jobRunning was cleared.
struct StoredCrcs {
    std::uint32_t head = 0;
    std::uint32_t whole = 0;
};

std::optional<StoredCrcs> StoredCrcsOf(ScanReader& reader, std::uint64_t offset,
                                       std::uint64_t count, std::uint64_t head,
                                       const std::atomic<int>& jobRunning, MeasureBudget& budget) {
    if (budget.input < count) {
        return std::nullopt;
    }
    budget.input -= count;
    std::vector<unsigned char> piece(std::size_t{1} << 16);
    uLong crc = crc32(0L, Z_NULL, 0);
    StoredCrcs crcs;
    crcs.head = static_cast<std::uint32_t>(crc);
    std::uint64_t done = 0;
    while (done < count) {
        if (jobRunning.load(std::memory_order_relaxed) == 0) {
            return std::nullopt;
        }
        // Pieces break at head, so that its CRC is taken on the way.
        const std::uint64_t stop = done < head ? head : count;
        const auto take =
            static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), stop - done));
        reader.Read(offset + done, piece.data(), take);
        crc = crc32(crc, piece.data(), static_cast<uInt>(take));
        done += take;
        if (done == head) {
            crcs.head = static_cast<std::uint32_t>(crc);
        }
    }
    crcs.whole = static_cast<std::uint32_t>(crc);
    return crcs;
}

// A stored member whose claimed data holds a local header at `inside`: a package
// inside the package, or a member whose size fields grew over the members after it.
// Its CRC-32 decides. Claimed data that matches it (or, written with flag bit 3, ends
// at a descriptor that says so) is the member, and the walk jumps over it as before:
// returns nothing. Otherwise the member is cut back to what lies before that header:
// to the data that matches its CRC, to a descriptor whose size fits its distance
// (flag bit 3), or else to all of it, keeping the CRC that it fails. The walk then
// resumes at its data offset, so the swallowed members are found.
std::optional<std::uint64_t> RefitStored(ScanReader& reader, RecoveredEntry& entry,
                                         std::uint64_t inside, const std::atomic<int>& jobRunning,
                                         MeasureBudget& budget) {
    const std::uint64_t head = inside - entry.dataOffset;
    if (entry.crcKnown) {
        const auto crcs =
            StoredCrcsOf(reader, entry.dataOffset, entry.compressedSize, head, jobRunning, budget);
        if (!crcs || crcs->whole == entry.crc32) {
            return std::nullopt;
        }
        if (head != 0 && crcs->head == entry.crc32) {
            entry.compressedSize = static_cast<std::uint32_t>(head);
            entry.uncompressedSize = static_cast<std::uint32_t>(head);
            return inside;
        }
    } else {
        const std::uint64_t claimedEnd = entry.dataOffset + entry.compressedSize;
        const auto descriptor = DescriptorAt(reader, claimedEnd);
        if (descriptor && (*descriptor)[1] == entry.compressedSize) {
            entry.crc32 = (*descriptor)[0];
            entry.crcKnown = true;
            return std::nullopt;
        }
        RecoveredEntry fitted = entry;
        if (const auto end = StoredSizeFromDescriptor(reader, fitted, jobRunning)) {
            entry = fitted;
            return end;
        }
    }
    entry.compressedSize = static_cast<std::uint32_t>(head);
    entry.uncompressedSize = static_cast<std::uint32_t>(head);
    return entry.dataOffset;
}

// Reads the local header whose signature is at `start` and appends its row when it
// passes the row test. Returns the file position at which the walk resumes.
//
// Sizes that cannot be right are not trusted: a compressed size that runs past the
// end of the file; for a deflated member one size 0 and the other not, or both 0
// with no data descriptor before the next header whose compressed size is its
// distance from the data; for a stored member flag bit 3 with both sizes 0; a
// deflated stream that ends by itself before its stated compressed size where a
// local header lies inside the claimed data; and a stored member whose claimed data
// holds a local header and fails its CRC. Such a member is measured from its own
// stream (or, stored, by its descriptor or its CRC) and the walk resumes right after
// it, or at its data when its end stays unknown. A sound package's sizes never
// trigger any of this, so its examined positions are those of a walk that trusts
// every header.
std::uint64_t ReadHeader(ScanReader& reader, std::uint64_t start, EntryTable& table,
                         const std::atomic<int>& jobRunning, MeasureBudget& budget) {
    std::array<unsigned char, zip::kLocalHeaderFieldsSize> fields{};
    reader.Read(start + 4, fields.data(), fields.size());
    const std::uint16_t flags = Le16(&fields[2]);
    const std::uint16_t method = Le16(&fields[4]);
    RecoveredEntry entry;
    // Some writers record the uncompressed size in the local header although the other
    // sizes and the CRC-32 follow the data: the one check left when the descriptor is lost.
    const std::uint32_t recordedSize =
        (flags & zip::kFlagSizesAfterData) != 0 ? Le32(&fields[18]) : 0;
    entry.crc32 = Le32(&fields[10]);
    entry.crcKnown = (flags & zip::kFlagSizesAfterData) == 0;
    entry.compressedSize = Le32(&fields[14]);
    entry.uncompressedSize = Le32(&fields[18]);
    const std::uint16_t nameLength = Le16(&fields[22]);
    const std::uint16_t extraLength = Le16(&fields[24]);

    std::vector<unsigned char> nameBytes(nameLength);
    reader.Read(start + zip::kLocalHeaderSize, nameBytes.data(), nameBytes.size());
    const std::uint64_t afterName = start + zip::kLocalHeaderSize + nameLength;

    bool descriptorMissing = false;
    // The CRC of the first descriptor after the data when its size does not fit.
    std::optional<std::uint32_t> unfittedCrc;
    if (entry.compressedSize == 0 && entry.uncompressedSize == 0 && method == zip::kDeflated &&
        afterName < reader.Length()) {
        // Sizes written after the data: take them from the first data descriptor
        // before the next local header.
        const auto hit =
            reader.Find(FirstExamined(afterName), zip::kLocalHeaderThird, zip::kLocalHeaderFourth,
                        zip::kDescriptorThird, zip::kDescriptorFourth, jobRunning);
        // Its sizes count only when the compressed one is the distance from the data
        // to the descriptor; otherwise the stream tells where the member ends.
        const std::uint64_t dataStart = afterName + extraLength;
        std::optional<std::array<std::uint32_t, 3>> descriptor;
        if (hit && hit->second && hit->position >= dataStart) {
            descriptor = DescriptorAt(reader, hit->position);
        }
        if (descriptor && (*descriptor)[1] == hit->position - dataStart) {
            entry.crc32 = (*descriptor)[0];
            entry.crcKnown = true;
            entry.compressedSize = (*descriptor)[1];
            entry.uncompressedSize = (*descriptor)[2];
        } else {
            descriptorMissing = true;
            if (descriptor) {
                unfittedCrc = (*descriptor)[0];
            }
        }
    }

    entry.dataOffset = afterName + extraLength;
    const std::uint64_t length = reader.Length();
    const bool pastEnd =
        entry.dataOffset > length || entry.compressedSize > length - entry.dataOffset;
    const bool oneSizeZero = (entry.compressedSize == 0) != (entry.uncompressedSize == 0);
    std::optional<std::uint64_t> resume;
    if (method == zip::kDeflated && (pastEnd || oneSizeZero || descriptorMissing)) {
        const StreamEnd end = FindStreamEnd(reader, entry.dataOffset, jobRunning, budget);
        resume = SizeFromStream(reader, entry, end);
        if (resume && !entry.crcKnown && unfittedCrc) {
            // No descriptor right after the stream: the one after the data is the only
            // one the member has. Its size lied (or the damage that hid the member's
            // own descriptor lies inside the stream); its CRC still tells whether what
            // the stream gives is whole.
            entry.crc32 = *unfittedCrc;
            entry.crcKnown = true;
        }
        if (resume && !entry.crcKnown && recordedSize != 0 &&
            entry.uncompressedSize != recordedSize) {
            entry.sizeDisagrees = true;
        }
        if (!resume && !pastEnd) {
            // The stream breaks or runs into the end of the file: what came before
            // the break is all there is. Extraction salvages nothing of such a
            // member but the formula body.
            entry.compressedSize =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(end.consumed, UINT32_MAX));
            entry.uncompressedSize =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(end.produced, UINT32_MAX));
            entry.crcKnown = false;
            entry.cutShort = true;
            resume = entry.dataOffset;
        }
    } else if (method == zip::kStored && (flags & zip::kFlagSizesAfterData) != 0 &&
               entry.compressedSize == 0 && entry.uncompressedSize == 0) {
        resume = StoredSizeFromDescriptor(reader, entry, jobRunning);
    } else if (method == zip::kStored && entry.compressedSize != 0 && !pastEnd) {
        if (const auto inside =
                HeaderInside(reader, entry.dataOffset, entry.compressedSize, jobRunning)) {
            resume = RefitStored(reader, entry, *inside, jobRunning, budget);
        }
    } else if (method == zip::kDeflated && entry.compressedSize != 0 && !pastEnd &&
               HeaderInside(reader, entry.dataOffset, entry.compressedSize, jobRunning)) {
        const StreamEnd end = FindStreamEnd(reader, entry.dataOffset, jobRunning, budget);
        if (end.ended && end.consumed < entry.compressedSize) {
            RecoveredEntry measured = entry;
            resume = SizeFromStream(reader, measured, end);
            if (resume) {
                entry = measured;
            }
        }
    }

    std::string name = EntryName(nameBytes.data(), nameBytes.size());
    if ((entry.compressedSize != 0 || entry.uncompressedSize != 0) && !name.empty()) {
        table.push_back(EntryRow{std::move(name), entry});
    }
    if (resume) {
        return *resume;
    }
    // Jump over the data when its size is known and it lies within the file; otherwise
    // walk on from the end of the extra field, so the members after it are still found.
    const std::uint64_t dataEnd = entry.dataOffset + entry.compressedSize;
    return dataEnd <= reader.Length() ? dataEnd : entry.dataOffset;
}

}  // namespace

std::size_t FileByteSource::ReadAt(std::uint64_t offset, std::byte* out, std::size_t count) {
    return ReadFullAt(fd_, offset, out, count);
}

void ScanSource(ByteSource& source, std::uint64_t length, EntryTable& table,
                const std::atomic<int>& jobRunning, std::size_t bufferSize) {
    ScanReader reader(source, length, bufferSize);
    MeasureBudget budget = BudgetFor(length);
    std::uint64_t position = 0;  // the walk's file position
    while (position < reader.Length() && jobRunning.load(std::memory_order_relaxed) != 0) {
        const auto hit =
            reader.Find(FirstExamined(position), zip::kLocalHeaderThird, zip::kLocalHeaderFourth,
                        zip::kLocalHeaderThird, zip::kLocalHeaderFourth, jobRunning);
        if (!hit) {
            break;
        }
        position = ReadHeader(reader, hit->position, table, jobRunning, budget);
    }
}

bool ScanPackage(const std::filesystem::path& path, EntryTable& table,
                 const std::atomic<int>& jobRunning, EngineHost& host) {
    OpenedPackage opened = OpenPackage(path);
    if (!opened.fd.Valid()) {
        host.ShowAppMessage(OpenFailureText(opened), kMbIconInformation);
        return false;
    }
    const std::string text = path.string();
    host.AppendLogLine(text + " file is open....\r\n", kLogBlack);
    FileByteSource source(opened.fd.Get());
    ScanSource(source, opened.length, table, jobRunning);
    host.AppendLogLine(text + " file is extracted....\r\n", kLogBlack);
    opened.fd.Reset();
    host.AppendLogLine(text + " file is closed....\r\n", kLogBlack);
    return true;
}

}  // namespace qff
