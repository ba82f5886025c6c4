#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/ScanReader.h"

namespace qff {

// What a surviving central-directory record says of one member.
struct CentralRecord {
    std::uint32_t crc32 = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
};

// The central-directory records of a package, read only as a second witness of the
// CRC-32 and sizes of members the walk found: a record counts for a local header only
// when its stored name bytes and its local-header offset are exactly that header's.
// The records are found by their signatures wherever they lie after the first place
// asked about, so a damaged end record or a record cut out of the middle costs only
// the members whose own records went. The walk never takes a member from here.
class CentralWitness {
  public:
    explicit CentralWitness(ScanReader& reader) : reader_(reader) {}

    // The record of the member whose local header starts at headerOffset with these
    // name bytes; nothing when no record names both, when two such records disagree,
    // or when a record cannot be right (ZIP64 sizes, data past the end of the file).
    // The first call reads every record after `from` (a position no later than the
    // end of the local headers); jobRunning cleared on the way leaves fewer.
    std::optional<CentralRecord> Find(std::uint64_t from, std::uint64_t headerOffset,
                                      const std::vector<unsigned char>& name,
                                      const std::atomic<int>& jobRunning);

  private:
    struct Stored {
        std::uint64_t headerOffset = 0;
        std::string name;
        CentralRecord record;
    };

    void ReadRecords(std::uint64_t from, const std::atomic<int>& jobRunning);

    ScanReader& reader_;
    bool read_ = false;
    std::vector<Stored> records_;
};

}  // namespace qff
