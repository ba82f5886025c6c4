#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qff::test {

// A fresh empty folder below the system temporary folder, removed with everything in
// it (read-only folders a test left behind included).
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& path);
// Writes the whole file; throws when it cannot.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
// Relative paths of every file below folder, "/" separated, sorted.
std::vector<std::string> FilesBelow(const std::filesystem::path& folder);
// Every regular file below `folder`, by path relative to it ('/' separated), with its
// bytes.
std::map<std::string, std::string> ReadTree(const std::filesystem::path& folder);
// Runs a shell command, returns its exit status and fills output with what it printed.
int RunCommand(const std::string& command, std::string* output = nullptr);

// Sets an environment variable for one scope (unset with nullptr).
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// Lowers the largest file this process may write, so that a writer fails half way as
// on a full disk.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

// Holds a file open with an exclusive lock, as another program would.
class LockedFile {
  public:
    explicit LockedFile(const std::filesystem::path& path);
    ~LockedFile();
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

  private:
    int fd_ = -1;
};

}  // namespace qff::test
