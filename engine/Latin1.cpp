#include "engine/Latin1.h"

#include "engine/Utf8.h"

namespace qff {

std::string Latin1ToUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x80) {
            text.push_back(c);
        } else {
            text.push_back(static_cast<char>(0xC0 | (code >> 6)));
            text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return text;
}

std::string Utf8ToLatin1(std::string_view text, bool* lossless) {
    std::string bytes;
    bytes.reserve(text.size());
    bool kept = true;
    for (std::size_t i = 0; i < text.size();) {
        // A malformed sequence that is whole in shape (an overlong form, a surrogate,
        // a code above U+10FFFF) becomes one "?", like a character beyond U+00FF; a
        // stray byte becomes one "?" of its own.
        const Utf8Char c = DecodeUtf8(text, i);
        if (c.valid && c.code <= 0xFF) {
            bytes.push_back(static_cast<char>(c.code));
        } else {
            bytes.push_back('?');
            kept = false;
        }
        i += c.length;
    }
    if (lossless != nullptr) {
        *lossless = kept;
    }
    return bytes;
}

}  // namespace qff
