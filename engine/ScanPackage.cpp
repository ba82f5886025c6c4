#include "engine/ScanPackage.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/CentralWitness.h"
#include "engine/DataFit.h"
#include "engine/Latin1.h"
#include "engine/MemberProof.h"
#include "engine/PackageSource.h"
#include "engine/ScanReader.h"
#include "engine/StreamEnd.h"
#include "engine/ZipFormat.h"

namespace qff {

// A package read whole holds no more than the scan's buffer did: the memory bound of
// a scan that read it a buffer at a time.
static_assert(kWholePackageLimit == kScanBufferSize);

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
                                            const StreamEnd& end, std::uint32_t recordedSize = 0) {
    const std::uint64_t streamEnd = entry.dataOffset + end.consumed;
    if (!end.ended || streamEnd > reader.Length() || end.consumed > UINT32_MAX ||
        end.produced > UINT32_MAX) {
        return std::nullopt;
    }
    entry.compressedSize = static_cast<std::uint32_t>(end.consumed);
    entry.uncompressedSize = static_cast<std::uint32_t>(end.produced);
    if (const auto crc =
            CrcAfterStream(reader, streamEnd, end.consumed, end.produced, recordedSize)) {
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

// How many headers inside a failing member's bytes are tried as members of their own.
constexpr int kMostInnerTries = 64;

// What the walk carries from one header to the next.
struct Walk {
    Walk(ScanReader& reader, std::uint64_t length) : budget(BudgetFor(length)), witness(reader) {}
    MeasureBudget budget;
    CentralWitness witness;
    // A header inside the bytes a failing member's stream ran over, proven by its own
    // CRC-32: the walk resumes there.
    std::optional<std::uint64_t> provenInside;
};

// A local header whose size fields send the reader to a ZIP64 extra field: the sizes
// that field holds, where they fit 32 bits. The local header's field carries both
// sizes (uncompressed first); one that holds a single value gives it to the first
// size that asks.
void TakeZip64Sizes(ScanReader& reader, std::uint64_t extraOffset, std::uint16_t extraLength,
                    RecoveredEntry& entry) {
    if (entry.compressedSize != zip::kZip64Marker && entry.uncompressedSize != zip::kZip64Marker) {
        return;
    }
    std::vector<unsigned char> extra(extraLength);
    reader.Read(extraOffset, extra.data(), extra.size());
    std::size_t at = 0;
    while (extra.size() - at >= 4) {
        const std::uint16_t id = Le16(&extra[at]);
        const std::size_t size = Le16(&extra[at + 2]);
        const std::size_t body = at + 4;
        if (size > extra.size() - body) {
            return;
        }
        if (id == zip::kZip64ExtraId) {
            std::uint32_t* asking[2] = {&entry.uncompressedSize, &entry.compressedSize};
            const std::size_t values = size / 8;
            for (std::size_t i = 0, next = 0; i < 2 && next < values; ++i) {
                if (values < 2 && *asking[i] != zip::kZip64Marker) {
                    continue;
                }
                const std::uint64_t value = zip::Le64(&extra[body + 8 * next++]);
                if (*asking[i] == zip::kZip64Marker && value < zip::kZip64Marker) {
                    *asking[i] = static_cast<std::uint32_t>(value);
                }
            }
            return;
        }
        at = body + size;
    }
}

// The data descriptors between a deflated member's header and the next local header.
struct DescriptorSearch {
    std::optional<std::array<std::uint32_t, 3>> fitted;
    std::optional<std::uint32_t> firstCrc;  // of the first one whose distance does not fit
};

// The first descriptor whose compressed size is its distance from the data and whose
// uncompressed size is the one the header recorded (when it recorded one): the
// member's own. A descriptor whose distance fits but whose uncompressed size does not
// is another member's, and gives nothing.
DescriptorSearch SearchDescriptors(ScanReader& reader, std::uint64_t afterName,
                                   std::uint64_t dataStart, std::uint32_t recordedSize,
                                   const std::atomic<int>& jobRunning) {
    DescriptorSearch search;
    std::uint64_t from = FirstExamined(afterName);
    while (const auto hit =
               reader.Find(from, zip::kLocalHeaderThird, zip::kLocalHeaderFourth,
                           zip::kDescriptorThird, zip::kDescriptorFourth, jobRunning)) {
        if (!hit->second) {
            break;  // the next member's header: what follows is not this member's
        }
        from = hit->position + 1;
        const auto descriptor =
            hit->position >= dataStart ? DescriptorAt(reader, hit->position) : std::nullopt;
        if (!descriptor) {
            continue;
        }
        const bool distanceFits = (*descriptor)[1] == hit->position - dataStart;
        if (distanceFits && (recordedSize == 0 || (*descriptor)[2] == recordedSize)) {
            search.fitted = descriptor;
            break;
        }
        if (!distanceFits && !search.firstCrc) {
            search.firstCrc = (*descriptor)[0];
        }
    }
    return search;
}

// Takes what a surviving central-directory record of the same member says, for an
// entry whose own records lost its CRC-32: the CRC, and the record's sizes where the
// measured ones differ (or the stream broke). Returns the end of the data the record
// gives, when it changed the sizes. A record that says nothing usable changes nothing.
std::optional<std::uint64_t> TakeWitness(RecoveredEntry& entry, const CentralRecord& record,
                                         std::uint16_t method, std::uint64_t length) {
    // A record of no bytes only confirms a member that has none.
    const bool confirmsEmpty = record.compressedSize == 0 && record.uncompressedSize == 0 &&
                               record.crc32 == 0 && entry.compressedSize == 0 &&
                               entry.uncompressedSize == 0 && !entry.cutShort;
    if ((record.compressedSize == 0 && !confirmsEmpty) ||
        !FitOf(entry.dataOffset, record.compressedSize, length).fits ||
        (method == zip::kStored && record.compressedSize != record.uncompressedSize)) {
        return std::nullopt;
    }
    entry.crc32 = record.crc32;
    entry.crcKnown = true;
    entry.sizeDisagrees = false;
    if (!entry.cutShort && entry.compressedSize == record.compressedSize &&
        entry.uncompressedSize == record.uncompressedSize) {
        return std::nullopt;
    }
    entry.cutShort = false;
    entry.compressedSize = record.compressedSize;
    entry.uncompressedSize = record.uncompressedSize;
    return entry.dataOffset + record.compressedSize;
}

// The first local header at or after from, starting before `to`, that its own CRC-32
// proves a member (at most kMostInnerTries tried).
std::optional<std::uint64_t> ProvenHeaderInside(ScanReader& reader, std::uint64_t from,
                                                std::uint64_t to,
                                                const std::atomic<int>& jobRunning,
                                                MeasureBudget& budget) {
    for (int tries = 0; tries < kMostInnerTries; ++tries) {
        const auto hit =
            reader.Find(from, zip::kLocalHeaderThird, zip::kLocalHeaderFourth,
                        zip::kLocalHeaderThird, zip::kLocalHeaderFourth, jobRunning, to);
        if (!hit) {
            return std::nullopt;
        }
        if (ProvenMemberAt(reader, hit->position, jobRunning, budget)) {
            return hit->position;
        }
        from = hit->position + 1;
    }
    return std::nullopt;
}

// Reads the local header whose signature is at `start` and appends its row when it
// passes the row test. Returns the file position at which the walk resumes.
//
// Sizes that cannot be right are not trusted: a compressed size that runs past the
// end of the file; for a deflated member one size 0 and the other not, or both 0
// (or, with flag bit 3, the compressed one 0) with no data descriptor before the next
// header whose compressed size is its distance from the data and whose uncompressed
// size is the header's; for a stored member flag bit 3 with a size 0, or without it
// sizes that differ, run past the end or are 0 for bytes whose CRC is not that of
// none; a deflated stream that ends by itself before its stated compressed size where
// a local header lies inside the claimed data; and a stored member whose claimed data
// holds a local header and fails its CRC. Such a member is measured from its own
// stream (or, stored, by its descriptor or its CRC) and the walk resumes right after
// it, or at its data when its end stays unknown. ZIP64 sizes are read from their
// extra field. A member whose CRC-32 its local records lost takes it (and its sizes)
// from a surviving central-directory record of the same name and header offset. A
// member whose stream was measured, is not proven by its CRC-32 and whose measured
// bytes hold a local header that its own CRC proves, is cut short before that header,
// and the walk resumes there. A sound package's sizes never trigger any of this, so
// its examined positions are those of a walk that trusts every header.
std::uint64_t ReadHeader(ScanReader& reader, std::uint64_t start, EntryTable& table,
                         const std::atomic<int>& jobRunning, Walk& walk) {
    MeasureBudget& budget = walk.budget;
    std::array<unsigned char, zip::kLocalHeaderFieldsSize> fields{};
    reader.Read(start + 4, fields.data(), fields.size());
    const std::uint16_t flags = Le16(&fields[2]);
    const std::uint16_t method = Le16(&fields[4]);
    const bool afterData = (flags & zip::kFlagSizesAfterData) != 0;
    RecoveredEntry entry;
    entry.foundInside = walk.provenInside == start;
    if (entry.foundInside) {
        walk.provenInside.reset();
    }
    // Some writers record the uncompressed size in the local header although the other
    // sizes and the CRC-32 follow the data: the one check left when the descriptor is lost.
    const std::uint32_t recordedSize = afterData ? Le32(&fields[18]) : 0;
    entry.crc32 = Le32(&fields[10]);
    entry.crcKnown = !afterData;
    entry.compressedSize = Le32(&fields[14]);
    entry.uncompressedSize = Le32(&fields[18]);
    const std::uint16_t nameLength = Le16(&fields[22]);
    const std::uint16_t extraLength = Le16(&fields[24]);

    std::vector<unsigned char> nameBytes(nameLength);
    reader.Read(start + zip::kLocalHeaderSize, nameBytes.data(), nameBytes.size());
    const std::uint64_t afterName = start + zip::kLocalHeaderSize + nameLength;
    entry.dataOffset = afterName + extraLength;
    TakeZip64Sizes(reader, afterName, extraLength, entry);

    bool descriptorMissing = false;
    // The CRC of the first descriptor after the data when its size does not fit.
    std::optional<std::uint32_t> unfittedCrc;
    if (method == zip::kDeflated && entry.compressedSize == 0 &&
        (entry.uncompressedSize == 0 || afterData) && afterName < reader.Length()) {
        // Sizes (or, for some writers, all but the uncompressed one) written after the
        // data: take them from the descriptor that fits; otherwise the stream tells
        // where the member ends.
        const DescriptorSearch search =
            SearchDescriptors(reader, afterName, entry.dataOffset, recordedSize, jobRunning);
        if (search.fitted) {
            entry.crc32 = (*search.fitted)[0];
            entry.crcKnown = true;
            entry.compressedSize = (*search.fitted)[1];
            entry.uncompressedSize = (*search.fitted)[2];
        } else {
            descriptorMissing = true;
            unfittedCrc = search.firstCrc;
        }
    }

    const std::uint64_t length = reader.Length();
    const bool pastEnd = !FitOf(entry.dataOffset, entry.compressedSize, length).fits;
    const bool oneSizeZero = (entry.compressedSize == 0) != (entry.uncompressedSize == 0);
    std::optional<std::uint64_t> resume;
    std::optional<StreamEnd> measured;  // the member's own stream, when it was inflated
    if (method == zip::kDeflated && (pastEnd || oneSizeZero || descriptorMissing)) {
        const StreamEnd end = FindStreamEnd(reader, entry.dataOffset, jobRunning, budget);
        measured = end;
        resume = SizeFromStream(reader, entry, end, recordedSize);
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
    } else if (method == zip::kStored && afterData &&
               (entry.compressedSize == 0 || entry.uncompressedSize == 0)) {
        resume = StoredSizeFromDescriptor(reader, entry, jobRunning);
        const auto descriptor = DescriptorAt(reader, entry.dataOffset);
        if (!resume && entry.compressedSize == 0 && entry.uncompressedSize == 0 && descriptor &&
            *descriptor == std::array<std::uint32_t, 3>{0, 0, 0}) {
            // A descriptor right at the data that says so: an empty member.
            entry.crc32 = 0;
            entry.crcKnown = true;
            resume = entry.dataOffset + zip::kDescriptorSize;
        }
    } else if (method == zip::kStored && !afterData &&
               (entry.compressedSize != entry.uncompressedSize || pastEnd ||
                (entry.compressedSize == 0 && entry.crc32 != 0))) {
        // Sizes that cannot be right for stored bytes whose CRC is known: the member
        // ends where its bytes match that CRC.
        if (const auto fitted = StoredLengthByCrc(reader, entry.dataOffset, entry.crc32,
                                                  {entry.compressedSize, entry.uncompressedSize},
                                                  jobRunning, budget)) {
            entry.compressedSize = static_cast<std::uint32_t>(*fitted);
            entry.uncompressedSize = static_cast<std::uint32_t>(*fitted);
            resume = entry.dataOffset + *fitted;
        }
    } else if (method == zip::kStored && entry.compressedSize != 0 && !pastEnd) {
        if (const auto inside =
                HeaderInside(reader, entry.dataOffset, entry.compressedSize, jobRunning)) {
            resume = RefitStored(reader, entry, *inside, jobRunning, budget);
        }
    } else if (method == zip::kDeflated && entry.compressedSize != 0 && !pastEnd &&
               HeaderInside(reader, entry.dataOffset, entry.compressedSize, jobRunning)) {
        const StreamEnd end = FindStreamEnd(reader, entry.dataOffset, jobRunning, budget);
        measured = end;
        if (end.ended && end.consumed < entry.compressedSize) {
            RecoveredEntry measuredEntry = entry;
            resume = SizeFromStream(reader, measuredEntry, end);
            if (resume) {
                entry = measuredEntry;
            }
        }
    }

    std::string name = EntryName(nameBytes.data(), nameBytes.size());
    if (!entry.crcKnown && !name.empty()) {
        if (const auto record = walk.witness.Find(entry.dataOffset, start, nameBytes, jobRunning)) {
            if (const auto end = TakeWitness(entry, *record, method, length)) {
                resume = std::min(resume.value_or(*end), *end);
            }
        }
    }

    // Jump over the data when its size is known and it lies within the file; otherwise
    // walk on from the end of the extra field, so the members after it are still found.
    const std::uint64_t dataEnd = entry.dataOffset + entry.compressedSize;
    std::uint64_t next = resume ? *resume : (dataEnd <= length ? dataEnd : entry.dataOffset);

    if (measured && next > entry.dataOffset && !name.empty()) {
        const std::uint64_t streamEnd = entry.dataOffset + measured->consumed;
        const bool proven = entry.crcKnown && !entry.sizeDisagrees && measured->ended &&
                            entry.compressedSize == measured->consumed &&
                            measured->crc == entry.crc32;
        // A stream without a CRC that ends where a record starts very likely ended
        // there; one that fails or breaks, or ends in the middle of bytes, may have
        // run over the members after it.
        const bool suspect =
            !proven && (!measured->ended || entry.crcKnown || !RecordOrEndAt(reader, streamEnd));
        if (suspect) {
            if (const auto inner =
                    ProvenHeaderInside(reader, entry.dataOffset, next, jobRunning, budget)) {
                entry.compressedSize = static_cast<std::uint32_t>(*inner - entry.dataOffset);
                entry.uncompressedSize = 0;
                entry.cutShort = true;
                entry.sizeDisagrees = false;
                walk.provenInside = *inner;
                next = *inner;
            }
        }
    }

    const bool folder = !name.empty() && name.back() == '\\';
    const bool knownEmpty = entry.compressedSize == 0 && entry.uncompressedSize == 0 &&
                            entry.crcKnown && entry.crc32 == 0 && !entry.cutShort && !folder;
    if ((entry.compressedSize != 0 || entry.uncompressedSize != 0 || knownEmpty) && !name.empty()) {
        table.push_back(EntryRow{std::move(name), entry});
    }
    return next;
}

}  // namespace

void ScanSource(ByteSource& source, std::uint64_t length, EntryTable& table,
                const std::atomic<int>& jobRunning, std::size_t bufferSize) {
    ScanReader reader(source, length, bufferSize);
    Walk walk(reader, length);
    std::uint64_t position = 0;  // the walk's file position
    while (position < reader.Length() && jobRunning.load(std::memory_order_relaxed) != 0) {
        const auto hit =
            reader.Find(FirstExamined(position), zip::kLocalHeaderThird, zip::kLocalHeaderFourth,
                        zip::kLocalHeaderThird, zip::kLocalHeaderFourth, jobRunning);
        if (!hit) {
            break;
        }
        position = ReadHeader(reader, hit->position, table, jobRunning, walk);
    }
}

bool ScanPackage(const std::filesystem::path& path, EntryTable& table,
                 const std::atomic<int>& jobRunning, EngineHost& host) {
    PackageSource source;
    return ScanPackage(path, source, table, jobRunning, host);
}

bool ScanPackage(const std::filesystem::path& path, PackageSource& source, EntryTable& table,
                 const std::atomic<int>& jobRunning, EngineHost& host) {
    if (!source.Open(path)) {
        host.ShowAppMessage(source.FailureText(), kMbIconInformation);
        return false;
    }
    const std::string text = path.string();
    host.AppendLogLine(text + " file is open....\r\n", kLogBlack);
    ScanSource(source, source.Length(), table, jobRunning);
    host.AppendLogLine(text + " file is extracted....\r\n", kLogBlack);
    host.AppendLogLine(text + " file is closed....\r\n", kLogBlack);
    return true;
}

}  // namespace qff
