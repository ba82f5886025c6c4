/*
 * Classifies markup by its opening bytes and walks a text piece by piece on that basis.
 * TagCursor::Next finds the next '<' and asks MarkupAt what it starts. It then either skips the
 * piece to its closing bytes (Skip, or DocTypeLength) or reads a tag (ReadTag). Both leave the
 * piece in tag_, and Next moves at_ to its end. The first '<' that cannot be read sets stop_; from
 * then on Next returns false and TextBefore runs up to that stop. TagRules, fixed at construction,
 * decide how tags end, how names are read and what becomes of "<!" markup.
 */
#include "engine/TagCursor.h"

#include "engine/XmlText.h"

namespace qff::xml {

Markup MarkupAt(std::string_view text, std::size_t at) {
    // An offset past the end clamps to an empty rest, which counts as text. Longer openings are
    // tested before shorter ones with the same start, so "<!--", "<![CDATA[" and "<!DOCTYPE" are
    // taken before the plain "<!".
    const std::string_view rest = text.substr(at < text.size() ? at : text.size());
    if (!rest.starts_with('<')) {
        return Markup::kText;
    }
    if (rest.starts_with("<?")) {
        return Markup::kInstruction;
    }
    if (rest.starts_with("<!--")) {
        return Markup::kComment;
    }
    if (rest.starts_with("<![CDATA[")) {
        return Markup::kCData;
    }
    if (rest.starts_with("<!DOCTYPE")) {
        return Markup::kDocType;
    }
    if (rest.starts_with("<!")) {
        return Markup::kDeclaration;
    }
    return rest.starts_with("</") ? Markup::kEndTag : Markup::kStartTag;
}

std::size_t DocTypeLength(std::string_view text, std::size_t at) {
    if (MarkupAt(text, at) != Markup::kDocType) {
        return 0;
    }
    char quote = 0;
    // Reading starts after the nine bytes of "<!DOCTYPE". A quoted literal hides '>', '[' and '<'.
    // Outside one, '[' (an internal subset) or '<' gives 0. For "<!DOCTYPE math>" at 0, the '>'
    // stands at 14, so the length is 15.
    for (std::size_t i = at + 9; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1 - at;
        } else if (c == '[' || c == '<') {
            return 0;
        }
    }
    return 0;
}

std::optional<Attribute> AttributeAt(std::string_view text, std::size_t& at) {
    const std::string_view name = NameAt(text, at);
    if (name.empty()) {
        return std::nullopt;
    }
    at = SkipSpace(text, at);
    if (at >= text.size() || text[at] != '=') {
        return std::nullopt;
    }
    at = SkipSpace(text, at + 1);
    if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) {
        return std::nullopt;
    }
    // The value closes at the next byte equal to its opening quote, so a value in double quotes
    // may hold single ones.
    const std::size_t close = text.find(text[at], at + 1);
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view value = text.substr(at + 1, close - at - 1);
    at = close + 1;
    return Attribute{name, value};
}

std::string_view Tag::Prefix() const {
    return PrefixOf(name);
}

std::string_view Tag::Local() const {
    return LocalOf(name);
}

TagCursor::TagCursor(std::string_view text, TagRules rules) : text_(text), rules_(rules) {}

std::string_view TagCursor::TextBefore() const {
    const std::size_t to = stop_ != std::string_view::npos ? stop_ : tag_.from;
    return text_.substr(before_, to - before_);
}

std::string_view TagCursor::TextAfter() const {
    const std::size_t next = text_.find('<', tag_.to);
    return text_.substr(tag_.to, next == std::string_view::npos ? next : next - tag_.to);
}

