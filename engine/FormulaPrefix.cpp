#include "engine/FormulaPrefix.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "engine/Utf8.h"
#include "engine/XmlText.h"

namespace qff {

namespace {

using xml::IsNameStart;
using xml::IsSpace;
using xml::LocalOf;
using xml::PrefixOf;

bool IsXmlChar(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Length of the well-formed UTF-8 sequence of an XML character at text[at]; 0 when
// there is none (a bad or cut-off sequence, or a character XML forbids).
std::size_t CharLength(std::string_view text, std::size_t at) {
    const Utf8Char c = DecodeUtf8(text, at);
    return c.valid && IsXmlChar(c.code) ? c.length : 0;
}

// Length of a complete entity or character reference at text[at] ('&'); 0 when it
// is cut off or not one XML knows without a document type.
std::size_t ReferenceLength(std::string_view text, std::size_t at) {
    const std::size_t semicolon = text.find(';', at);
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
        if (code > 0x10FFFF) {
            return 0;
        }
    }
    return IsXmlChar(code) ? semicolon - at + 1 : 0;
}

bool IsTokenElement(std::string_view qname) {
    static constexpr std::array<std::string_view, 7> kTokens = {"mi", "mn",     "mo",    "mtext",
                                                                "ms", "mspace", "mglyph"};
    return std::find(kTokens.begin(), kTokens.end(), LocalOf(qname)) != kTokens.end();
}

// A qualified name has at most one colon, with something on both sides of it.
bool IsQualifiedName(std::string_view qname) {
    const std::size_t colon = qname.find(':');
    if (colon == std::string_view::npos) {
        return true;
    }
    return colon != 0 && colon + 1 < qname.size() &&
           qname.find(':', colon + 1) == std::string_view::npos && IsNameStart(qname[colon + 1]);
}

struct OpenElement {
    std::string name;
    std::vector<std::string> prefixes;  // namespace prefixes it declares
};

// A point up to which the bytes are good XML, with what is open there.
struct Mark {
    std::size_t offset = 0;
    std::vector<OpenElement> open;
    int tokens = 0;  // complete formula token elements before offset
    bool rootClosed = false;
};

// Walks the bytes token by token, moving its mark after each complete one; the
// first fault (damage or the end of the bytes) ends the walk.
class PrefixWalk {
  public:
    explicit PrefixWalk(std::string_view text) : text_(text) {}

    void Run() {
        while (at_ < text_.size()) {
            if (!Step()) {
                return;
            }
        }
    }

    const Mark& Good() const { return good_; }
    const std::optional<Mark>& BeforeAnnotation() const { return beforeAnnotation_; }

  private:
    bool Starts(std::string_view what) const { return text_.substr(at_, what.size()) == what; }

    void Commit() {
        good_.offset = at_;
        good_.open = open_;
        good_.tokens = tokens_;
        good_.rootClosed = rootClosed_;
    }

    bool Inside() const { return !open_.empty(); }

    bool Step() {
        if (text_[at_] != '<') {
            return Inside() ? Text() : Space();
        }
        if (const xml::SkippedMarkup skipped = xml::SkippedMarkupAt(text_, at_);
            !skipped.open.empty()) {
            return SkipPast(skipped.open.size(), skipped.close);
        }
        if (Starts("<![CDATA[")) {
            return Inside() && SkipPast(9, "]]>");
        }
        if (Starts("<!DOCTYPE")) {
            return !rootSeen_ && DocType();
        }
        if (Starts("</")) {
            return EndTag();
        }
        return StartTag();
    }

    // Outside the root only white space may stand between the tokens.
    bool Space() {
        if (!IsSpace(text_[at_])) {
            return false;
        }
        ++at_;
        good_.offset = at_;
        return true;
    }

    bool Text() {
        const std::size_t length =
            text_[at_] == '&' ? ReferenceLength(text_, at_) : CharLength(text_, at_);
        if (length == 0) {
            return false;
        }
        at_ += length;
        good_.offset = at_;  // text leaves what is open unchanged
        return true;
    }

    // Skips a processing instruction, comment or CDATA section whose opening is `open`
    // bytes long.
    bool SkipPast(std::size_t open, std::string_view end) {
        const std::size_t found = text_.find(end, at_ + open);
        if (found == std::string_view::npos) {
            return false;
        }
        for (std::size_t i = at_; i < found;) {
            const std::size_t length = CharLength(text_, i);
            if (length == 0) {
                return false;
            }
            i += length;
        }
        at_ = found + end.size();
        Commit();
        return true;
    }

    // <!DOCTYPE ...>, with quoted literals and an internal subset in brackets.
    bool DocType() {
        char quote = 0;
        int depth = 0;
        for (std::size_t i = at_ + 9; i < text_.size(); ++i) {
            const char c = text_[i];
            if (quote != 0) {
                quote = c == quote ? 0 : quote;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                ++depth;
            } else if (c == ']') {
                --depth;
            } else if (c == '>' && depth <= 0) {
                at_ = i + 1;
                Commit();
                return true;
            } else if (c == '<' && depth <= 0) {
                return false;
            }
        }
        return false;
    }

