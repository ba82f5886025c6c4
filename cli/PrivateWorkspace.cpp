#include "cli/PrivateWorkspace.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "engine/RepairWorkspace.h"

namespace qff {

namespace fs = std::filesystem;

namespace {

// Salvage inflates: allow for each package growing several times over, and leave
// most of the memory folder to everyone else.
constexpr std::uintmax_t kGrowth = 8;
constexpr std::uintmax_t kMemoryReserve = std::uintmax_t{256} << 20;

// Whether folder is on a memory file system and holds the batch with room to spare.
bool FitsInMemoryFolder(const fs::path& folder, std::uintmax_t inputBytes) {
    struct statfs fsInfo {};
    if (::access(folder.c_str(), W_OK | X_OK) != 0 || ::statfs(folder.c_str(), &fsInfo) != 0 ||
        fsInfo.f_type != TMPFS_MAGIC) {
        return false;
    }
    const std::uintmax_t free = static_cast<std::uintmax_t>(fsInfo.f_bavail) * fsInfo.f_bsize;
    return free / 2 > inputBytes * kGrowth + kMemoryReserve;
}

// The user's runtime folder, when it is one: a folder of this user's alone.
fs::path RuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime != '/') {
        return {};
    }
    struct stat info {};
    if (::lstat(runtime, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 077) != 0) {
        return {};
    }
    return runtime;
}

}  // namespace

fs::path PrivateWorkspace::BaseFolder(std::uintmax_t inputBytes) {
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir != nullptr && *tmpdir != '\0') {
        return tmpdir;
    }
    const fs::path runtime = RuntimeFolder();
    if (!runtime.empty() && FitsInMemoryFolder(runtime, inputBytes)) {
        return runtime;
    }
    if (FitsInMemoryFolder("/dev/shm", inputBytes)) {
        return "/dev/shm";
    }
    return "/tmp";
}

PrivateWorkspace::PrivateWorkspace(std::uintmax_t inputBytes) {
    std::string pattern = (BaseFolder(inputBytes) / "quillmark-fix-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) {
        folder_ = pattern;
    }
}

PrivateWorkspace::~PrivateWorkspace() {
    if (ok()) {
        WipeFolder(folder_);
    }
}

}  // namespace qff
