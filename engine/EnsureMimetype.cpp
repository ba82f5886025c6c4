#include "engine/EnsureMimetype.h"

#include <sys/stat.h>

#include "engine/AtomicFile.h"

namespace qff {

bool EnsureMimetype(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / "mimetype";
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
        if (S_ISREG(info.st_mode)) {
            return true;
        }
        if (S_ISDIR(info.st_mode)) {
            return false;  // a folder of that name is in the way
        }
    }
    return WriteWholeFile(path, kFormulaMimetype);
}

}  // namespace qff