    bool Declared(std::string_view prefix, const std::vector<std::string>& own) const {
        if (prefix.empty() || prefix == "xml") {
            return true;
        }
        if (std::find(own.begin(), own.end(), prefix) != own.end()) {
            return true;
        }
        for (const OpenElement& element : open_) {
            if (std::find(element.prefixes.begin(), element.prefixes.end(), prefix) !=
                element.prefixes.end()) {
                return true;
            }
        }
        return false;
    }

    bool StartTag() {
        if (rootClosed_) {
            return false;  // a second root is not XML
        }
        std::size_t i = at_ + 1;
        const std::string_view name = xml::NameAt(text_, i);
        if (name.empty() || !IsQualifiedName(name)) {
            return false;
        }
        OpenElement element{std::string(name), {}};
        std::vector<std::string_view> attributes;
        while (true) {
            const std::size_t before = i;
            i = xml::SkipSpace(text_, i);
            if (i >= text_.size()) {
                return false;
            }
            if (text_[i] == '>' ||
                (text_[i] == '/' && i + 1 < text_.size() && text_[i + 1] == '>')) {
                break;
            }
            if (i == before) {
                return false;  // attributes are separated by white space
            }
            const std::string_view attribute = xml::NameAt(text_, i);
            if (attribute.empty() || !IsQualifiedName(attribute) ||
                std::find(attributes.begin(), attributes.end(), attribute) != attributes.end()) {
                return false;
            }
            i = xml::SkipSpace(text_, i);
            if (i >= text_.size() || text_[i] != '=') {
                return false;
            }
            ++i;
            i = xml::SkipSpace(text_, i);
            if (i >= text_.size() || (text_[i] != '"' && text_[i] != '\'')) {
                return false;
            }
            const char quote = text_[i++];
            while (i < text_.size() && text_[i] != quote) {
                if (text_[i] == '<') {
                    return false;
                }
                const std::size_t length =
                    text_[i] == '&' ? ReferenceLength(text_, i) : CharLength(text_, i);
                if (length == 0) {
                    return false;
                }
                i += length;
            }
            if (i >= text_.size()) {
                return false;
            }
            ++i;
            attributes.push_back(attribute);
            if (PrefixOf(attribute) == "xmlns") {
                element.prefixes.emplace_back(LocalOf(attribute));
            }
        }
        if (!Declared(PrefixOf(name), element.prefixes)) {
            return false;
        }
        for (const std::string_view attribute : attributes) {
            if (PrefixOf(attribute) != "xmlns" &&
                !Declared(PrefixOf(attribute), element.prefixes)) {
                return false;
            }
        }
        const bool empty = text_[i] == '/';
        if (LocalOf(name) == "annotation" && !empty && !beforeAnnotation_) {
            beforeAnnotation_ = good_;
        }
        at_ = i + (empty ? 2 : 1);
        rootSeen_ = true;
        if (empty) {
            tokens_ += IsTokenElement(name) ? 1 : 0;
            rootClosed_ = open_.empty();
        } else {
            open_.push_back(std::move(element));
        }
        Commit();
        return true;
    }

    bool EndTag() {
        if (open_.empty()) {
            return false;
        }
        std::size_t i = at_ + 2;
        const std::string_view name = xml::NameAt(text_, i);
        i = xml::SkipSpace(text_, i);
        if (name != open_.back().name || i >= text_.size() || text_[i] != '>') {
            return false;
        }
        if (LocalOf(name) == "annotation") {
            beforeAnnotation_.reset();  // it survived whole
        }
        tokens_ += IsTokenElement(name) ? 1 : 0;
        open_.pop_back();
        rootClosed_ = open_.empty();
        at_ = i + 1;
        Commit();
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::vector<OpenElement> open_;
    int tokens_ = 0;
    bool rootSeen_ = false;
    bool rootClosed_ = false;
    Mark good_;
    std::optional<Mark> beforeAnnotation_;
};

}  // namespace

std::optional<std::string> RebuildFormulaPrefix(std::string_view bytes) {
    PrefixWalk walk(bytes);
    walk.Run();
    // A cut annotation goes whole: the walk stopped inside it.
    const Mark& mark = walk.BeforeAnnotation() ? *walk.BeforeAnnotation() : walk.Good();
    if (mark.tokens == 0 || (mark.open.empty() && !mark.rootClosed)) {
        return std::nullopt;
    }
    std::string document(bytes.substr(0, mark.offset));
    for (auto element = mark.open.rbegin(); element != mark.open.rend(); ++element) {
        document += "</" + element->name + ">";
    }
    return document;
}

}  // namespace qff
