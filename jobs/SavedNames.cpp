#include "jobs/SavedNames.h"

namespace qff {

namespace {

constexpr std::size_t kLongestExtension = 16;

// prefix + stem + tail, with stem cut short enough for the whole to fit a file name.
std::string Fit(const std::string& prefix, const std::string& stem, const std::string& tail,
                bool& shortened) {
    const std::size_t fixed = prefix.size() + tail.size();
    if (fixed + stem.size() <= kMaxFileNameBytes) {
        return prefix + stem + tail;
    }
    shortened = true;
    std::size_t keep = kMaxFileNameBytes > fixed ? kMaxFileNameBytes - fixed : 0;
    // Never half a character: back over continuation bytes (10xxxxxx) to a lead byte.
    while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80) {
        --keep;
    }
    return prefix + stem.substr(0, keep) + tail;
}

}  // namespace

SavedNames SavedNamesOf(const std::string& fileName, int number) {
    const std::size_t dot = fileName.rfind('.');
    const bool hasExtension =
        dot != std::string::npos && dot > 0 && fileName.size() - dot <= kLongestExtension;
    const std::string stem = hasExtension ? fileName.substr(0, dot) : fileName;
    const std::string extension = hasExtension ? fileName.substr(dot) : std::string();
    const std::string numbered = number > 1 ? " (" + std::to_string(number) + ")" : std::string();

    SavedNames names;
    names.package = Fit("MENDED_", stem, numbered + extension, names.packageShortened);
    names.media = Fit("", stem, numbered + extension + "_MediaContent", names.mediaShortened);
    return names;
}

}  // namespace qff
