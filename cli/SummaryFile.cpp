#include "cli/SummaryFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/AtomicFile.h"
#include "engine/FileServices.h"
#include "engine/UniqueFd.h"

namespace qff {

namespace fs = std::filesystem;

std::string RefuseSummaryPath(const std::string& path, const std::vector<std::string>& inputs) {
    std::error_code ec;
    const fs::path target = fs::absolute(path, ec);
    struct stat targetInfo {};
    const bool exists = ::stat(path.c_str(), &targetInfo) == 0;
    for (const std::string& input : inputs) {
        struct stat inputInfo {};
        const bool sameFile = exists && ::stat(input.c_str(), &inputInfo) == 0 &&
                              inputInfo.st_dev == targetInfo.st_dev &&
                              inputInfo.st_ino == targetInfo.st_ino;
        if (sameFile || fs::absolute(input, ec) == target) {
            return "the summary would overwrite " + input + ", one of the files to repair";
        }
    }
    if (exists) {
        return S_ISDIR(targetInfo.st_mode) ? std::strerror(EISDIR) : "";
    }
    // A new file: its folder must be there to hold it.
    const fs::path folder = target.parent_path();
    struct stat folderInfo {};
    if (::stat(folder.c_str(), &folderInfo) != 0) {
        return std::strerror(errno);
    }
    return S_ISDIR(folderInfo.st_mode) ? "" : std::strerror(ENOTDIR);
}

bool WriteSummaryFile(const std::string& path, const std::string& text) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        // Renaming over it would replace the device or pipe itself.
        int error = 0;
        {
            const UniqueFd fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
            if (fd.Valid() && WriteAll(fd.Get(), text.data(), text.size())) {
                return true;
            }
            error = errno;
        }
        errno = error;  // as the failure left it, not as closing did
        return false;
    }
    return WriteWholeFile(path, text);
}

}  // namespace qff
