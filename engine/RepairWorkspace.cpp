#include "engine/RepairWorkspace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "engine/FolderListing.h"
#include "engine/ProcessOwner.h"
#include "engine/UniqueFd.h"

namespace qff {

namespace {

bool IsPrivate(const struct stat& info) {
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// Whether path is free to become this user's private folder or is one (after
// MakeOwnFolderPrivate).
bool FreeOrPrivate(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return errno == ENOENT;
    }
    return MakeOwnFolderPrivate(path);
}

// The fallbacks made in this process, by designed root. Guarded by fallbackMutex:
// the window asks from its user-interface thread, the pass from its worker.
std::mutex fallbackMutex;
std::map<std::string, std::filesystem::path> fallbacks;

// Makes a new private folder beside designed, with a name no one can take first.
bool MakeFallback(const std::filesystem::path& designed, std::filesystem::path& made, int& error) {
    std::string pattern = designed.string() + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = errno;
        return false;
    }
    made = pattern;
    return true;
}

// Whether designed names this process' own folder inside a root (OwnWorkspace).
bool IsOwnWorkspace(const std::filesystem::path& designed) {
    return designed.has_parent_path() && designed.filename() == ProcessOwner::Self().FolderName();
}

// What a wipe of the user's root takes from root: everything but the own folders of
// running processes and of this one.
void WipeAbandonedIn(const std::filesystem::path& root) {
    for (const FolderItem& item : ListFolder(root)) {
        ProcessOwner owner;
        if (item.kind == FolderItem::Kind::kFolder &&
            ProcessOwner::FromFolderName(item.name, owner) &&
            (item.name == ProcessOwner::Self().FolderName() || owner.Alive())) {
            continue;
        }
        if (item.kind == FolderItem::Kind::kFolder) {
            WipeFolder(item.path);
        } else {
            ::unlink(item.path.c_str());  // a link as a link
        }
    }
}

}  // namespace

std::filesystem::path TempFolder() {
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir != nullptr && *tmpdir != '\0') {
        return tmpdir;
    }
    return "/tmp";
}

std::filesystem::path DesignedWorkspaceRoot() {
    return TempFolder() / "VivUvud";
}

std::filesystem::path GetWorkspaceRoot() {
    return CurrentWorkspaceRoot(DesignedWorkspaceRoot());
}

std::filesystem::path OwnWorkspace(const std::filesystem::path& designed) {
    return designed / ProcessOwner::Self().FolderName();
}

std::filesystem::path CurrentWorkspaceRoot(const std::filesystem::path& designed) {
    if (IsOwnWorkspace(designed)) {
        return CurrentWorkspaceRoot(designed.parent_path()) / designed.filename();
    }
    const std::lock_guard<std::mutex> lock(fallbackMutex);
    const auto known = fallbacks.find(designed.string());
    if (known != fallbacks.end() ? FreeOrPrivate(known->second) : FreeOrPrivate(designed)) {
        return known != fallbacks.end() ? known->second : designed;
    }
    // The name is taken by something that is not ours: use a folder of our own.
    std::filesystem::path made;
    int error = 0;
    if (MakeFallback(designed, made, error)) {
        fallbacks[designed.string()] = made;
        return made;
    }
    return known != fallbacks.end() ? known->second : designed;
}

void WipeAbandonedWorkspaces(const std::filesystem::path& designed) {
    if (MakeOwnFolderPrivate(designed)) {
        WipeAbandonedIn(designed);
        // Nothing of the user's workspace remains unless another window keeps a folder
        // there; this one makes it again for its first pass.
        RemoveEmptyFolder(designed);
    }
    const std::string prefix = designed.filename().string() + "-";
    std::filesystem::path current;
    {
        const std::lock_guard<std::mutex> lock(fallbackMutex);
        if (const auto known = fallbacks.find(designed.string()); known != fallbacks.end()) {
            current = known->second;
        }
    }
    for (const FolderItem& item : ListFolder(designed.parent_path())) {
        // mkdtemp's six characters after the dash.
        if (item.kind != FolderItem::Kind::kFolder || item.owner != ::geteuid() ||
            item.name.size() != prefix.size() + 6 ||
            item.name.compare(0, prefix.size(), prefix) != 0 || !IsPrivateFolder(item.path)) {
            continue;
        }
        WipeAbandonedIn(item.path);
        if (item.path != current) {
            // A window that made this fallback a moment ago and has not yet made its own
            // folder in it makes the fallback again (PrepareWorkspaceRoot).
            RemoveEmptyFolder(item.path);
        }
    }
}

