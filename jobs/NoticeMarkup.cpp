/*
 * Turns plain names into notice markup and notice markup back into the text a notice shows; the
 * two encodings mirror each other, so changing one needs the matching change in the other.
 */
#include "jobs/NoticeMarkup.h"

namespace qff::markup {

namespace {

constexpr std::string_view kLessThan = "&lt;";
constexpr std::string_view kLineBreak = "<br>";

}  // namespace

std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '<') {
            out += kLessThan;
        } else if (c == '&') {
            out += "&<>";
        } else {
            out += c;
        }
    }
    return out;
}

std::string PlainText(std::string_view markup) {
    std::string out;
    out.reserve(markup.size());
    for (std::size_t i = 0; i < markup.size();) {
        // Tested before the generic tag case, which would otherwise drop "<br>" instead of giving
        // a line break.
        if (markup.substr(i, kLineBreak.size()) == kLineBreak) {
            out += '\n';
            i += kLineBreak.size();
        } else if (markup[i] == '<') {
            // Example: Escape("&lt;") gives "&<>lt;"; here "&" is copied, "<>" is skipped as a
            // tag, then "lt;" is copied, so "&lt;" comes back whole.
            const std::size_t close = markup.find('>', i);
            // A "<" with no closing ">" drops the rest of the markup.
            i = close == std::string_view::npos ? markup.size() : close + 1;
        } else if (markup.substr(i, kLessThan.size()) == kLessThan) {
            out += '<';
            i += kLessThan.size();
        } else {
            out += markup[i++];
        }
    }
    return out;
}

}  // namespace qff::markup
