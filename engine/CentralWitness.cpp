/*
 * Collects central-directory records by scanning for their signature from a given position onward,
 * then answers lookups of one member's CRC-32 and sizes by exact match on local-header offset and
 * name bytes. The first Find runs the only scan; later calls reuse the stored records and ignore
 * their own `from`.
 */
#include "engine/CentralWitness.h"

#include <array>

#include "engine/ZipFormat.h"

namespace qff {

namespace {

constexpr unsigned char kCentralThird = 1;
constexpr unsigned char kCentralFourth = 2;
constexpr std::size_t kCentralHeaderSize = 46;

}  // namespace

void CentralWitness::ReadRecords(std::uint64_t from, const std::atomic<int>& jobRunning) {
    // Set before scanning, so a scan that stops early is not run again; later lookups see only
    // what it stored.
    read_ = true;
    while (true) {
        const auto hit = reader_.Find(from, kCentralThird, kCentralFourth, kCentralThird,
                                      kCentralFourth, jobRunning);
        if (!hit) {
            return;
        }
        // The next search starts one byte after this hit, so overlapping candidates are not
        // skipped.
        from = hit->position + 1;
        std::array<unsigned char, kCentralHeaderSize> fields{};
        // Too few bytes for the 46-byte fixed part ends the scan, since every later hit lies even
        // nearer the end.
        if (reader_.Length() - hit->position < fields.size()) {
            return;
        }
        reader_.Read(hit->position, fields.data(), fields.size());
        const std::uint16_t nameLength = zip::Le16(&fields[28]);
        // A name running past the end skips only this hit; the subtraction cannot underflow
        // because the check above left at least 46 bytes.
        if (reader_.Length() - hit->position - fields.size() < nameLength) {
            continue;
        }
        Stored stored;
        stored.headerOffset = zip::Le32(&fields[42]);
        stored.record.crc32 = zip::Le32(&fields[16]);
        stored.record.compressedSize = zip::Le32(&fields[20]);
        stored.record.uncompressedSize = zip::Le32(&fields[24]);
        stored.name.resize(nameLength);
        reader_.Read(hit->position + fields.size(),
                     reinterpret_cast<unsigned char*>(stored.name.data()), nameLength);
        records_.push_back(std::move(stored));
    }
}

std::optional<CentralRecord> CentralWitness::Find(std::uint64_t from, std::uint64_t headerOffset,
                                                  const std::vector<unsigned char>& name,
                                                  const std::atomic<int>& jobRunning) {
    if (!read_) {
        ReadRecords(from, jobRunning);
    }
    const std::string_view wanted(reinterpret_cast<const char*>(name.data()), name.size());
    std::optional<CentralRecord> found;
    for (const Stored& stored : records_) {
        if (stored.headerOffset != headerOffset || stored.name != wanted) {
            continue;
        }
        const CentralRecord& r = stored.record;
        if (found && (found->crc32 != r.crc32 || found->compressedSize != r.compressedSize ||
                      found->uncompressedSize != r.uncompressedSize)) {
            return std::nullopt;  // two witnesses that disagree prove nothing
        }
        found = r;
    }
    // The ZIP64 marker in either size means the true size is recorded elsewhere, so this record
    // cannot witness it.
    if (found && (found->compressedSize == zip::kZip64Marker ||
                  found->uncompressedSize == zip::kZip64Marker)) {
        return std::nullopt;
    }
    return found;
}

}  // namespace qff
