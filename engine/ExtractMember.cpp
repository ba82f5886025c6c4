#include "engine/ExtractMember.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "engine/AsciiText.h"
#include "engine/AtomicFile.h"
#include "engine/DataFit.h"
#include "engine/FileServices.h"
#include "engine/RawInflate.h"

namespace qff {

namespace {

constexpr std::size_t kPiece = 16384;        // inflater input pieces
constexpr std::size_t kCopyBlock = 1 << 16;  // copies and inflater output

// Copies a stored member straight from the package, checking its CRC on the way.
MemberOutcome CopyMember(const PackageSource& package, const RecoveredEntry& entry,
                         AtomicFile& output) {
    std::vector<unsigned char> block(kCopyBlock);
    std::uint64_t offset = entry.dataOffset;
    std::uint64_t left = entry.uncompressedSize;
    uLong crc = crc32(0L, Z_NULL, 0);
    while (left > 0) {
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
        if (package.Read(offset, block.data(), take) != take) {
            return MemberOutcome::kPastEnd;
        }
        crc = crc32(crc, block.data(), static_cast<uInt>(take));
        if (!output.Write(block.data(), take)) {
            return IsNoSpaceError(errno) ? MemberOutcome::kNoSpace : MemberOutcome::kOutputFailed;
        }
        offset += take;
        left -= take;
    }
    if (entry.crcKnown && crc != entry.crc32) {
        return MemberOutcome::kCrcMismatch;
    }
    return MemberOutcome::kWritten;
}

// Writes count inflated bytes to output and adds them to crc; on a failed write,
// failure says why and false stops the inflating.
bool WriteInflated(AtomicFile& output, const unsigned char* data, std::size_t count, uLong& crc,
                   MemberOutcome& failure) {
    if (count == 0) {
        return true;
    }
    crc = crc32(crc, data, static_cast<uInt>(count));
    if (!output.Write(data, count)) {
        failure = IsNoSpaceError(errno) ? MemberOutcome::kNoSpace : MemberOutcome::kOutputFailed;
        return false;
    }
    return true;
}

// Inflates the member's compressed bytes, as a raw deflate stream, into output, cut at
// the uncompressed size. The stream must yield at least that many bytes from no more
// than the compressed size.
MemberOutcome InflateMember(const PackageSource& package, const RecoveredEntry& entry,
                            AtomicFile& output) {
    std::uint64_t inputLeft = entry.compressedSize;
    std::uint64_t inputOffset = entry.dataOffset;
    uLong crc = crc32(0L, Z_NULL, 0);
    MemberOutcome failure = MemberOutcome::kWritten;  // a failed read or write, when one came
    const auto input = [&](unsigned char* buffer, std::size_t capacity) {
        if (inputLeft == 0) {
            return kNoMoreInput;
        }
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(inputLeft, capacity));
        const std::size_t got = package.Read(inputOffset, buffer, take);
        if (got == 0) {
            failure = MemberOutcome::kPastEnd;  // the file shrank under a large package
            return kStopInflating;
        }
        inputOffset += got;
        inputLeft -= got;
        return got;
    };
    const auto write = [&](const unsigned char* data, std::size_t count) {
        return WriteInflated(output, data, count, crc, failure);
    };
    const InflateOutcome inflated =
        InflateRaw(input, write, InflateLimits{kPiece, kCopyBlock, entry.uncompressedSize});
    if (failure != MemberOutcome::kWritten) {
        return failure;
    }
    if (inflated.stop != InflateStop::kEnded && inflated.stop != InflateStop::kOutputLimit) {
        return MemberOutcome::kStreamDamaged;
    }
    if (inflated.produced < entry.uncompressedSize) {
        return MemberOutcome::kStreamDamaged;  // the stream ended early
    }
    if (entry.sizeDisagrees || (entry.crcKnown && crc != entry.crc32)) {
        return MemberOutcome::kCrcMismatch;
    }
    return MemberOutcome::kWritten;
}

// Inflates the member's stream from its first data byte to the stream's own end,
// reading on past the compressed size when the stream goes on (up to the end of the
// package, length bytes), into output, at most mostOutput bytes. For a member whose
// size fields lied: kWritten only when the stream ends and what it gave matches the
// recorded CRC-32.
MemberOutcome InflateToStreamEnd(const PackageSource& package, const RecoveredEntry& entry,
                                 std::uint64_t mostOutput, AtomicFile& output) {
    const std::uint64_t length = package.Length();
    std::uint64_t next = entry.dataOffset;
    uLong crc = crc32(0L, Z_NULL, 0);
    MemberOutcome failure = MemberOutcome::kWritten;
    const auto input = [&](unsigned char* buffer, std::size_t capacity) {
        if (next >= length) {
            return kNoMoreInput;
        }
        const auto take =
            static_cast<std::size_t>(std::min<std::uint64_t>(capacity, length - next));
        const std::size_t got = package.Read(next, buffer, take);
        if (got == 0) {
            return kNoMoreInput;  // the package ends here after all
        }
        next += got;
        return got;
    };
    const auto write = [&](const unsigned char* data, std::size_t count) {
        return WriteInflated(output, data, count, crc, failure);
    };
    const InflateOutcome inflated =
        InflateRaw(input, write, InflateLimits{kPiece, kCopyBlock, mostOutput});
    if (failure != MemberOutcome::kWritten) {
        return failure;
    }
    if (inflated.stop != InflateStop::kEnded) {
        return MemberOutcome::kStreamDamaged;
    }
    return crc == entry.crc32 ? MemberOutcome::kWritten : MemberOutcome::kCrcMismatch;
}

}  // namespace

