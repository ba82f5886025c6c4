/*
 * Filesystem and process helpers for tests. TempDir makes a unique folder and removes it with
 * everything below. ReadFile, WriteFile, FilesBelow and ReadTree move whole files and trees, and
 * RunCommand captures a command's merged output. ScopedEnv, FileSizeLimit and LockedFile each
 * change process state in the constructor and undo it in the destructor.
 */
#include "TestFiles.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qff::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qff-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so the pattern becomes the new folder's path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests may leave read-only folders behind; make them writable before removing.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            // Owner rwx is added so remove_all can enter and empty each folder. Symlinked folders
            // are skipped so nothing outside the tree is changed.
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
    }
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    // Any existing content is replaced, and a failed write throws.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::vector<std::string> FilesBelow(const fs::path& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Folders are left out, and the list is sorted so comparisons do not depend on directory
        // order.
        if (!it->is_directory(ec)) {
            files.push_back(it->path().lexically_relative(folder).generic_string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::map<std::string, std::string> ReadTree(const fs::path& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    // Unlike FilesBelow, this loop stops at the first iteration error, which can leave the map
    // partial.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file()) {
            files[fs::relative(it->path(), folder).generic_string()] = ReadFile(it->path());
        }
    }
    return files;
}

int RunCommand(const std::string& command, std::string* output) {
    // stderr is merged into the captured text.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    std::array<char, 4096> buffer{};
    std::string text;
    std::size_t got = 0;
    while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        text.append(buffer.data(), got);
    }
    const int status = ::pclose(pipe);
    if (output != nullptr) {
        *output = text;
    }
    // The result is -1 when the command ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
        old_ = old;
        had_ = true;
    }
    // A null value unsets the variable for the guard's lifetime.
    value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    // The old value is restored, or the variable is removed if it had none before.
    had_ ? ::setenv(name_, old_.c_str(), 1) : ::unsetenv(name_);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit changes; the hard limit stays as saved.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
}

LockedFile::LockedFile(const fs::path& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // With LOCK_NB, the constructor fails at once if another descriptor holds the lock. The lock
    // lasts until the destructor closes fd_.
    if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        throw std::runtime_error("cannot lock " + path.string());
    }
}

LockedFile::~LockedFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

}  // namespace qff::test
