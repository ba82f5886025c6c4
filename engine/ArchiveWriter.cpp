/*
 * Writes a ZIP package one member at a time without ZIP64. Create opens the destination, each
 * AddFile streams one regular file in, stored or deflated, and Close appends the central directory
 * and end record and commits the file. Each member's local header is first written with
 * provisional values, then rewritten in place at its recorded offset once the CRC and sizes are
 * known. Finished entries collect in members_ for the directory. Sizes and offsets are checked
 * against largest_, and a refusal or write failure sets sticky_; after that, later members fail
 * and Close discards the file.
 */
#include "engine/ArchiveWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/AsciiText.h"
#include "engine/FileServices.h"
#include "engine/Latin1.h"
#include "engine/Utf8.h"
#include "engine/ZipFormat.h"

namespace qff {

namespace {

// inBuffer_ has kDeflateInput bytes, but stored members are copied in kPiece chunks, so they use
// only its first 16384 bytes.
constexpr std::size_t kPiece = 16384;           // deflate output and stored copies
constexpr std::size_t kDeflateInput = 1 << 16;  // source reads of deflated members
constexpr std::size_t kLongestName = 259;
// No ZIP64: every size and offset is 32-bit (the largest value is ArchiveWriter::largest_).
constexpr std::string_view kMemberTooLarge =
    " is 4 GiB or larger: a package member must stay below 4 GiB";
constexpr std::string_view kPackageTooLarge =
    "the package would reach 4 GiB: a package must stay below 4 GiB";
constexpr std::uint16_t kVersionMadeBy = 0x0B17;
constexpr std::uint16_t kVersionNeeded = 20;
// 17 is the size of the timestamp block LocalHeader appends: ID and length (2 + 2), then 13 bytes
// made of one flag byte and three 4-byte times (1 + 12).
constexpr std::uint16_t kLocalExtraLength = 17;
// 9 is the size of the central directory's shorter block: ID and length (2 + 2), then the flag
// byte and the modification time only (1 + 4 = 5).
constexpr std::uint16_t kCentralExtraLength = 9;

// Little-endian field writer over a byte buffer.
class Fields {
  public:
    void U16(std::uint32_t v) { zip::PutLe16(bytes_, v); }
    void U32(std::uint32_t v) { zip::PutLe32(bytes_, v); }
    void Bytes(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
    const std::vector<unsigned char>& Data() const { return bytes_; }

  private:
    std::vector<unsigned char> bytes_;
};

// The fields a local header and a central directory record share, in their order:
// version needed, flags, method, time, date, CRC-32, sizes and the name's length.
template <typename Member>
void PutSharedFields(Fields& fields, const Member& member, std::uint16_t flags, std::uint32_t crc,
                     std::uint32_t compressedSize, std::uint32_t uncompressedSize) {
    fields.U16(kVersionNeeded);
    fields.U16(flags);
    fields.U16(member.method);
    fields.U16(member.dosTime);
    fields.U16(member.dosDate);
    fields.U32(crc);
    fields.U32(compressedSize);
    fields.U32(uncompressedSize);
    fields.U16(static_cast<std::uint16_t>(member.name.size()));
}

// Members that are archives already gain nothing from deflating.
bool IsStoredExtension(std::string_view name) {
    return HasExtension(name, {"Z", "zip", "zoo", "arc", "lzh", "arj", "gz", "tgz"});
}

// A Unix time with its calendar year kept within 1970..2037, time of day unchanged.
std::uint32_t ClampedUnixTime(time_t when) {
    struct tm parts {};
    // A moment gmtime_r cannot split gives 0.
    if (::gmtime_r(&when, &parts) == nullptr) {
        return 0;
    }
    // Year, month and day are replaced at either bound, which keeps the result below 2^31 so it
    // fits the 32-bit time fields; a moment inside the range passes through unchanged.
    if (parts.tm_year < 70) {
        parts.tm_year = 70;
        parts.tm_mon = 0;
        parts.tm_mday = 1;
    } else if (parts.tm_year > 137) {
        parts.tm_year = 137;
        parts.tm_mon = 11;
        parts.tm_mday = 31;
    }
    return static_cast<std::uint32_t>(::timegm(&parts));
}

// MS-DOS date (high half) and time (low half) of a moment in local time. DOS dates
// start in 1980 and end in 2107; moments outside are pinned to the nearest end.
std::uint32_t DosDateTime(time_t when) {
    struct tm parts {};
    if (::localtime_r(&when, &parts) == nullptr || parts.tm_year < 80) {
        return (1u << 5 | 1u) << 16;  // 1980-01-01 00:00:00
    }
    if (parts.tm_year > 207) {
        parts = tm{};
        parts.tm_year = 207;
        parts.tm_mon = 11;
        parts.tm_mday = 31;
        parts.tm_hour = 23;
        parts.tm_min = 59;
        parts.tm_sec = 58;
    }
    // The year counts from 1980 in 7 bits (0..127, hence the bound 207), the month 1..12 takes 4
    // bits and the day 5. Seconds are halved into 5 bits, so 59 seconds are stored as 29.
    const auto date = static_cast<std::uint32_t>(((parts.tm_year - 80) << 9) |
                                                 ((parts.tm_mon + 1) << 5) | parts.tm_mday);
    const auto time = static_cast<std::uint32_t>((parts.tm_hour << 11) | (parts.tm_min << 5) |
                                                 (parts.tm_sec / 2));
    return (date << 16) | time;
}

// The file's creation time where the file system keeps one, else its modification time.
time_t CreationTime(int fd, const struct stat& info) {
    // statx on the descriptor itself (an empty path with AT_EMPTY_PATH) reads the birth time.
    // STATX_BTIME appears in stx_mask only when the file system reported one.
    struct statx extended {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &extended) == 0 &&
        (extended.stx_mask & STATX_BTIME) != 0) {
        return static_cast<time_t>(extended.stx_btime.tv_sec);
    }
    return info.st_mtime;
}

// The bytes a member name (UTF-8) is stored as, and whether they are UTF-8 for a reader
// that must be told (flag bit 11). A name is stored in ISO-8859-1 where it can be; the
// bytes of a name that was UTF-8 in the package it came from (the scan reads every name
// byte as one ISO-8859-1 character) are UTF-8 again, and so is a name with characters
// beyond ISO-8859-1. Plain ASCII needs no flag.
std::string StoredName(const std::string& name, bool& utf8) {
    bool lossless = true;
    std::string stored = Utf8ToLatin1(name, &lossless);
    if (!lossless && IsValidUtf8(name)) {
        utf8 = true;
        return name;
    }
    const bool ascii = std::all_of(stored.begin(), stored.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Take a name that arrived as the bytes C3 A9 read as two ISO-8859-1 characters: it converts
    // back to exactly those bytes, which are valid UTF-8, so it gets the flag. A single é converts
    // to the lone byte E9, which is not valid UTF-8, so it is stored as ISO-8859-1 without the
    // flag.
    utf8 = !ascii && IsValidUtf8(stored);
    return stored;
}

// The member's name as text for the log.
template <typename Member>
std::string ShownName(const Member& member) {
    // A set nameFlag means the stored bytes are already UTF-8; otherwise they are ISO-8859-1 and
    // are converted for the log.
    return member.nameFlag != 0 ? member.name : Latin1ToUtf8(member.name);
}

}  // namespace

// Both buffers are allocated once and reused for every member.
ArchiveWriter::ArchiveWriter() : inBuffer_(kDeflateInput), outBuffer_(kPiece) {}

ArchiveWriter::~ArchiveWriter() {
    // deflateEnd is called only on a stream that deflateInit2 succeeded on, hence the flag.
    if (deflaterReady_) {
        deflateEnd(&deflater_);
    }
}

ZipResult ArchiveWriter::Create(const std::filesystem::path& destination) {
    if (!file_.Open(destination)) {
        return ZipResult::kCannotOpen;
    }
    // created_ gates AddFile and Close, which return kBadArgument before a successful Create.
    created_ = true;
    return ZipResult::kOk;
}

ZipResult ArchiveWriter::Refuse(std::string why) {
    // Every refusal is reported as kTooLarge, with the text saying why. The sticky result blocks
    // every later member and makes Close discard the file.
    sticky_ = ZipResult::kTooLarge;
    refusal_ = std::move(why);
    return sticky_;
}

bool ArchiveWriter::Append(const void* data, std::size_t size) {
    if (!file_.Write(data, size)) {
        // A failed write also sets sticky_, so the writer stays failed even where a caller only
        // sees false. position_ advances only by bytes actually written and gives the next header
        // offset.
        sticky_ = ZipResult::kWriteFailed;
        return false;
    }
    position_ += size;
    return true;
}

ZipResult ArchiveWriter::AddFile(const std::string& name, const std::filesystem::path& source) {
    if (!created_) {
        return ZipResult::kBadArgument;
    }
    bool utf8Name = false;
    std::string stored = StoredName(name, utf8Name);
    // The checks run on the stored bytes, so the 259-byte limit applies to the encoded name, not
    // to the UTF-8 input.
    if (const ZipResult refused = RefuseMember(stored); refused != ZipResult::kOk) {
        return refused;
    }
    // Replacing backslashes keeps the length, so the length check above still holds.
    std::replace(stored.begin(), stored.end(), '\\', '/');

    // A named pipe put in place of the listed file must not hold up the save.
    struct stat info {};
    int error = 0;
    const UniqueFd in = OpenRegularFile(source, true, info, error);
    if (!in.Valid()) {
        return ZipResult::kCannotOpen;
    }
    // This is checked before DescribeMember narrows st_size to 32 bits. The copy loops check
    // again, since the file may grow while it is read.
    if (static_cast<std::uint64_t>(info.st_size) > largest_) {
        return Refuse(name + std::string(kMemberTooLarge));
    }
    MemberEntry member = DescribeMember(std::move(stored), in.Get(), info);
    member.nameFlag = utf8Name ? zip::kFlagUtf8Name : 0;
    // headerOffset is a 32-bit field, so the position must be checked before it is narrowed.
    if (position_ > largest_) {
        return Refuse(std::string(kPackageTooLarge));
    }
    member.headerOffset = static_cast<std::uint32_t>(position_);
    if (const ZipResult written = WriteMember(in.Get(), member); written != ZipResult::kOk) {
        return written;
    }
    // Only members written completely are listed in the central directory.
    members_.push_back(std::move(member));
    return ZipResult::kOk;
}

ZipResult ArchiveWriter::RefuseMember(const std::string& stored) {
    if (closed_) {
        return ZipResult::kClosed;
    }
    if (sticky_ != ZipResult::kOk) {
        return ZipResult::kFailedEarlier;
    }
    // An empty name or one over 259 bytes fails without setting sticky_, so later members can
    // still be added.
    if (stored.empty() || stored.size() > kLongestName) {
        return ZipResult::kBadArgument;
    }
    if (members_.size() >= zip::kMostMembers) {
        return Refuse(std::string(zip::kTooManyMembers));
    }
    return ZipResult::kOk;
}

ArchiveWriter::MemberEntry ArchiveWriter::DescribeMember(std::string stored, int in,
                                                         const struct stat& info) {
    MemberEntry member;
    // A name with one of the archive extensions, such as a.tgz, is stored; any other is deflated.
    member.method = IsStoredExtension(stored) ? zip::kStored : zip::kDeflated;
    member.name = std::move(stored);
    const bool readOnly = (info.st_mode & S_IWUSR) == 0;
    member.externalAttributes = (readOnly ? 0x81000021u : 0x81800020u);
    const std::uint32_t dos = DosDateTime(info.st_mtime);
    member.dosDate = static_cast<std::uint16_t>(dos >> 16);
    member.dosTime = static_cast<std::uint16_t>(dos & 0xFFFF);
    member.mtime = ClampedUnixTime(info.st_mtime);
    member.atime = ClampedUnixTime(info.st_atime);
    member.ctime = ClampedUnixTime(CreationTime(in, info));
    member.sourceSize = static_cast<std::uint32_t>(static_cast<std::uint64_t>(info.st_size));
    return member;
}

std::vector<unsigned char> ArchiveWriter::LocalHeader(const MemberEntry& member,
                                                      std::uint16_t flags, std::uint32_t crc,
                                                      std::uint32_t compressedSize,
                                                      std::uint32_t uncompressedSize) {
    Fields h;
    h.U32(zip::kLocalHeaderSignature);
    PutSharedFields(h, member, flags, crc, compressedSize, uncompressedSize);
    h.U16(kLocalExtraLength);
    h.Bytes(member.name);
    h.U16(zip::kTimestampExtraId);
    h.U16(13);
    h.Bytes(std::string_view("\x07", 1));
    h.U32(member.mtime);
    h.U32(member.atime);
    h.U32(member.ctime);
    return h.Data();
}

ZipResult ArchiveWriter::WriteMember(int in, MemberEntry& member) {
    // The local header goes out with provisional values and is rewritten in place
    // once the data is written.
    const std::uint32_t size = member.sourceSize;
    // The provisional header has CRC 0, the sizes-after-data flag and, for stored members, the
    // stat size as compressed size. The final header has the same length, so overwriting it at
    // headerOffset leaves the data behind it intact.
    const std::vector<unsigned char> provisional =
        LocalHeader(member, zip::kFlagSizesAfterData | member.nameFlag, 0,
                    member.method == zip::kStored ? size : 0, size);
    if (!Append(provisional.data(), provisional.size())) {
        return ZipResult::kWriteFailed;
    }
    const ZipResult data =
        member.method == zip::kStored ? WriteStored(in, member) : WriteDeflated(in, member);
    // sticky_ is checked first, because a refusal or failed append inside the copy records its
    // reason there.
    if (sticky_ != ZipResult::kOk) {
        return sticky_;
    }
    if (data != ZipResult::kOk) {
        return data;
    }
    // The final flags drop the sizes-after-data bit, since the rewritten header carries the real
    // CRC and sizes.
    member.flags =
        (member.method == zip::kDeflated ? zip::kFlagMaximumCompression : 0x0000) | member.nameFlag;
    const std::vector<unsigned char> final = LocalHeader(
        member, member.flags, member.crc, member.compressedSize, member.uncompressedSize);
    // WriteAllAt writes at an absolute offset. position_ stays as it is, because the header's
    // length has not changed.
    if (!WriteAllAt(file_.Fd(), member.headerOffset, final.data(), final.size())) {
        sticky_ = ZipResult::kWriteFailed;
        return sticky_;
    }
    return ZipResult::kOk;
}

ZipResult ArchiveWriter::WriteStored(int in, MemberEntry& member) {
    uLong crc = crc32(0L, Z_NULL, 0);
    std::uint64_t total = 0;
    while (true) {
        // Reading is by offset from total, and a read of 0 bytes ends the member, so an empty file
        // gives CRC 0 and sizes 0.
        const std::size_t got = ReadFullAt(in, total, inBuffer_.data(), kPiece);
        if (got == 0) {
            break;
        }
        crc = crc32(crc, inBuffer_.data(), static_cast<uInt>(got));
        total += got;
        // The size is counted from what is actually read, not from stat, so a file that grew past
        // the limit is still refused.
        if (total > largest_) {
            return Refuse(ShownName(member) + std::string(kMemberTooLarge));
        }
        if (position_ + got > largest_) {
            return Refuse(std::string(kPackageTooLarge));
        }
        if (!Append(inBuffer_.data(), got)) {
            return ZipResult::kWriteFailed;
        }
    }
    member.crc = static_cast<std::uint32_t>(crc);
    member.compressedSize = static_cast<std::uint32_t>(total);
    member.uncompressedSize = static_cast<std::uint32_t>(total);
    return ZipResult::kOk;
}

ZipResult ArchiveWriter::WriteDeflated(int in, MemberEntry& member) {
    if (!deflaterReady_) {
        // Level 8, window bits -15 for a raw deflate stream without a zlib header, and memory
        // level 8.
        if (deflateInit2(&deflater_, 8, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            return ZipResult::kWriteFailed;
        }
        deflaterReady_ = true;
    } else if (deflateReset(&deflater_) != Z_OK) {
        return ZipResult::kWriteFailed;
    }
    uLong crc = crc32(0L, Z_NULL, 0);
    std::uint64_t readTotal = 0;
    std::uint64_t written = 0;
    int flush = Z_NO_FLUSH;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        // New input is read only once the previous chunk is consumed and the end has not been
        // seen. After Z_FINISH, deflate keeps being called with no input until it reports
        // Z_STREAM_END.
        if (deflater_.avail_in == 0 && flush == Z_NO_FLUSH) {
            const std::size_t got = ReadFullAt(in, readTotal, inBuffer_.data(), inBuffer_.size());
            crc = crc32(crc, inBuffer_.data(), static_cast<uInt>(got));
            readTotal += got;
            if (readTotal > largest_) {
                return Refuse(ShownName(member) + std::string(kMemberTooLarge));
            }
            deflater_.next_in = inBuffer_.data();
            deflater_.avail_in = static_cast<uInt>(got);
            // A short read marks the end of the file. For a file that is an exact multiple of
            // 65536 bytes, the next read returns 0, which ends it the same way.
            if (got < inBuffer_.size()) {
                flush = Z_FINISH;
            }
        }
        deflater_.next_out = outBuffer_.data();
        deflater_.avail_out = static_cast<uInt>(outBuffer_.size());
        result = deflate(&deflater_, flush);
        if (result == Z_STREAM_ERROR) {
            return ZipResult::kWriteFailed;
        }
        // Output is drained every round into a fresh 16384-byte window, so deflate is not stalled
        // for lack of output space.
        const std::size_t made = outBuffer_.size() - deflater_.avail_out;
        written += made;
        if (position_ + made > largest_) {
            return Refuse(std::string(kPackageTooLarge));
        }
        if (made > 0 && !Append(outBuffer_.data(), made)) {
            return ZipResult::kWriteFailed;
        }
    }
    member.crc = static_cast<std::uint32_t>(crc);
    member.compressedSize = static_cast<std::uint32_t>(written);
    member.uncompressedSize = static_cast<std::uint32_t>(readTotal);
    return ZipResult::kOk;
}

ZipResult ArchiveWriter::Close() {
    if (!created_) {
        return ZipResult::kBadArgument;
    }
    if (closed_) {
        return ZipResult::kClosed;
    }
    // closed_ is set before the failure check, so a second Close returns kClosed even after a
    // failure.
    closed_ = true;
    if (sticky_ != ZipResult::kOk) {
        file_.Discard();
        return sticky_;
    }
    Fields directory;
    // Each record repeats the local header's shared fields with the final flags, adds attributes
    // and the header offset, and ends with a timestamp block holding only the modification time.
    for (const MemberEntry& m : members_) {
        directory.U32(zip::kCentralHeaderSignature);
        directory.U16(kVersionMadeBy);
        PutSharedFields(directory, m, m.flags, m.crc, m.compressedSize, m.uncompressedSize);
        directory.U16(kCentralExtraLength);
        directory.U16(0);  // comment length
        directory.U16(0);  // disk number start
        directory.U16(0);  // internal attributes
        directory.U32(m.externalAttributes);
        directory.U32(m.headerOffset);
        directory.Bytes(m.name);
        directory.U16(zip::kTimestampExtraId);
        directory.U16(5);
        directory.Bytes(std::string_view("\x07", 1));
        directory.U32(m.mtime);
    }
    const std::uint64_t directoryOffset = position_;
    const std::uint64_t directorySize = directory.Data().size();
    // The directory is built in memory first so its size can be checked. The file is discarded
    // before Refuse records the reason.
    if (directoryOffset + directorySize > largest_) {
        file_.Discard();
        return Refuse(std::string(kPackageTooLarge));
    }
    Fields end;
    // The end record holds disk numbers 0 and 0, the entry count for this disk and in total, the
    // directory size and offset, and a comment length of 0.
    end.U32(zip::kEndRecordSignature);
    end.U16(0);
    end.U16(0);
    end.U16(static_cast<std::uint32_t>(members_.size()));
    end.U16(static_cast<std::uint32_t>(members_.size()));
    end.U32(static_cast<std::uint32_t>(directorySize));
    end.U32(static_cast<std::uint32_t>(directoryOffset));
    end.U16(0);
    if (!Append(directory.Data().data(), directory.Data().size()) ||
        !Append(end.Data().data(), end.Data().size()) || !file_.Commit()) {
        file_.Discard();
        return ZipResult::kWriteFailed;
    }
    // Clearing members_ after the commit releases the entries; closed_ already blocks any further
    // AddFile.
    members_.clear();
    return ZipResult::kOk;
}

}  // namespace qff
