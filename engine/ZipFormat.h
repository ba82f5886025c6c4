#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// What the program knows of the ZIP format: the record signatures, the fixed sizes of
// the records it reads and writes, little-endian fields, and the limits of a package
// without ZIP64. The scan reads these records and the archive writer writes them, so
// both take them from here. The functions are pure: any thread.
namespace qff::zip {

// Every record starts with "PK" and two bytes that say which record it is.
inline constexpr unsigned char kLocalHeaderThird = 3;
inline constexpr unsigned char kLocalHeaderFourth = 4;
inline constexpr unsigned char kDescriptorThird = 7;
inline constexpr unsigned char kDescriptorFourth = 8;

// The same signatures as the little-endian 32-bit values a record's first field holds.
inline constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
inline constexpr std::uint32_t kDescriptorSignature = 0x08074B50;
inline constexpr std::uint32_t kCentralHeaderSignature = 0x02014B50;
inline constexpr std::uint32_t kEndRecordSignature = 0x06054B50;

// Fixed sizes of the records, before their variable parts (name, extra field, comment).
inline constexpr std::size_t kLocalHeaderSize = 30;
inline constexpr std::size_t kLocalHeaderFieldsSize = kLocalHeaderSize - 4;  // after the signature
inline constexpr std::size_t kDescriptorSize = 16;                           // with its signature
inline constexpr std::size_t kDescriptorFieldsSize = kDescriptorSize - 4;
// The ZIP64 form of the descriptor: both sizes in 8 bytes.
inline constexpr std::size_t kDescriptor64Size = 24;
inline constexpr std::size_t kDescriptor64FieldsSize = kDescriptor64Size - 4;

// Compression methods and the general-purpose flags the program reads or writes.
inline constexpr std::uint16_t kStored = 0;
inline constexpr std::uint16_t kDeflated = 8;
inline constexpr std::uint16_t kFlagSizesAfterData = 0x0008;  // bit 3: sizes in a descriptor
inline constexpr std::uint16_t kFlagMaximumCompression = 0x0002;

// The extended-timestamp extra field.
inline constexpr std::uint16_t kTimestampExtraId = 0x5455;
// The ZIP64 extra field, and the size field value that sends a reader to it.
inline constexpr std::uint16_t kZip64ExtraId = 0x0001;
inline constexpr std::uint32_t kZip64Marker = 0xFFFFFFFF;
// Bit 11: the name (and comment) bytes are UTF-8.
inline constexpr std::uint16_t kFlagUtf8Name = 0x0800;

// Without ZIP64 the member count is a 16-bit field.
inline constexpr std::size_t kMostMembers = 0xFFFF;
// The sentence that refuses a package with more members than that.
inline constexpr std::string_view kTooManyMembers =
    "the package would hold more than 65,535 members";

// The little-endian field at p.
inline std::uint16_t Le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t Le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::uint64_t Le64(const unsigned char* p) {
    return Le32(p) | (std::uint64_t{Le32(p + 4)} << 32);
}

// Appends v as a little-endian field to a byte container (push_back of unsigned char).
template <typename Bytes>
void PutLe16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

template <typename Bytes>
void PutLe32(Bytes& out, std::uint32_t v) {
    PutLe16(out, v & 0xFFFF);
    PutLe16(out, v >> 16);
}

}  // namespace qff::zip
