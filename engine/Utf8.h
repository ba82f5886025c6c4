#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qff {

// One character read from UTF-8 text.
struct Utf8Char {
    std::uint32_t code = 0;  // the character; meaningful only when valid
    // Bytes the sequence takes: a valid character's length. For a malformed one, the
    // length its lead byte announces when that many bytes are there and all the
    // following ones are continuation bytes (an overlong form, a surrogate or a code
    // above U+10FFFF); 1 otherwise (a stray or cut-off byte).
    std::size_t length = 1;
    bool valid = false;
};

// Decodes the character that starts at text[at] (at < text.size()) by the strict
// rules: the shortest form only (no overlong forms, so no C0, C1 lead bytes), no
// surrogates (U+D800..U+DFFF), nothing above U+10FFFF. Any thread.
Utf8Char DecodeUtf8(std::string_view text, std::size_t at);

// Whether text is wholly valid UTF-8 by the rules of DecodeUtf8. Any thread.
bool IsValidUtf8(std::string_view text);

}  // namespace qff
