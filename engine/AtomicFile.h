#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "engine/UniqueFd.h"

namespace qff {

// A file that appears at its target only when complete. It is written as a hidden
// file in the target's folder and renamed over the target by Commit; rename replaces
// a symbolic link at the target instead of following it. Until Commit succeeds,
// nothing at the target changes, and the hidden file is removed on destruction.
class AtomicFile {
  public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the hidden file beside target. False (errno set) when it cannot.
    bool Open(const std::filesystem::path& target);

    // Appends count bytes; false on a failed or short write.
    bool Write(const void* data, std::size_t count);

    // The descriptor of the hidden file, for writers that seek.
    int Fd() const { return fd_.Get(); }

    // Closes the hidden file and moves it to the target. A new target gets 0666 less
    // the user's umask; a regular file it replaces passes its permission bits on. False
    // when that fails; the hidden file is then removed.
    bool Commit();

    // Removes the hidden file without touching the target.
    void Discard();

  private:
    UniqueFd fd_;
    std::filesystem::path target_;
    std::filesystem::path partial_;
};

// Writes bytes as the whole of the file at target through an AtomicFile: target holds
// either all of them or what it held before. Returns false when the file cannot be
// made, written or moved into place (errno set). Any thread.
bool WriteWholeFile(const std::filesystem::path& target, std::string_view bytes);

}  // namespace qff
