#include "app/SingleInstanceLock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "app/ProgramName.h"
#include "engine/FileServices.h"
#include "engine/RepairWorkspace.h"

namespace qff {

namespace {

// The lock's name, "FORMULAFIXGlobal\{05CA3573-B449-4e0b-83F5-7FD612E378FORMULAFIX}",
// with its separator made file-name safe.
constexpr char kLockFileName[] =
    "FORMULAFIXGlobal_{05CA3573-B449-4e0b-83F5-7FD612E378FORMULAFIX}.lock";

std::filesystem::path HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return home;
    }
    const struct passwd* entry = ::getpwuid(::geteuid());
    if (entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') {
        return entry->pw_dir;
    }
    return {};
}

std::filesystem::path CacheFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache != nullptr && cache[0] == '/') {
        return cache;
    }
    const std::filesystem::path home = HomeFolder();
    return home.empty() ? std::filesystem::path() : home / ".cache";
}

}  // namespace

std::string SingleInstanceLock::DefaultPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && IsPrivateFolder(runtime)) {
        return (std::filesystem::path(runtime) / kLockFileName).string();
    }
    // Else one of this user's own under the home's cache folder, where no other user can
    // make anything.
    const std::filesystem::path cache = CacheFolder();
    if (!cache.empty()) {
        return (cache / kProgramName / kLockFileName).string();
    }
    // No home at all: a folder named after the user in the temporary folder. Another
    // user may take that name first; the lock then cannot be taken, and the window
    // says so and works all the same (its workspace is its own whatever happens).
    const std::string folder = "FORMULAFIXGlobal-" + std::to_string(::geteuid());
    return (TempFolder() / folder / kLockFileName).string();
}

SingleInstanceLock::SingleInstanceLock(std::string path) : path_(std::move(path)) {}

SingleInstanceLock::~SingleInstanceLock() {
    if (fd_ >= 0) {
        ::close(fd_);  // releases the lock; the file stays for the next start
    }
}

void SingleInstanceLock::Fail(int error) {
    failure_ =
        "The check for another running instance could not be made: " + SystemErrorText(error) +
        " (" + path_ + ")";
}

bool SingleInstanceLock::Acquire() {
    if (fd_ >= 0) {
        return true;
    }
    alreadyExisted_ = false;
    failure_.clear();
    // Only a folder no one else can write to keeps the lock this user's: elsewhere
    // another user could make, replace or hold the file.
    const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    // The home's cache folder may not be there yet on a new account.
    ::mkdir(folder.parent_path().c_str(), 0700);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        Fail(errno);
        return false;
    }
    if (!IsPrivateFolder(folder)) {
        Fail(EPERM);
        return false;
    }
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        Fail(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        Fail(EPERM);
        return false;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;  // before close() can change it
        if (error == EINTR) {
            continue;
        }
        ::close(fd);
        if (error == EWOULDBLOCK) {
            alreadyExisted_ = true;
        } else {
            Fail(error);
        }
        return false;
    }
    fd_ = fd;
    return true;
}

}  // namespace qff
