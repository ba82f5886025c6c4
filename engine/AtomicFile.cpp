#include "engine/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "engine/FileServices.h"

namespace qff {

AtomicFile::~AtomicFile() {
    Discard();
}

namespace {

// A new file with an unused hidden name in folder, created with mode (the system
// takes the user's umask off it). A short fixed prefix, so that a target name near the
// file system's limit still leaves room for the hidden one.
int CreateHidden(const std::filesystem::path& folder, mode_t mode, std::string& made) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}() ^
                                        static_cast<std::uint64_t>(::getpid())};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".qff-";
        for (int i = 0; i < 8; ++i) {
            name += kLetters[random() % (sizeof kLetters - 1)];
        }
        made = (folder / name).string();
        const int fd =
            ::open(made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

// The permission bits of the regular file at path, or -1 when there is none.
int ModeOfFile(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return -1;
    }
    return static_cast<int>(info.st_mode & 0777);
}

}  // namespace

bool AtomicFile::Open(const std::filesystem::path& target) {
    Discard();
    // A new file gets the mode the user's umask gives every new file. A file that
    // replaces another keeps that one's mode (set by Commit), and stays private until
    // then: it may hold what only its owner should read.
    const bool replaces = ModeOfFile(target) >= 0;
    std::string made;
    const int fd = CreateHidden(target.parent_path(), replaces ? 0600 : 0666, made);
    if (fd < 0) {
        return false;
    }
    fd_.Reset(fd);
    target_ = target;
    partial_ = made;
    return true;
}

bool AtomicFile::Write(const void* data, std::size_t count) {
    return fd_.Valid() && WriteAll(fd_.Get(), data, count);
}

bool AtomicFile::Commit() {
    if (!fd_.Valid()) {
        return false;
    }
    const int replacedMode = ModeOfFile(target_);
    const bool moded =
        replacedMode < 0 || ::fchmod(fd_.Get(), static_cast<mode_t>(replacedMode)) == 0;
    // Closed once: with other threads opening files, a second close of the same
    // number would close whatever file one of them has just been given.
    const bool closed = ::close(fd_.Release()) == 0;
    if (!moded || !closed || std::rename(partial_.c_str(), target_.c_str()) != 0) {
        Discard();
        return false;
    }
    partial_.clear();
    return true;
}

void AtomicFile::Discard() {
    fd_.Reset();
    if (!partial_.empty()) {
        ::unlink(partial_.c_str());
        partial_.clear();
    }
}

bool WriteWholeFile(const std::filesystem::path& target, std::string_view bytes) {
    AtomicFile file;
    return file.Open(target) && file.Write(bytes.data(), bytes.size()) && file.Commit();
}

}  // namespace qff
