/*
 * Checks a --summary-json path before a run and writes the summary afterwards. RefuseSummaryPath
 * returns an empty string when the path may be used. Otherwise it returns a sentence saying why
 * not: the path names an input or a package the run writes, lies inside a pictures folder, is a
 * folder, or its folder is missing. WriteSummaryFile writes existing non-regular files in place
 * and hands every other path to WriteWholeFile.
 */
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
#include "jobs/SavedNames.h"

namespace qff {

namespace fs = std::filesystem;

std::string RefuseSummaryPath(const std::string& path, const std::vector<std::string>& inputs,
                              const std::string& outDir, bool media) {
    std::error_code ec;
    const fs::path target = fs::absolute(path, ec);
    struct stat targetInfo {};
    // stat follows symbolic links, so a link to an input is compared by the file it reaches.
    const bool exists = ::stat(path.c_str(), &targetInfo) == 0;
    // The same file, or the same place once every link and ".." on the way is resolved.
    const fs::path resolved = fs::weakly_canonical(target, ec);
    // The path names the other file when any of three tests holds: same device and inode (only
    // when the target exists, which also catches hard links), same absolute path, or same place
    // once resolved.
    const auto names = [&](const fs::path& other) {
        struct stat otherInfo {};
        const bool sameFile = exists && ::stat(other.c_str(), &otherInfo) == 0 &&
                              otherInfo.st_dev == targetInfo.st_dev &&
                              otherInfo.st_ino == targetInfo.st_ino;
        std::error_code error;
        return sameFile || fs::absolute(other, error) == target ||
               fs::weakly_canonical(fs::absolute(other, error), error) == resolved;
    };
    for (const std::string& input : inputs) {
        if (names(input)) {
            return "the summary would overwrite " + input + ", one of the files to repair";
        }
    }
    const fs::path out = fs::absolute(outDir, ec);
    for (const std::string& input : inputs) {
        const SavedNames saved = SavedNamesOf(fs::path(input).filename().string());
        const fs::path package = out / saved.package;
        if (names(package)) {
            return "the summary would overwrite " + package.string() +
                   ", a package this run writes";
        }
        if (!media) {
            continue;
        }
        // The folder is resolved so that it compares with the resolved target.
        const fs::path folder = fs::weakly_canonical(out / saved.media, ec);
        // Anything inside the folder the pictures are copied into.
        for (fs::path up = resolved; !up.empty() && up != up.parent_path(); up = up.parent_path()) {
            if (up == folder) {
                return "the summary would go into " + (out / saved.media).string() +
                       ", a folder this run writes pictures into";
            }
        }
    }
    if (exists) {
        // An existing file is accepted unless it is a folder; the text returned is strerror's
        // message.
        return S_ISDIR(targetInfo.st_mode) ? std::strerror(EISDIR) : "";
    }
    // A new file: its folder must be there to hold it.
    const fs::path folder = target.parent_path();
    struct stat folderInfo {};
    if (::stat(folder.c_str(), &folderInfo) != 0) {
        // A missing folder gives errno's message from stat, such as ENOENT.
        return std::strerror(errno);
    }
    return S_ISDIR(folderInfo.st_mode) ? "" : std::strerror(ENOTDIR);
}

bool WriteSummaryFile(const std::string& path, const std::string& text) {
    struct stat info {};
    // A path that does not exist, or an existing regular file, skips this branch and goes to
    // WriteWholeFile.
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        // Renaming over it would replace the device or pipe itself.
        int error = 0;
        {
            // O_NOCTTY keeps a terminal named as the summary from becoming the controlling
            // terminal.
            const UniqueFd fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
            if (fd.Valid() && WriteAll(fd.Get(), text.data(), text.size())) {
                return true;
            }
            // errno is read inside the block, before fd's destructor closes the descriptor.
            error = errno;
        }
        errno = error;  // as the failure left it, not as closing did
        return false;
    }
    return WriteWholeFile(path, text);
}

}  // namespace qff
