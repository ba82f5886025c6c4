/*
 * Decodes UTF-8 one character at a time by the strict rules, and checks a whole text by stepping
 * from character to character until the first invalid one.
 */
#include "engine/Utf8.h"

namespace qff {

Utf8Char DecodeUtf8(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    std::size_t length = 0;
    std::uint32_t code = 0;
    std::uint32_t smallest = 0;
    // Each lead range fixes the length, the payload bits kept from the lead, and the smallest code
    // that length may carry. For C3 A9, 0x03 is kept from C3, and (0x03 << 6) | 0x29 gives U+00E9.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        smallest = 0x10000;
    } else {
        return {};  // a continuation byte, an overlong C0 or C1, or F5 and above
    }
    // A sequence cut off by the end of text gives the default length of 1.
    if (text.size() - at < length) {
        return {};
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) {
            return {};
        }
        code = (code << 6) | (byte(k) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // E0 80 80 decodes to 0, which is under 0x800. It is overlong, so it is invalid but still
    // three bytes long.
    const bool valid = code >= smallest && !surrogate && code <= 0x10FFFF;
    return {code, length, valid};
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Char c = DecodeUtf8(text, at);
        if (!c.valid) {
            return false;
        }
        at += c.length;
    }
    return true;
}

}  // namespace qff
