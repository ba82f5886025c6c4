/*
 * Byte-level XML helpers: skipping white space, reading names by decoding UTF-8 against the name
 * ranges, splitting qualified names at their first colon, and telling whether a processing
 * instruction or a comment starts at an offset.
 */
#include "engine/XmlText.h"

#include "engine/Utf8.h"

namespace qff::xml {

std::size_t SkipSpace(std::string_view text, std::size_t at) {
    while (at < text.size() && IsSpace(text[at])) {
        ++at;
    }
    return at;
}

std::string_view NameAt(std::string_view text, std::size_t& at) {
    const std::size_t start = at;
    std::size_t i = at;
    while (i < text.size()) {
        const Utf8Char c = DecodeUtf8(text, i);
        // The first character is checked against the start ranges and later ones against the wider
        // ones, so "1a" reads nothing while "a1" reads both.
        if (!c.valid || !(i == start ? IsNameStartCode(c.code) : IsNameCode(c.code))) {
            break;
        }
        i += c.length;
    }
    at = i;
    return text.substr(start, i - start);
}

std::string_view PrefixOf(std::string_view qname) {
    // Only the first colon splits: "a:b:c" has prefix "a" and local part "b:c".
    const std::size_t colon = qname.find(':');
    return colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
}

std::string_view LocalOf(std::string_view qname) {
    const std::size_t colon = qname.find(':');
    return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

SkippedMarkup SkippedMarkupAt(std::string_view text, std::size_t at) {
    static constexpr SkippedMarkup kSkipped[] = {{"<?", "?>"}, {"<!--", "-->"}};
    const std::string_view rest = text.substr(at < text.size() ? at : text.size());
    for (const SkippedMarkup& markup : kSkipped) {
        if (rest.substr(0, markup.open.size()) == markup.open) {
            return markup;
        }
    }
    return {};
}

}  // namespace qff::xml