bool PrepareWorkspaceRoot(const std::filesystem::path& designed, std::filesystem::path& root,
                          int& error) {
    if (IsOwnWorkspace(designed)) {
        // Another window's start or end removes the user's root when it finds it empty;
        // between making the root and the own folder in it, that costs one more try.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!PrepareWorkspaceRoot(designed.parent_path(), root, error)) {
                return false;
            }
            root /= designed.filename();
            if (CreatePerFileFolder(root.parent_path(), designed.filename().string(), error)) {
                error = 0;
                return true;
            }
            if (error != ENOENT) {
                return false;
            }
        }
        return false;
    }
    root = CurrentWorkspaceRoot(designed);
    error = 0;
    if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST) {
        error = errno;
    }
    if (MakeOwnFolderPrivate(root)) {
        return true;
    }
    // Taken between the look and the creation, or not creatable at all.
    std::filesystem::path made;
    if (!MakeFallback(designed, made, error)) {
        return false;
    }
    const std::lock_guard<std::mutex> lock(fallbackMutex);
    fallbacks[designed.string()] = made;
    root = made;
    return true;
}

bool CreatePerFileFolder(const std::filesystem::path& root, const std::string& name, int& error) {
    const UniqueFd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!dir.Valid() || ::fstat(dir.Get(), &info) != 0) {
        error = errno;
        return false;
    }
    if (!IsPrivate(info)) {
        error = EPERM;
        return false;
    }
    // Only this user can reach inside a private root, so whatever holds the name is
    // ours to remove; a link is removed as a link.
    if (::fstatat(dir.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISDIR(info.st_mode)) {
        ::unlinkat(dir.Get(), name.c_str(), 0);
    }
    if (::mkdirat(dir.Get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
        error = errno;
        return false;
    }
    if (::fstatat(dir.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        error = errno;
        return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        error = EEXIST;
        return false;
    }
    return true;
}

std::string PerFileFolderName(const std::filesystem::path& package, std::size_t position) {
    std::string name = package.filename().string();
    if (name.size() > kPerFileNameBytes) {
        std::size_t cut = kPerFileNameBytes;
        // Back off continuation bytes, then the lead byte of the sequence they belong
        // to, so the name keeps only whole characters.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        name.resize(cut);
    }
    return name + std::to_string(position);
}

bool IsOwnFolder(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

bool MakeOwnFolderPrivate(const std::filesystem::path& path) {
    const UniqueFd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!dir.Valid() || ::fstat(dir.Get(), &info) != 0 || info.st_uid != ::geteuid()) {
        return false;
    }
    if ((info.st_mode & 077) != 0 && ::fchmod(dir.Get(), 0700) != 0) {
        return false;
    }
    return true;
}

bool IsPrivateFolder(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && IsPrivate(info);
}

bool CreateWorkspaceFolder(const std::filesystem::path& folder) {
    ::mkdir(folder.c_str(), 0700);
    return IsOwnFolder(folder);
}

void DeleteFolderContents(const std::filesystem::path& folder) {
    if (!IsOwnFolder(folder)) {
        return;
    }
    for (const FolderItem& item : ListFolder(folder)) {
        if (item.kind == FolderItem::Kind::kFolder) {
            if (item.owner != ::geteuid()) {
                continue;
            }
            DeleteFolderContents(item.path);
            ::rmdir(item.path.c_str());
        } else {
            // Files, and links as links: unlink never follows.
            ::unlink(item.path.c_str());
        }
    }
}

bool RemoveEmptyFolder(const std::filesystem::path& folder) {
    return IsOwnFolder(folder) && ::rmdir(folder.c_str()) == 0;
}

void WipeFolder(const std::filesystem::path& folder) {
    DeleteFolderContents(folder);
    RemoveEmptyFolder(folder);
}

}  // namespace qff
