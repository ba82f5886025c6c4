#pragma once

#include <cstddef>
#include <string>

namespace qff {

// The longest file name, in bytes, that the file systems of a destination take.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// The names a row is saved under in the destination folder.
struct SavedNames {
    std::string package;            // "MENDED_" + N
    std::string media;              // N + "_MediaContent"
    bool packageShortened = false;  // cut to kMaxFileNameBytes
    bool mediaShortened = false;
};

// The saved names of a damaged file named fileName, where N is fileName with
// " (number)" before its extension when number is above 1 ("a (2).odf"). A name
// longer than kMaxFileNameBytes keeps its prefix, number, extension and suffix, and
// loses the end of N's stem, cut before a whole UTF-8 character. The extension is
// the text from the last "." when that is not the first byte and at most 16 bytes.
SavedNames SavedNamesOf(const std::string& fileName, int number = 1);

}  // namespace qff