bool IsParsedMember(const std::filesystem::path& output) {
    const std::string name = output.filename().string();
    return name == "mimetype" || HasExtension(name, {"xml", "rdf"});
}

MemberOutcome ExtractMember(const PackageSource& package, const std::filesystem::path& output,
                            const RecoveredEntry& entry) {
    if (output.empty()) {
        return MemberOutcome::kNoOutputPath;
    }
    if (entry.cutShort) {
        return MemberOutcome::kStreamDamaged;
    }
    if (!package.IsOpen()) {
        return MemberOutcome::kCannotOpen;
    }
    // Nothing is read or allocated for data the file cannot hold.
    const DataFit fit = FitOf(entry.dataOffset, entry.compressedSize, package.Length());
    if (!fit.fits) {
        return MemberOutcome::kPastEnd;
    }
    const std::uint32_t csize = entry.compressedSize;
    const std::uint32_t usize = entry.uncompressedSize;
    if (csize == 0 && usize == 0) {
        // A member of no bytes (the scan gives such a row only when its CRC says so):
        // an empty file, as the package holds it.
        AtomicFile empty;
        if (!empty.Open(output)) {
            return MemberOutcome::kOutputFailed;
        }
        return empty.Commit() ? MemberOutcome::kWritten : MemberOutcome::kOutputFailed;
    }
    const bool copied = csize != 0 && csize == usize;
    if (!copied && !InflatableTo(csize, usize)) {
        return MemberOutcome::kImpossibleSize;
    }

    // A claim the disk cannot hold is refused before a byte is written, so a small
    // package that inflates to gigabytes never fills the user's disk.
    if (usize > FreeSpace(output.parent_path())) {
        return MemberOutcome::kNoSpace;
    }

    // A picture or other binary member that fails its CRC is still worth more to its
    // owner than no member, and it does not stop the package from opening.
    const bool keepGarbled = !IsParsedMember(output);
    AtomicFile file;
    if (copied) {
        if (!file.Open(output)) {
            return MemberOutcome::kOutputFailed;
        }
        const MemberOutcome outcome = CopyMember(package, entry, file);
        if (outcome == MemberOutcome::kWritten) {
            return file.Commit() ? MemberOutcome::kWritten : MemberOutcome::kOutputFailed;
        }
        // Deflated data can come out exactly as long as the original. When the copy
        // does not match the recorded CRC, the bytes may be such a stream.
        if (outcome != MemberOutcome::kCrcMismatch) {
            return outcome;
        }
        file.Discard();
    }
    if (!file.Open(output)) {
        return MemberOutcome::kOutputFailed;
    }
    MemberOutcome outcome = InflateMember(package, entry, file);
    if (!copied && entry.crcKnown &&
        (outcome == MemberOutcome::kCrcMismatch || outcome == MemberOutcome::kStreamDamaged)) {
        // A size may have lied while the stream is whole: a stream that gives more or
        // less than the uncompressed size, or runs on past the compressed size, is
        // followed to its own end and kept when its CRC matches.
        file.Discard();
        if (!file.Open(output)) {
            return MemberOutcome::kOutputFailed;
        }
        const std::uint64_t most =
            std::min({std::uint64_t{UINT32_MAX}, FreeSpace(output.parent_path()),
                      fit.available * kMaxInflateRatio});
        const MemberOutcome followed = InflateToStreamEnd(package, entry, most, file);
        if (followed == MemberOutcome::kWritten || followed == MemberOutcome::kNoSpace ||
            followed == MemberOutcome::kOutputFailed) {
            return followed == MemberOutcome::kWritten && !file.Commit()
                       ? MemberOutcome::kOutputFailed
                       : followed;
        }
        // Not whole after all: the first reading, as the sizes have it, stands.
        file.Discard();
        if (!(keepGarbled && outcome == MemberOutcome::kCrcMismatch)) {
            return outcome;
        }
        if (!file.Open(output)) {
            return MemberOutcome::kOutputFailed;
        }
        outcome = InflateMember(package, entry, file);
    }
    if (outcome == MemberOutcome::kWritten ||
        (outcome == MemberOutcome::kCrcMismatch && keepGarbled && !copied)) {
        return file.Commit() ? MemberOutcome::kWritten : MemberOutcome::kOutputFailed;
    }
    if (copied && keepGarbled) {
        // Not a stream after all: keep the stored bytes as they are.
        file.Discard();
        RecoveredEntry unchecked = entry;
        unchecked.crcKnown = false;
        if (!file.Open(output)) {
            return MemberOutcome::kOutputFailed;
        }
        const MemberOutcome copy = CopyMember(package, unchecked, file);
        if (copy != MemberOutcome::kWritten) {
            return copy;
        }
        return file.Commit() ? MemberOutcome::kWritten : MemberOutcome::kOutputFailed;
    }
    return copied ? MemberOutcome::kCrcMismatch : outcome;
}

}  // namespace qff