bool TagCursor::Next() {
    // Once stopped, the cursor stays stopped and keeps the same stop.
    if (stop_ != std::string_view::npos) {
        return false;
    }
    before_ = at_;
    const std::size_t at = text_.find('<', at_);
    if (at == std::string_view::npos) {
        stop_ = text_.size();
        return false;
    }
    bool read = false;
    switch (MarkupAt(text_, at)) {
        case Markup::kInstruction:
            read = Skip(at, 2, "?>");
            break;
        case Markup::kComment:
            read = Skip(at, 4, "-->");
            break;
        case Markup::kCData:
        case Markup::kDocType:
        case Markup::kDeclaration:
            // Under kUnreadable neither branch runs, so read stays false and the cursor stops at
            // this '<'.
            if (rules_.declarations == TagRules::Declarations::kUpToClose) {
                const bool cdata = MarkupAt(text_, at) == Markup::kCData;
                read = Skip(at, 1, cdata ? "]]>" : ">");
            } else if (rules_.declarations == TagRules::Declarations::kDocType) {
                const std::size_t length = DocTypeLength(text_, at);
                // tag_ is written even when the length is 0; read is then false, so the cursor
                // stops at this '<'.
                read = length != 0;
                tag_ = Tag{Tag::Kind::kSkipped, at, at + length, {}, at};
            }
            break;
        case Markup::kEndTag:
            read = ReadTag(at, true);
            break;
        default:
            read = ReadTag(at, false);
            break;
    }
    if (!read) {
        stop_ = at;
        return false;
    }
    at_ = tag_.to;
    return true;
}

bool TagCursor::Skip(std::size_t at, std::size_t openLength, std::string_view close) {
    // With closeFromStart, "<!-->" finds "-->" at at + 2 and ends at at + 5. Searched from at + 4,
    // those bytes are missed and the comment runs on to a later "-->".
    const std::size_t end = text_.find(close, rules_.closeFromStart ? at : at + openLength);
    if (end == std::string_view::npos) {
        return false;
    }
    tag_ = Tag{Tag::Kind::kSkipped, at, end + close.size(), {}, at};
    return true;
}

bool TagCursor::ReadTag(std::size_t at, bool end) {
    std::size_t nameAt = at + (end ? 2 : 1);
    std::size_t gt = std::string_view::npos;
    if (rules_.quotedValues) {
        char quote = 0;
        std::size_t i = at + 1;
        // A quote opens only outside another and closes only on the same byte, so a '>' inside
        // either kind of value does not end the tag. Running off the end leaves gt at npos.
        while (i < text_.size() && (quote != 0 || text_[i] != '>')) {
            if (quote != 0 && text_[i] == quote) {
                quote = 0;
            } else if (quote == 0 && (text_[i] == '"' || text_[i] == '\'')) {
                quote = text_[i];
            }
            ++i;
        }
        gt = i < text_.size() ? i : std::string_view::npos;
    }
    std::string_view name;
    if (rules_.xmlNames) {
        name = NameAt(text_, nameAt);
        if (!rules_.quotedValues) {
            // Without quoted values the tag ends at the first '>' after the name, even one inside
            // a value.
            gt = text_.find('>', nameAt);
        }
        if (name.empty()) {
            return false;
        }
    } else {
        if (!rules_.quotedValues) {
            gt = text_.find('>', nameAt);
        }
        if (gt == std::string_view::npos) {
            return false;
        }
        // An end tag's name runs up to its '>', so "</a >" is named "a ". A start tag's name stops
        // at white space, '/' or '>'.
        const std::size_t nameEnd = end ? gt : text_.find_first_of(" \t\r\n/>", nameAt);
        name = text_.substr(nameAt, nameEnd - nameAt);
        nameAt = nameEnd;
    }
    if (gt == std::string_view::npos) {
        return false;
    }
    Tag::Kind kind = Tag::Kind::kStart;
    if (end) {
        kind = Tag::Kind::kEnd;
    } else if (text_[gt - 1] == '/') {
        kind = Tag::Kind::kEmpty;
    }
    tag_ = Tag{kind, at, gt + 1, name, nameAt};
    return true;
}

}  // namespace qff::xml
