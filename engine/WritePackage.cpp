#include "engine/WritePackage.h"

#include "engine/ArchiveWriter.h"
#include "engine/FolderListing.h"
#include "engine/ZipFormat.h"

namespace qff {

namespace {

// Adds every file below folder, depth first in listing order. Returns false once a
// member could not be written; a source that cannot be opened is only left out, and
// so is one whose name is too long, which is added to tooLong.
bool AddFolder(ArchiveWriter& writer, const std::filesystem::path& folder,
               const std::string& prefix, std::vector<std::string>* tooLong) {
    for (const FolderItem& item : ListFolder(folder)) {
        if (item.kind == FolderItem::Kind::kFolder) {
            if (!AddFolder(writer, item.path, prefix + item.name + "/", tooLong)) {
                return false;
            }
        } else if (item.kind == FolderItem::Kind::kFile) {
            const std::string name = prefix + item.name;
            const ZipResult result = writer.AddFile(name, item.path);
            // A listed file always has a name, so a bad argument here means only that
            // the name is too long to be stored.
            if (result == ZipResult::kBadArgument && tooLong != nullptr) {
                tooLong->push_back(name);
            }
            if (result != ZipResult::kOk && result != ZipResult::kCannotOpen &&
                result != ZipResult::kBadArgument) {
                return false;
            }
        }
    }
    return true;
}

// Files below folder, stopping once more than limit are counted.
std::size_t CountFiles(const std::filesystem::path& folder, std::size_t limit) {
    std::size_t count = 0;
    for (const FolderItem& item : ListFolder(folder)) {
        if (count > limit) {
            break;
        }
        if (item.kind == FolderItem::Kind::kFolder) {
            count += CountFiles(item.path, limit - count);
        } else if (item.kind == FolderItem::Kind::kFile) {
            ++count;
        }
    }
    return count;
}

}  // namespace

bool WritePackage(const std::filesystem::path& source, const std::filesystem::path& destination,
                  std::string* refusal, std::vector<std::string>* tooLong) {
    if (CountFiles(source, zip::kMostMembers) > zip::kMostMembers) {
        if (refusal != nullptr) {
            *refusal = zip::kTooManyMembers;
        }
        return false;
    }
    ArchiveWriter writer;
    if (writer.Create(destination) != ZipResult::kOk) {
        return false;
    }
    const bool added = AddFolder(writer, source, "", tooLong);
    // A failed writer removes its unfinished file.
    const bool closed = added && writer.Close() == ZipResult::kOk;
    if (!closed && refusal != nullptr) {
        *refusal = writer.Refusal();
    }
    return closed;
}

}  // namespace qff
