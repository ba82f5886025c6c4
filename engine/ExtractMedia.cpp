/*
 * Copies every picture file found anywhere below a source folder into one target folder, flattened
 * to bare file names. CopyMediaBelow walks the tree recursively, and CopyWhole writes each picture
 * through an AtomicFile.
 */
#include "engine/ExtractMedia.h"

#include <fcntl.h>

#include <vector>

#include "engine/AsciiText.h"
#include "engine/AtomicFile.h"
#include "engine/FileServices.h"
#include "engine/FolderListing.h"

namespace qff {

namespace {

// Copies source to target through a hidden file, so a failed copy leaves no
// partial picture and an existing one is replaced only by a whole one.
bool CopyWhole(const std::filesystem::path& source, const std::filesystem::path& target) {
    // O_NOFOLLOW makes the open fail when the file itself is a symbolic link, so no link is copied
    // through.
    const UniqueFd in(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    AtomicFile out;
    if (!in.Valid() || !out.Open(target)) {
        return false;
    }
    std::vector<unsigned char> block(1 << 16);
    std::uint64_t offset = 0;
    while (true) {
        const std::size_t got = ReadFullAt(in.Get(), offset, block.data(), block.size());
        if (got > 0 && !out.Write(block.data(), got)) {
            return false;
        }
        offset += got;
        // A read shorter than the block ends the loop: a 70000-byte file takes reads of 65536 and
        // 4464 bytes.
        if (got < block.size()) {
            break;
        }
    }
    return out.Commit();
}

void CopyMediaBelow(const std::filesystem::path& folder, const std::filesystem::path& target) {
    for (const FolderItem& item : ListFolder(folder)) {
        if (item.kind == FolderItem::Kind::kFolder) {
            CopyMediaBelow(item.path, target);
        } else if (item.kind == FolderItem::Kind::kFile && IsMediaFileName(item.name)) {
            // Every picture lands directly in target, so two with the same name leave the one
            // copied last.
            CopyWhole(item.path, target / item.name);
        }
    }
}

}  // namespace

bool IsMediaFileName(const std::string& name) {
    return HasExtension(name, {"jpg", "bmp", "png", "gif", "emf", "jpeg"});
}

bool ExtractMedia(const std::filesystem::path& source, const std::filesystem::path& target) {
    // The result is always true: a failed copy just leaves no file.
    CopyMediaBelow(source, target);
    return true;
}

}  // namespace qff
