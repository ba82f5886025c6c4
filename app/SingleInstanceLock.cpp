#include "app/SingleInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "engine/FileServices.h"
#include "engine/RepairWorkspace.h"

namespace qff {

namespace {

// The lock's name, "FORMULAFIXGlobal\{05CA3573-B449-4e0b-83F5-7FD612E378FORMULAFIX}",
// with its separator made file-name safe.
constexpr char kLockFileName[] =
    "FORMULAFIXGlobal_{05CA3573-B449-4e0b-83F5-7FD612E378FORMULAFIX}.lock";

}  // namespace

std::string SingleInstanceLock::DefaultPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && IsPrivateFolder(runtime)) {
        return (std::filesystem::path(runtime) / kLockFileName).string();
    }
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
