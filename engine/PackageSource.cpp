/*
 * Opens a package with exclusive access. A package of at most kWholePackageLimit bytes is copied
 * whole into bytes_; a larger one keeps its descriptor in fd_ and is read from the file on demand.
 * Read serves both cases the same way and clips every request to the length.
 */
#include "engine/PackageSource.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/FileServices.h"

namespace qff {

bool PackageSource::Open(const std::filesystem::path& path) {
    *this = PackageSource();
    path_ = path;
    OpenedPackage opened = OpenPackage(path);
    if (!opened.fd.Valid()) {
        error_ = opened.error;
        locked_ = opened.locked;
        return false;
    }
    open_ = true;
    length_ = opened.length;
    if (length_ > kWholePackageLimit) {
        // The descriptor is moved into fd_ so the large file stays open and locked for as long as
        // the source lives.
        fd_ = std::move(opened.fd);
        return true;
    }
    bytes_.resize(static_cast<std::size_t>(length_));
    // A file that shrank since it was measured ends where its bytes end.
    bytes_.resize(ReadFullAt(opened.fd.Get(), 0, bytes_.data(), bytes_.size()));
    length_ = bytes_.size();
    return true;
}

std::string PackageSource::FailureText() const {
    // The failure text is rebuilt from the saved error code and lock flag alone.
    OpenedPackage failed;
    failed.error = error_;
    failed.locked = locked_;
    return OpenFailureText(failed);
}

std::size_t PackageSource::Read(std::uint64_t offset, void* out, std::size_t count) const {
    if (!open_ || offset >= length_) {
        return 0;
    }
    // The count is clipped to the end of the package: with a length of 100, an offset of 90 and a
    // count of 50, 10 bytes are read.
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, length_ - offset));
    if (fd_.Valid()) {
        return ReadFullAt(fd_.Get(), offset, out, count);
    }
    if (count > 0) {
        std::memcpy(out, bytes_.data() + offset, count);
    }
    return count;
}

}  // namespace qff
