#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Small pieces of XML reading shared by the manifest check and the formula rebuild.
// They look at bytes only: no entities are resolved and nothing is allocated, and
// every one of them may be called from any thread.
namespace qff::xml {

// XML white space: space, tab, carriage return, line feed.
constexpr bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether a character may start a name, and may stand later in one: the ranges of
// the XML 1.0 (fifth edition) NameStartChar and NameChar productions.
constexpr bool IsNameStartCode(std::uint32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0xEFFFF);
}
constexpr bool IsNameCode(std::uint32_t c) {
    return IsNameStartCode(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// The position of the first byte at or after at that is not white space.
std::size_t SkipSpace(std::string_view text, std::size_t at);

// The name that starts at text[at], moving at past it; empty (at unchanged) when no
// name starts there. Characters are decoded from UTF-8 and checked against the name
// ranges: a broken sequence or a character outside them ends the name.
std::string_view NameAt(std::string_view text, std::size_t& at);

// The prefix of a qualified name ("m" of "m:mi"); empty when it has none.
std::string_view PrefixOf(std::string_view qname);

// The local part of a qualified name ("mi" of "m:mi", or the whole name).
std::string_view LocalOf(std::string_view qname);

// Markup that carries nothing of the document, by its opening and closing bytes.
struct SkippedMarkup {
    std::string_view open;
    std::string_view close;
};

// A processing instruction or a comment (the XML declaration is a processing
// instruction to a reader that skips it) when text[at] starts one; otherwise an
// entry with empty open.
SkippedMarkup SkippedMarkupAt(std::string_view text, std::size_t at);

}  // namespace qff::xml
