#pragma once

#include <cstddef>
#include <string_view>

// Small pieces of XML reading shared by the manifest check and the formula rebuild.
// They look at bytes only: no entities are resolved and nothing is allocated, and
// every one of them may be called from any thread.
namespace qff::xml {

// XML white space: space, tab, carriage return, line feed.
constexpr bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The first byte of a name: an ASCII letter, "_", ":" or any byte of a multi-byte
// UTF-8 character.
constexpr bool IsNameStart(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u == ':' || u >= 0x80;
}

// Any later byte of a name: a name start, a digit, "-" or ".".
constexpr bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The position of the first byte at or after at that is not white space.
std::size_t SkipSpace(std::string_view text, std::size_t at);

// The name that starts at text[at], moving at past it; empty (at unchanged) when no
// name starts there.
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
