/*
 * Checks bytes against XML's lexical rules. Characters go through DecodeUtf8 and the allowed
 * ranges, qualified names through NameAt, and the XML declaration through AttributeAt; references
 * are parsed here by hand. CharLength is the step AllChars walks by. StrictDeclarationLength reads
 * the pseudo-attributes in the fixed order version, encoding, standalone.
 */
#include "engine/XmlChars.h"

#include <algorithm>
#include <array>
#include <optional>

#include "engine/AsciiText.h"
#include "engine/TagCursor.h"
#include "engine/Utf8.h"
#include "engine/XmlText.h"

namespace qff::xml {

namespace {

// A whole name (NameAt takes all of it) without a colon.
bool IsNcName(std::string_view name) {
    std::size_t at = 0;
    // NameAt stops at the first character outside the name ranges, so "a b" reads only "a" and
    // fails the size test. The colon is excluded separately because NameAt accepts it.
    return !name.empty() && NameAt(name, at).size() == name.size() &&
           name.find(':') == std::string_view::npos;
}

// Reads `name S? = S? "value"` of the declaration at text[i]; the value, or nothing.
std::optional<std::string_view> DeclarationPseudoAttribute(std::string_view text, std::size_t& i,
                                                           std::string_view name) {
    const std::optional<Attribute> attribute = AttributeAt(text, i);
    // An attribute that stands there under another name also gives nothing.
    if (!attribute || attribute->name != name) {
        return std::nullopt;
    }
    return attribute->value;
}

}  // namespace

bool IsXmlChar(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

std::size_t CharLength(std::string_view text, std::size_t at) {
    const Utf8Char c = DecodeUtf8(text, at);
    return c.valid && IsXmlChar(c.code) ? c.length : 0;
}

bool AllChars(std::string_view text, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to;) {
        const std::size_t length = CharLength(text, i);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

std::size_t ReferenceLength(std::string_view text, std::size_t at) {
    const std::size_t semicolon = text.find(';', at);
    // The ';' must lie within 12 bytes of at. The body is read without looking at text[at] itself.
    if (semicolon == std::string_view::npos || semicolon - at > 12) {
        return 0;
    }
    const std::string_view body = text.substr(at + 1, semicolon - at - 1);
    static constexpr std::array<std::string_view, 5> kNamed = {"amp", "lt", "gt", "quot", "apos"};
    if (std::find(kNamed.begin(), kNamed.end(), body) != kNamed.end()) {
        return semicolon - at + 1;
    }
    if (body.size() < 2 || body[0] != '#') {
        return 0;
    }
    // Only a lowercase 'x' marks hexadecimal, so in "&#X41;" the 'X' fails as a decimal digit.
    const bool hex = body[1] == 'x';
    const std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty()) {
        return 0;
    }
    std::uint32_t code = 0;
    for (const char c : digits) {
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint32_t>(c - '0');
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            return 0;
        }
        code = code * (hex ? 16 : 10) + digit;
        // Checking after each digit keeps code within 32 bits: at most 0x10FFFF * 16 + 15. Leading
        // zeros pass, so "&#x0041;" has length 8.
        if (code > 0x10FFFF) {
            return 0;
        }
    }
    return IsXmlChar(code) ? semicolon - at + 1 : 0;
}

bool IsQualifiedName(std::string_view qname) {
    // Only the first colon splits. In "a:b:c" the local part "b:c" fails IsNcName, and ":a" fails
    // on its empty prefix.
    const std::size_t colon = qname.find(':');
    if (colon == std::string_view::npos) {
        return IsNcName(qname);
    }
    return IsNcName(qname.substr(0, colon)) && IsNcName(qname.substr(colon + 1));
}

std::size_t StrictDeclarationLength(std::string_view text) {
    // The first five bytes are taken to be "<?xml" without being read.
    std::size_t i = 5;  // "<?xml"
    std::size_t before = i;
    i = SkipSpace(text, i);
    const auto version = DeclarationPseudoAttribute(text, i, "version");
    // White space must come before version. The value must be "1." plus at least one digit, so
    // "1.0" passes while "1." and "1.x" do not.
    if (i == before || !version || version->size() < 3 || version->substr(0, 2) != "1." ||
        version->find_first_not_of("0123456789", 2) != std::string_view::npos) {
        return 0;
    }
    before = i;
    i = SkipSpace(text, i);
    // Each later pseudo-attribute is looked for only after white space. So
    // "version='1.0'encoding='UTF-8'?>" skips encoding and then fails at "?>".
    if (i > before && text.substr(i, 8) == "encoding") {
        const auto encoding = DeclarationPseudoAttribute(text, i, "encoding");
        if (!encoding || !(EqualsIgnoringAsciiCase(*encoding, "UTF-8") ||
                           EqualsIgnoringAsciiCase(*encoding, "UTF8"))) {
            return 0;
        }
        before = i;
        i = SkipSpace(text, i);
    }
    if (i > before && text.substr(i, 10) == "standalone") {
        const auto standalone = DeclarationPseudoAttribute(text, i, "standalone");
        if (!standalone || (*standalone != "yes" && *standalone != "no")) {
            return 0;
        }
        i = SkipSpace(text, i);
    }
    // The result counts from the start of text, through the "?>".
    return text.substr(i, 2) == "?>" ? i + 2 : 0;
}

}  // namespace qff::xml
