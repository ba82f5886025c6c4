#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qff::test {

using Bytes = std::vector<unsigned char>;

Bytes ToBytes(const std::string& text);
std::string ToString(const Bytes& bytes);
std::uint32_t Crc32(const Bytes& data);
std::uint32_t Crc32(const std::string& data);

// A whole raw deflate stream (no zlib header) of data.
Bytes RawDeflate(const Bytes& data, int level = 6);
std::string RawDeflate(const std::string& data, int level = 6);
// Inflates a raw deflate stream that must end exactly at its last byte and give exactly
// `size` bytes; nothing when it does not.
std::optional<Bytes> RawInflate(const unsigned char* data, std::size_t length, std::size_t size);
std::optional<std::string> RawInflate(const std::string& data, std::size_t size);
// How many bytes a piece of raw deflate data inflates to before it ends, runs out or
// breaks; the output goes through `window` (the caller's, reused, or a fresh 64 KiB).
std::uint64_t InflatedLength(const unsigned char* data, std::size_t length, Bytes& window);
std::uint64_t InflatedLength(const unsigned char* data, std::size_t length);

// A raw deflate stream of one stored block holding payload (at most 65,535 bytes); a
// block that is not the last one is followed by an empty last block. Damage can make
// such a block of a stream's end, swallowing whatever follows.
Bytes StoredBlockStream(const Bytes& payload, bool last);

// One local header and its data. Anything left unset is computed from the data.
struct Member {
    std::string name;
    Bytes data;           // the uncompressed bytes
    bool deflate = true;  // method 8 with a raw deflate stream, else method 0
    int level = 6;        // the deflate level of that stream
    std::uint16_t flags = 0;
    std::optional<std::uint32_t> crc;
    std::optional<std::uint32_t> compressedSize;    // as written in the header
    std::optional<std::uint32_t> uncompressedSize;  // as written in the header
    Bytes extra;
    // Bit 3 style: sizes and CRC 0 in the header, a "PK\7\8" descriptor after the data.
    bool descriptor = false;
    std::optional<std::uint16_t> nameLength;  // overrides the real length
    // The data bytes as written, in place of those made from `data` (whose CRC and
    // size the header still gets, unless set above).
    std::optional<Bytes> written;
    // The central directory records the real CRC and sizes whatever the header says,
    // as writers that set flag bit 3 do.
    bool directoryTrue = false;
};

// A member holding text, deflated unless told otherwise (false: stored); everything
// else is computed.
Member TextMember(const std::string& name, const std::string& text, bool deflate = true);

// Writes damaged or sound packages byte by byte so that a test can put each fault
// exactly where it wants it.
class ZipBuilder {
  public:
    // Appends a local header plus data; returns the header's offset.
    std::uint64_t Add(const Member& member);
    // The data bytes a member gets (its deflate stream or its plain bytes).
    static Bytes StoredBytes(const Member& member);
    void Junk(std::size_t count, unsigned char value = 0xAA);
    void Raw(const Bytes& bytes);
    void Raw(const std::string& bytes) { Raw(ToBytes(bytes)); }
    void Descriptor(std::uint32_t crc, std::uint32_t csize, std::uint32_t usize);
    // A central directory and end record for the members added so far, so that
    // ordinary readers accept the result.
    void Finish();
    void TruncateTo(std::size_t size) { bytes_.resize(size); }

    std::size_t Size() const { return bytes_.size(); }
    Bytes& Data() { return bytes_; }
    const Bytes& Data() const { return bytes_; }
    std::string Text() const { return ToString(bytes_); }
    // Offset of the first data byte of member i.
    std::uint64_t DataOffset(std::size_t i) const { return dataOffsets_.at(i); }
    void WriteTo(const std::filesystem::path& path) const;

  private:
    struct Written {
        Member member;
        std::uint64_t offset;
        std::uint32_t crc, csize, usize;
    };
    void U16(std::uint32_t v);
    void U32(std::uint32_t v);
    Bytes bytes_;
    std::vector<Written> written_;
    std::vector<std::uint64_t> dataOffsets_;
};

// The bytes of a whole sound package of these members.
std::string BuildPackage(const std::vector<Member>& members);

// The same members in the streaming form a writer uses when it cannot seek back:
// every member deflated, flag bit 3 set, zero CRC and sizes in the local header and
// a signed data descriptor after the data. Folder entries (names ending in "/") are
// left out. Central directory and end record as usual.
std::string BuildStreamingPackage(const std::vector<Member>& members);

// A package with its central directory and end record cut off, as a transfer that
// broke off leaves it: only the local headers and their data remain.
std::string CutCentralDirectory(const std::string& package);

// One member of a package as its central directory lists it, with its bytes once read
// back through the local header the directory points at.
struct ReadBackMember {
    std::string name;  // stored name bytes
    Bytes data;
    // Where it lies in the package: its local header, the first byte of its data, the
    // byte after its data, and the byte after its signed data descriptor if it has one.
    std::size_t header = 0;
    std::size_t dataStart = 0;
    std::size_t dataEnd = 0;
    std::size_t end = 0;
};

// Reads a package the way an ordinary client does: the end record, then the central
// directory, then every member through its local header (whose CRC and sizes must
// match unless flag bit 3 leaves them to a data descriptor), inflating or copying its
// data and checking sizes and CRC-32. Returns false with a reason in error when
// anything does not hold together.
bool ReadBackPackage(const std::filesystem::path& package, std::vector<ReadBackMember>& members,
                     std::string& error);
bool ReadBackPackage(const Bytes& package, std::vector<ReadBackMember>& members,
                     std::string& error);

// The same, returning the members by name; nothing when the package does not read
// back or lists a name twice.
std::optional<std::map<std::string, std::string>> ReadPackage(const std::filesystem::path& path);

}  // namespace qff::test
