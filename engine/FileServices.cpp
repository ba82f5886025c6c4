/*
 * Wraps the POSIX calls the engine relies on. Files are opened so that special files fail at once,
 * and a package is then locked exclusively. Partial reads and writes are looped until done, with
 * EINTR retried. Free space comes from statvfs unless a test probe replaces it. Path components
 * are checked for symbolic links. OpenPackage builds on OpenRegularFile, and OpenFailureText turns
 * the OpenedPackage it returns into a notice.
 */
#include "engine/FileServices.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>

namespace qff {

UniqueFd OpenRegularFile(const std::filesystem::path& path, bool noFollow, struct stat& info,
                         int& error) {
    // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come,
    // and nothing could end the wait. The flag is cleared once the file is known to be
    // a regular one: left set, a network file system may answer a read with EAGAIN,
    // which would read as a short file.
    UniqueFd fd(::open(path.c_str(),
                       O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (noFollow ? O_NOFOLLOW : 0)));
    error = 0;
    if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0) {
        error = errno;
        return UniqueFd();
    }
    if (!S_ISREG(info.st_mode)) {
        // fstat succeeded here, so errno says nothing useful: a folder is reported as EISDIR and
        // any other non-regular file as EINVAL.
        error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return UniqueFd();
    }
    // Only O_NONBLOCK is cleared and the other status flags are kept; if either fcntl call fails,
    // no descriptor is returned.
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error = errno;
        return UniqueFd();
    }
    return fd;
}

OpenedPackage OpenPackage(const std::filesystem::path& path) {
    OpenedPackage opened;
    struct stat info {};
    opened.fd = OpenRegularFile(path, false, info, opened.error);
    if (!opened.fd.Valid()) {
        return opened;
    }
    // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK instead of waiting. locked
    // is set only for that errno, so OpenFailureText shows its in-use sentence only then.
    if (::flock(opened.fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        opened.error = errno;
        opened.locked = (errno == EWOULDBLOCK);
        opened.fd.Reset();
        return opened;
    }
    // The length comes from the fstat made before the lock was taken.
    opened.length = static_cast<std::uint64_t>(info.st_size);
    return opened;
}

std::string OpenFailureText(const OpenedPackage& opened) {
    if (opened.locked) {
        return "The process cannot access the file because it is being used by another process.";
    }
    return SystemErrorText(opened.error);
}

std::string SystemErrorText(int error) {
    char buffer[256] = {};
    // The GNU form returns the text, which may or may not live in buffer.
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    return text != nullptr ? std::string(text) : std::string("Unknown error");
}

std::size_t ReadFullAt(int fd, std::uint64_t offset, void* out, std::size_t count) {
    auto* bytes = static_cast<unsigned char*>(out);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got =
            ::pread(fd, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A result of 0 means end of file and a negative one means an error; both stop with the
        // bytes read so far. For example, 100 bytes asked at offset 950 of a 1000-byte file
        // returns 50.
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool WriteAll(int fd, const void* data, std::size_t count) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (count > 0) {
        const ssize_t put = ::write(fd, bytes, count);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        // A write that reports 0 bytes counts as a failure; otherwise the loop would never end.
        if (put <= 0) {
            return false;
        }
        bytes += put;
        count -= static_cast<std::size_t>(put);
    }
    return true;
}

bool WriteAllAt(int fd, std::uint64_t offset, const void* data, std::size_t count) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (count > 0) {
        const ssize_t put = ::pwrite(fd, bytes, count, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        bytes += put;
        // The offset moves with each partial write, so the next pwrite resumes right after the
        // bytes already written.
        offset += static_cast<std::uint64_t>(put);
        count -= static_cast<std::size_t>(put);
    }
    return true;
}

namespace {

// Atomic, so SetFreeSpaceProbe and FreeSpace may run on different threads; nullptr means statvfs
// is used.
std::atomic<FreeSpaceProbe> freeSpaceProbe{nullptr};

}  // namespace

std::uint64_t FreeSpace(const std::filesystem::path& path) {
    if (const FreeSpaceProbe probe = freeSpaceProbe.load()) {
        return probe(path);
    }
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) {
        // An unknown amount reads as unlimited, so a size check against it never refuses.
        return std::numeric_limits<std::uint64_t>::max();
    }
    // f_bavail counts blocks free to unprivileged users, in units of f_frsize: 1000 blocks of 4096
    // bytes give 4,096,000.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

void SetFreeSpaceProbe(FreeSpaceProbe probe) {
    freeSpaceProbe.store(probe);
}

bool IsNoSpaceError(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

bool IsSymlink(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool NoLinksBelow(const std::filesystem::path& base, const std::filesystem::path& path) {
    std::filesystem::path walked = base;
    // Each component below base is appended in turn and checked with lstat. For base /x and path
    // /x/a/b, it checks /x/a, then /x/a/b. base itself is never checked.
    const std::filesystem::path relative = path.lexically_relative(base);
    for (const auto& part : relative) {
        walked /= part;
        if (IsSymlink(walked)) {
            return false;
        }
    }
    return true;
}

}  // namespace qff
