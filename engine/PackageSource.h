#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "engine/ByteSource.h"
#include "engine/UniqueFd.h"

namespace qff {

// Packages up to this size are read whole into memory: as much as the scan buffered at
// once when it read a package a buffer at a time, so memory use stays what it was.
inline constexpr std::size_t kWholePackageLimit = std::size_t{1} << 20;

// The bytes of one package, read once for the whole repair of it: the scan, the
// extraction, the member mender and the formula salvage all read through one source.
// Opening takes exclusive access as OpenPackage does. A package of at most
// kWholePackageLimit bytes is then read whole and its file closed at once; a larger
// one stays open (and locked) while the source lives and is read a piece at a time,
// so memory use does not grow with the file. Movable, not copyable; one thread at a
// time.
class PackageSource : public ByteSource {
  public:
    PackageSource() = default;

    // Opens the package at path. False when it cannot be opened (a folder, a missing
    // file, one without permission or locked by another program); FailureText() then
    // says why in the system's words.
    bool Open(const std::filesystem::path& path);

    bool IsOpen() const { return open_; }
    const std::filesystem::path& Path() const { return path_; }
    std::uint64_t Length() const { return length_; }
    std::string FailureText() const;

    // Copies up to count bytes at offset into out; returns how many (short only at the
    // end of the package or on a read error).
    std::size_t Read(std::uint64_t offset, void* out, std::size_t count) const;
    std::size_t ReadAt(std::uint64_t offset, std::byte* out, std::size_t count) override {
        return Read(offset, out, count);
    }
    std::span<const unsigned char> Whole() const override {
        return open_ && !fd_.Valid() ? std::span<const unsigned char>(bytes_)
                                     : std::span<const unsigned char>();
    }

  private:
    std::filesystem::path path_;
    UniqueFd fd_;  // only while a large package is read from its file
    std::vector<unsigned char> bytes_;
    std::uint64_t length_ = 0;
    int error_ = 0;
    bool locked_ = false;
    bool open_ = false;
};

}  // namespace qff
