/*
 * Reads a folder's entries through a descriptor opened without following links. Each entry's
 * status is taken with fstatat relative to that descriptor, and the entry is classed as a file,
 * folder, link or other. The items are then sorted with ListedBefore. If the folder cannot be
 * opened the list is empty, and entries whose status cannot be read are left out.
 */
#include "engine/FolderListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "engine/AsciiText.h"

namespace qff {

namespace {

// Compares names with ASCII case folded, by unsigned byte. Names that are equal once folded fall
// back to plain byte order, so the order stays strict: "README" comes before "readme" because 'R'
// is less than 'r'.
bool ListedBefore(const FolderItem& a, const FolderItem& b) {
    const auto folded = [](char x, char y) {
        return static_cast<unsigned char>(FoldAsciiCase(x)) <
               static_cast<unsigned char>(FoldAsciiCase(y));
    };
    if (std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                     folded)) {
        return true;
    }
    if (std::lexicographical_compare(b.name.begin(), b.name.end(), a.name.begin(), a.name.end(),
                                     folded)) {
        return false;
    }
    return a.name < b.name;
}

}  // namespace

std::vector<FolderItem> ListFolder(const std::filesystem::path& folder) {
    std::vector<FolderItem> items;
    // O_NOFOLLOW makes a folder given as a link fail, and O_DIRECTORY rejects anything that is not
    // a folder; both give an empty list.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return items;
    }
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), ::closedir);
    if (!dir) {
        ::close(fd);
        return items;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat info {};
        // AT_SYMLINK_NOFOLLOW reports a link as kLink instead of as its target. An entry removed
        // since readdir is skipped.
        if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        FolderItem item;
        item.name = name;
        item.path = folder / name;
        item.owner = info.st_uid;
        item.kind = S_ISREG(info.st_mode)   ? FolderItem::Kind::kFile
                    : S_ISDIR(info.st_mode) ? FolderItem::Kind::kFolder
                    : S_ISLNK(info.st_mode) ? FolderItem::Kind::kLink
                                            : FolderItem::Kind::kOther;
        items.push_back(std::move(item));
    }
    std::sort(items.begin(), items.end(), ListedBefore);
    return items;
}

}  // namespace qff
