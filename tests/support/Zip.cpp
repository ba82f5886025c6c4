/*
 * Builds and reads zip packages byte by byte for tests, on top of zlib's raw deflate. ZipBuilder
 * appends a local header and data for each Member and keeps what it wrote, so that Finish can emit
 * matching central records and an end record; a Member's overrides let a test put a wrong CRC,
 * size, name length or data exactly where it wants. BuildPackage and BuildStreamingPackage run
 * this for a whole member list, and CutCentralDirectory removes the directory again.
 * ReadBackPackage walks from the end record through the central directory to each local header,
 * checks every field it relies on, and inflates through RawInflate, which demands an exact size
 * and an exact end.
 */
#include "Zip.h"

#include <zlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qff::test {

Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

std::string ToString(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::uint32_t Crc32(const Bytes& data) {
    // crc32 with a starting value of 0 gives the CRC-32 of the whole buffer in one call. The size
    // is narrowed to zlib's uInt.
    return static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
}

std::uint32_t Crc32(const std::string& data) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

Bytes RawDeflate(const Bytes& data, int level) {
    // Window bits of -15 make zlib write raw deflate with no header or trailer. The output buffer
    // is sized from deflateBound plus 16 spare bytes, so a single Z_FINISH call completes the
    // stream and total_out is its length.
    z_stream s{};
    deflateInit2(&s, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&s, data.size()) + 16);
    s.next_in = const_cast<unsigned char*>(data.data());
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

std::string RawDeflate(const std::string& data, int level) {
    return ToString(RawDeflate(ToBytes(data), level));
}

std::optional<Bytes> RawInflate(const unsigned char* data, std::size_t length, std::size_t size) {
    // The result is nullopt when the stream ends early, ends with bytes left over, gives more or
    // fewer than size bytes, or is corrupt.
    Bytes out(size);
    z_stream s{};
    if (inflateInit2(&s, -15) != Z_OK) {
        return std::nullopt;
    }
    // With size 0, out.data() may be null, so a one-byte spare gives zlib a valid pointer while
    // avail_out stays 0. Any output at all then stops inflate short of the stream end.
    unsigned char spare = 0;
    s.next_in = const_cast<unsigned char*>(data);
    s.avail_in = static_cast<uInt>(length);
    s.next_out = size > 0 ? out.data() : &spare;
    s.avail_out = static_cast<uInt>(size);
    const int result = inflate(&s, Z_FINISH);
    const bool whole = result == Z_STREAM_END && s.avail_out == 0 && s.avail_in == 0;
    inflateEnd(&s);
    return whole ? std::optional<Bytes>(std::move(out)) : std::nullopt;
}

std::optional<std::string> RawInflate(const std::string& data, std::size_t size) {
    const auto out =
        RawInflate(reinterpret_cast<const unsigned char*>(data.data()), data.size(), size);
    return out ? std::optional<std::string>(ToString(*out)) : std::nullopt;
}

std::uint64_t InflatedLength(const unsigned char* data, std::size_t length) {
    Bytes window(1 << 16);
    return InflatedLength(data, length, window);
}

std::uint64_t InflatedLength(const unsigned char* data, std::size_t length, Bytes& window) {
    z_stream s{};
    inflateInit2(&s, -15);
    s.next_in = const_cast<unsigned char*>(data);
    s.avail_in = static_cast<uInt>(length);
    int result = Z_OK;
    // The window is overwritten on each round and only total_out is kept. The loop stops on the
    // stream end, on a data error, or on Z_BUF_ERROR once the input runs out before the end. For
    // example, 150,000 inflated bytes with a 64 KiB window take two full rounds that return Z_OK,
    // then a third that writes 18,928 bytes and returns Z_STREAM_END.
    while (result == Z_OK) {
        s.next_out = window.data();
        s.avail_out = static_cast<uInt>(window.size());
        result = inflate(&s, Z_NO_FLUSH);
    }
    inflateEnd(&s);
    return s.total_out;
}

Member TextMember(const std::string& name, const std::string& text, bool deflate) {
    Member m;
    m.name = name;
    m.data = ToBytes(text);
    m.deflate = deflate;
    return m;
}

void ZipBuilder::U16(std::uint32_t v) {
    // Little-endian, and only the low 16 bits are kept: U16(0x1234) appends 0x34, then 0x12.
    bytes_.push_back(static_cast<unsigned char>(v));
    bytes_.push_back(static_cast<unsigned char>(v >> 8));
}

void ZipBuilder::U32(std::uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
}

Bytes StoredBlockStream(const Bytes& payload, bool last) {
    // LEN is the payload size cut to 16 bits and is followed by its complement NLEN. A 3-byte
    // final payload starts 01 03 00 FC FF.
    const auto n = static_cast<std::uint16_t>(payload.size());
    const auto complement = static_cast<std::uint16_t>(~n);
    Bytes stream;
    stream.reserve(payload.size() + 7);
    // The header byte sets only bit 0 (the final-block flag); the block-type bits are zero, which
    // marks a stored block.
    stream.push_back(last ? 0x01 : 0x00);
    for (const std::uint16_t v : {n, complement}) {
        stream.push_back(static_cast<unsigned char>(v));
        stream.push_back(static_cast<unsigned char>(v >> 8));
    }
    for (const unsigned char c : payload) {
        stream.push_back(c);
    }
    if (!last) {
        // The bytes 03 00 form a final fixed-Huffman block that holds only the end-of-block code,
        // which closes the stream after the non-final stored block.
        stream.push_back(0x03);
        stream.push_back(0x00);
    }
    return stream;
}

Bytes ZipBuilder::StoredBytes(const Member& member) {
    // written takes precedence over data, so a test can place other bytes while CRC and sizes are
    // still computed from data.
    if (member.written) {
        return *member.written;
    }
    return member.deflate ? RawDeflate(member.data, member.level) : member.data;
}

std::uint64_t ZipBuilder::Add(const Member& member) {
    // Each header field uses the Member's override when it is set and otherwise the real data or
    // stored bytes. With descriptor set, flag bit 3 is added, the header's CRC and sizes are
    // written as 0, and the real values follow the data in a descriptor.
    const Bytes stored = StoredBytes(member);
    const std::uint32_t crc = member.crc.value_or(Crc32(member.data));
    const auto csize = member.compressedSize.value_or(static_cast<std::uint32_t>(stored.size()));
    const auto usize =
        member.uncompressedSize.value_or(static_cast<std::uint32_t>(member.data.size()));
    const std::uint64_t offset = bytes_.size();
    U32(0x04034B50);
    U16(20);
    U16(member.descriptor ? (member.flags | 0x0008) : member.flags);
    U16(member.deflate ? 8 : 0);
    U16(0x6000);
    U16(0x5A21);
    U32(member.descriptor ? 0 : crc);
    U32(member.descriptor ? 0 : csize);
    U32(member.descriptor ? 0 : usize);
    // An overridden name length changes only this field; the full name bytes are still written.
    U16(member.nameLength.value_or(static_cast<std::uint16_t>(member.name.size())));
    U16(static_cast<std::uint16_t>(member.extra.size()));
    bytes_.insert(bytes_.end(), member.name.begin(), member.name.end());
    bytes_.insert(bytes_.end(), member.extra.begin(), member.extra.end());
    // DataOffset(i) counts only Add calls, so Junk and Raw bytes do not shift the index.
    dataOffsets_.push_back(bytes_.size());
    bytes_.insert(bytes_.end(), stored.begin(), stored.end());
    if (member.descriptor) {
        Descriptor(crc, csize, usize);
    }
    // The values that would have gone into the header are kept, not the zeros a descriptor puts
    // there, so Finish repeats them in the central record.
    written_.push_back({member, offset, crc, csize, usize});
    return offset;
}

void ZipBuilder::Junk(std::size_t count, unsigned char value) {
    // Junk and Raw bytes get no central record, while later members' offsets still come from the
    // current byte count.
    bytes_.insert(bytes_.end(), count, value);
}

void ZipBuilder::Raw(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void ZipBuilder::Descriptor(std::uint32_t crc, std::uint32_t csize, std::uint32_t usize) {
    U32(0x08074B50);
    U32(crc);
    U32(csize);
    U32(usize);
}

void ZipBuilder::Finish() {
    // Central records follow everything appended so far, in Add order, and repeat each header's
    // flags and method. With directoryTrue, the CRC and sizes come from the real data instead of
    // the header's values.
    const std::uint64_t start = bytes_.size();
    for (const Written& w : written_) {
        U32(0x02014B50);
        U16(20);
        U16(20);
        U16(w.member.descriptor ? (w.member.flags | 0x0008) : w.member.flags);
        U16(w.member.deflate ? 8 : 0);
        U16(0x6000);
        U16(0x5A21);
        if (w.member.directoryTrue) {
            U32(Crc32(w.member.data));
            U32(static_cast<std::uint32_t>(StoredBytes(w.member).size()));
            U32(static_cast<std::uint32_t>(w.member.data.size()));
        } else {
            U32(w.crc);
            U32(w.csize);
            U32(w.usize);
        }
        U16(static_cast<std::uint32_t>(w.member.name.size()));
        // The extra, comment, disk and attribute fields are all zero, so a member's extra field
        // appears only in its local header.
        U16(0);
        U16(0);
        U16(0);
        U16(0);
        U32(0);
        U32(static_cast<std::uint32_t>(w.offset));
        bytes_.insert(bytes_.end(), w.member.name.begin(), w.member.name.end());
    }
    const std::uint64_t size = bytes_.size() - start;
    // The end record holds two zero disk numbers, the entry count twice, the directory's size and
    // start, and an empty comment. That makes 22 bytes, which ReadBackPackage expects at the very
    // end of the file.
    U32(0x06054B50);
    U16(0);
    U16(0);
    U16(static_cast<std::uint32_t>(written_.size()));
    U16(static_cast<std::uint32_t>(written_.size()));
    U32(static_cast<std::uint32_t>(size));
    U32(static_cast<std::uint32_t>(start));
    U16(0);
}

void ZipBuilder::WriteTo(const std::filesystem::path& path) const {
    // An existing file is truncated. A failed open or write leaves the stream failed and throws.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes_.data()),
              static_cast<std::streamsize>(bytes_.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::string BuildPackage(const std::vector<Member>& members) {
    ZipBuilder zip;
    for (const Member& m : members) {
        zip.Add(m);
    }
    zip.Finish();
    return zip.Text();
}

std::string BuildStreamingPackage(const std::vector<Member>& members) {
    ZipBuilder zip;
    // Each member is copied, so forcing deflate and descriptor leaves the caller's list unchanged.
    for (Member m : members) {
        if (!m.name.empty() && m.name.back() == '/') {
            continue;
        }
        m.deflate = true;
        m.descriptor = true;
        zip.Add(m);
    }
    zip.Finish();
    return zip.Text();
}

std::string CutCentralDirectory(const std::string& package) {
    // The cut is made at the first "PK\1\2" anywhere, data bytes included. With no such signature,
    // find returns npos and substr keeps the whole package.
    return package.substr(0, package.find("PK\1\2"));
}

namespace {

// Reads width bytes little-endian from at, highest byte first, so the bytes 50 4B 05 06 give
// 0x06054B50. Callers must already have checked that the bytes lie inside b.
std::uint32_t Le(const Bytes& b, std::size_t at, int width) {
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) {
        v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    }
    return v;
}

}  // namespace

bool ReadBackPackage(const std::filesystem::path& package, std::vector<ReadBackMember>& members,
                     std::string& error) {
    std::ifstream in(package, std::ios::binary);
    // An unreadable file gives empty bytes, which then fail the end-record check.
    const Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ReadBackPackage(b, members, error);
}

bool ReadBackPackage(const Bytes& b, std::vector<ReadBackMember>& members, std::string& error) {
    members.clear();
    // The end record must occupy exactly the last 22 bytes, so a package with a comment or
    // trailing bytes is refused.
    if (b.size() < 22 || Le(b, b.size() - 22, 4) != 0x06054B50) {
        error = "no end record at the end of the package";
        return false;
    }
    const std::size_t end = b.size() - 22;
    const std::uint32_t count = Le(b, end + 10, 2);
    const std::uint32_t dirSize = Le(b, end + 12, 4);
    const std::uint32_t dirOffset = Le(b, end + 16, 4);
    // Both entry counts must agree, and the directory must end exactly where the end record
    // starts.
    if (Le(b, end + 8, 2) != count || std::uint64_t{dirOffset} + dirSize != end) {
        error = "end record does not match the central directory";
        return false;
    }
    std::size_t at = dirOffset;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each central record has a 46-byte fixed part, followed by its name, extra field and
        // comment.
        if (at + 46 > end || Le(b, at, 4) != 0x02014B50) {
            error = "central record " + std::to_string(i) + " is damaged";
            return false;
        }
        const std::uint32_t method = Le(b, at + 10, 2);
        const std::uint32_t crc = Le(b, at + 16, 4);
        const std::uint32_t csize = Le(b, at + 20, 4);
        const std::uint32_t usize = Le(b, at + 24, 4);
        const std::uint32_t nameLength = Le(b, at + 28, 2);
        const std::uint32_t extraLength = Le(b, at + 30, 2);
        const std::uint32_t commentLength = Le(b, at + 32, 2);
        const std::uint32_t local = Le(b, at + 42, 4);
        if (at + 46 + nameLength > end) {
            error = "central record " + std::to_string(i) + " runs past the directory";
            return false;
        }
        ReadBackMember member;
        member.name.assign(b.begin() + static_cast<std::ptrdiff_t>(at + 46),
                           b.begin() + static_cast<std::ptrdiff_t>(at + 46 + nameLength));
        at += 46 + nameLength + extraLength + commentLength;

        // The local header's 30-byte fixed part must lie before the directory.
        if (std::uint64_t{local} + 30 > dirOffset || Le(b, local, 4) != 0x04034B50) {
            error = "no local header for " + member.name;
            return false;
        }
        // With flag bit 3 the local header leaves CRC and sizes to a data descriptor.
        const bool streamed = (Le(b, local + 6, 2) & 0x8) != 0;
        const std::uint32_t localName = Le(b, local + 26, 2);
        const std::uint32_t localExtra = Le(b, local + 28, 2);
        // The data starts after the local name and extra field, whose lengths may differ from the
        // central record's.
        const std::uint64_t data = std::uint64_t{local} + 30 + localName + localExtra;
        // The data must end before the directory and the local name must equal the central one.
        // Unless the member is streamed, the header's CRC and sizes must also equal the central
        // record's.
        if (data + csize > dirOffset ||
            std::string(b.begin() + local + 30, b.begin() + local + 30 + localName) !=
                member.name ||
            (!streamed && (Le(b, local + 14, 4) != crc || Le(b, local + 18, 4) != csize ||
                           Le(b, local + 22, 4) != usize))) {
            error = "local header of " + member.name + " disagrees with its central record";
            return false;
        }
        // A stored member's data is copied as it is, so its two sizes must be equal.
        if (method == 0) {
            if (csize != usize) {
                error = "stored member " + member.name + " has two sizes";
                return false;
            }
            member.data.assign(b.begin() + static_cast<std::ptrdiff_t>(data),
                               b.begin() + static_cast<std::ptrdiff_t>(data + csize));
        } else {
            // Only method 8 is inflated; any other method gets nullopt and is refused.
            auto inflated = method == 8 ? RawInflate(b.data() + data, csize, usize) : std::nullopt;
            if (!inflated) {
                error = "data of " + member.name + " does not inflate to its size";
                return false;
            }
            member.data = std::move(*inflated);
        }
        // The CRC is taken over the uncompressed bytes and compared with the central record's
        // value.
        if (Crc32(member.data) != crc) {
            error = "CRC-32 of " + member.name + " does not match";
            return false;
        }
        member.header = local;
        member.dataStart = static_cast<std::size_t>(data);
        member.dataEnd = static_cast<std::size_t>(data + csize);
        // For a streamed member, the end is placed past a 16-byte descriptor, signature included,
        // without reading the descriptor.
        member.end = member.dataEnd + (streamed ? 16 : 0);
        members.push_back(std::move(member));
    }
    // The records together must fill the directory exactly, with no bytes left between the last
    // record and the end record.
    if (at != end) {
        error = "central directory size does not match its records";
        return false;
    }
    return true;
}

std::optional<std::map<std::string, std::string>> ReadPackage(const std::filesystem::path& path) {
    std::vector<ReadBackMember> members;
    std::string error;
    if (!ReadBackPackage(path, members, error)) {
        return std::nullopt;
    }
    std::map<std::string, std::string> named;
    for (const ReadBackMember& m : members) {
        // A name listed twice makes emplace fail, and then the whole read gives nothing.
        if (!named.emplace(m.name, ToString(m.data)).second) {
            return std::nullopt;
        }
    }
    return named;
}

}  // namespace qff::test
