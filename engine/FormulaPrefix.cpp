#include "engine/FormulaPrefix.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "engine/Utf8.h"
#include "engine/XmlText.h"

namespace qff {

namespace {

using xml::IsSpace;
using xml::LocalOf;
using xml::PrefixOf;

constexpr std::string_view kStandardDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
// A damaged declaration is looked for its end within this many bytes.
constexpr std::size_t kLongestDeclaration = 256;
// Steps between two looks at the stop flag.
constexpr unsigned kStepsBetweenPolls = 4096;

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

// Whether text[from, to) is all XML characters.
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

// A whole name (NameAt takes all of it) without a colon.
bool IsNcName(std::string_view name) {
    std::size_t at = 0;
    return !name.empty() && xml::NameAt(name, at).size() == name.size() &&
           name.find(':') == std::string_view::npos;
}

// A qualified name: one NCName, or two joined by a colon.
bool IsQualifiedName(std::string_view qname) {
    const std::size_t colon = qname.find(':');
    if (colon == std::string_view::npos) {
        return IsNcName(qname);
    }
    return IsNcName(qname.substr(0, colon)) && IsNcName(qname.substr(colon + 1));
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
               return lower(x) == lower(y);
           });
}

// Reads `name S? = S? "value"` of the declaration at text[i]; the value, or nothing.
std::optional<std::string_view> DeclarationPseudoAttribute(std::string_view text, std::size_t& i,
                                                           std::string_view name) {
    if (text.substr(i, name.size()) != name) {
        return std::nullopt;
    }
    i = xml::SkipSpace(text, i + name.size());
    if (i >= text.size() || text[i] != '=') {
        return std::nullopt;
    }
    i = xml::SkipSpace(text, i + 1);
    if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) {
        return std::nullopt;
    }
    const std::size_t close = text.find(text[i], i + 1);
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view value = text.substr(i + 1, close - i - 1);
    i = close + 1;
    return value;
}

// The length of a strict XML declaration (version 1.x, encoding UTF-8 when given,
// standalone yes or no when given) at the start of text; 0 when there is none.
std::size_t StrictDeclarationLength(std::string_view text) {
    std::size_t i = 5;  // "<?xml"
    std::size_t before = i;
    i = xml::SkipSpace(text, i);
    const auto version = DeclarationPseudoAttribute(text, i, "version");
    if (i == before || !version || version->size() < 3 || version->substr(0, 2) != "1." ||
        version->find_first_not_of("0123456789", 2) != std::string_view::npos) {
        return 0;
    }
    before = i;
    i = xml::SkipSpace(text, i);
    if (i > before && text.substr(i, 8) == "encoding") {
        const auto encoding = DeclarationPseudoAttribute(text, i, "encoding");
        if (!encoding ||
            !(EqualsIgnoringCase(*encoding, "UTF-8") || EqualsIgnoringCase(*encoding, "UTF8"))) {
            return 0;
        }
        before = i;
        i = xml::SkipSpace(text, i);
    }
    if (i > before && text.substr(i, 10) == "standalone") {
        const auto standalone = DeclarationPseudoAttribute(text, i, "standalone");
        if (!standalone || (*standalone != "yes" && *standalone != "no")) {
            return 0;
        }
        i = xml::SkipSpace(text, i);
    }
    return text.substr(i, 2) == "?>" ? i + 2 : 0;
}

// Where a fence (an mo with fence="true") stands in its row: an opening one is the
// row's left bracket, a closing one its right bracket. A fence without a form is an
// opening one as the row's first child and a closing one elsewhere, as MathML's
// default forms have it.
enum class Fence { kNone, kOpening, kClosing };

// The byte range of an opening fence among an element's children.
struct FenceRange {
    std::size_t from = 0;
    std::size_t to = 0;
};

// An open element: its name, how many prefixes it declared, what fence it is and where
// its start tag begins, how many children it has so far and the opening fences among
// them that no closing fence has answered yet.
struct OpenElement {
    std::string_view name;
    std::size_t declared = 0;
    Fence fence = Fence::kNone;
    std::size_t start = 0;
    std::size_t children = 0;
    std::vector<FenceRange> openFences;
};

// A point up to which the bytes are good XML: its offset, how many elements are open
// there and how many complete token elements lie before it.
struct Mark {
    std::size_t offset = 0;
    std::size_t depth = 0;
    std::size_t tokens = 0;
    bool rootClosed = false;
};

// Walks the bytes token by token, moving its mark after each complete one that lies
// outside a token element; the first fault (damage or the end of the bytes) ends the
// walk.
class PrefixWalk {
  public:
    PrefixWalk(std::string_view text, const FormulaRebuildRules& rules)
        : text_(text), rules_(rules) {}

    // False when the walk was stopped or the declaration cannot be read.
    bool Run() {
        if (!Declaration()) {
            return false;
        }
        unsigned steps = 0;
        while (at_ < text_.size()) {
            if (++steps == kStepsBetweenPolls) {
                steps = 0;
                if (rules_.stopped && rules_.stopped()) {
                    return false;
                }
            }
            if (!Step()) {
                break;
            }
        }
        return true;
    }

    // Where the kept part ends.
    Mark Kept() const {
        Mark mark = beforeAnnotation_ ? *beforeAnnotation_ : good_;
        if (!annotationKept_ && depthCut_ && depthCut_->offset < mark.offset) {
            mark = *depthCut_;
        }
        return mark;
    }

    // Whether Kept() is the last point the walk committed.
    bool KeptIsLast() const {
        return !beforeAnnotation_ &&
               (annotationKept_ || !depthCut_ || depthCut_->offset >= good_.offset);
    }

    // The elements open now, outermost first.
    const std::vector<OpenElement>& Open() const { return open_; }

    // How the document starts: the declaration as it stood, or the standard one in the
    // place of a damaged one, and where the rest of the bytes continue.
    std::string_view Head() const {
        return replaceDeclaration_ ? kStandardDeclaration : text_.substr(0, declarationEnd_);
    }
    std::size_t DeclarationEnd() const { return declarationEnd_; }

  private:
    bool Starts(std::string_view what) const { return text_.substr(at_, what.size()) == what; }

    void Commit() {
        if (tokenDepth_ > 0) {
            return;  // a token element counts only once it is whole
        }
        good_.offset = at_;
        good_.depth = open_.size();
        good_.tokens = tokens_;
        good_.rootClosed = rootClosed_;
    }

    bool Inside() const { return !open_.empty(); }

    // A declaration at offset 0 is kept when it is strict and replaced by the standard
    // one when it is damaged; it may stand nowhere else.
    bool Declaration() {
        // Whatever starts like one is taken for a declaration (formula bodies carry no
        // other processing instruction there): "<?xmlnversion=..." is a damaged one.
        if (text_.substr(0, 5) != "<?xml") {
            return true;
        }
        if (const std::size_t length = StrictDeclarationLength(text_); length != 0) {
            at_ = declarationEnd_ = length;
            Commit();
            return true;
        }
        const std::size_t end = text_.substr(0, kLongestDeclaration).find("?>");
        if (end == std::string_view::npos) {
            return false;
        }
        replaceDeclaration_ = true;
        at_ = declarationEnd_ = end + 2;
        Commit();
        return true;
    }

    bool Step() {
        if (text_[at_] != '<') {
            return Inside() ? Text() : Space();
        }
        if (Starts("<?")) {
            return ProcessingInstruction();
        }
        if (Starts("<!--")) {
            return Comment();
        }
        if (Starts("<![CDATA[")) {
            return Inside() && CData();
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
        Commit();
        return true;
    }

    bool Text() {
        if (Starts("]]>")) {
            return false;  // not allowed in text
        }
        const std::size_t length =
            text_[at_] == '&' ? ReferenceLength(text_, at_) : CharLength(text_, at_);
        if (length == 0) {
            return false;
        }
        at_ += length;
        Commit();  // text leaves what is open unchanged
        return true;
    }

    // <?target ...?>, the target a name other than "xml" in any case, without a colon.
    bool ProcessingInstruction() {
        std::size_t i = at_ + 2;
        const std::string_view target = xml::NameAt(text_, i);
        if (target.empty() || EqualsIgnoringCase(target, "xml") ||
            target.find(':') != std::string_view::npos || i >= text_.size()) {
            return false;
        }
        if (text_[i] != '?' && !IsSpace(text_[i])) {
            return false;
        }
        const std::size_t end = text_.find("?>", i);
        if (end == std::string_view::npos || !AllChars(text_, i, end)) {
            return false;
        }
        at_ = end + 2;
        Commit();
        return true;
    }

    // <!-- ... -->, with no "--" inside.
    bool Comment() {
        const std::size_t dashes = text_.find("--", at_ + 4);
        if (dashes == std::string_view::npos || dashes + 2 >= text_.size() ||
            text_[dashes + 2] != '>' || !AllChars(text_, at_ + 4, dashes)) {
            return false;
        }
        at_ = dashes + 3;
        Commit();
        return true;
    }

    bool CData() {
        const std::size_t end = text_.find("]]>", at_ + 9);
        if (end == std::string_view::npos || !AllChars(text_, at_ + 9, end)) {
            return false;
        }
        at_ = end + 3;
        Commit();
        return true;
    }

    // <!DOCTYPE name ...>, with quoted literals and no internal subset.
    bool DocType() {
        char quote = 0;
        for (std::size_t i = at_ + 9; i < text_.size(); ++i) {
            const char c = text_[i];
            if (quote != 0) {
                quote = c == quote ? 0 : quote;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                if (!AllChars(text_, at_, i)) {
                    return false;
                }
                at_ = i + 1;
                Commit();
                return true;
            } else if (c == '<' || c == '[') {
                return false;
            }
        }
        return false;
    }

    // What kind of fence an mo with fence="true" and this form is, as the next child of
    // the innermost open element.
    Fence FenceOf(std::string_view form) const {
        if (form == "prefix") {
            return Fence::kOpening;
        }
        if (form == "postfix") {
            return Fence::kClosing;
        }
        if (!form.empty() || open_.empty()) {
            return Fence::kNone;
        }
        return open_.back().children == 0 ? Fence::kOpening : Fence::kClosing;
    }

    // A whole child of parent, at range: an opening fence waits for its partner, a
    // closing fence answers the latest one waiting.
    static void Child(OpenElement& parent, Fence fence, FenceRange range) {
        ++parent.children;
        if (fence == Fence::kOpening) {
            parent.openFences.push_back(range);
        } else if (fence == Fence::kClosing && !parent.openFences.empty()) {
            parent.openFences.pop_back();
        }
    }

    bool Declared(std::string_view prefix) const {
        return prefix.empty() || prefix == "xml" || declared_.count(prefix) != 0;
    }

    void Declare(std::string_view prefix) { ++declared_[prefix]; }

    void Forget(std::string_view prefix) {
        const auto found = declared_.find(prefix);
        if (found != declared_.end() && --found->second == 0) {
            declared_.erase(found);
        }
    }

    bool StartTag() {
        if (rootClosed_) {
            return false;  // a second root is not XML
        }
        std::size_t i = at_ + 1;
        const std::string_view name = xml::NameAt(text_, i);
        if (name.empty() || !IsQualifiedName(name) || PrefixOf(name) == "xmlns") {
            return false;
        }
        std::vector<std::string_view>& attributes = attributes_;
        std::vector<std::string_view>& prefixes = prefixes_;
        attributes.clear();
        prefixes.clear();
        std::string_view fenceValue;
        std::string_view formValue;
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
            const std::size_t valueStart = i;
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
            const std::string_view value = text_.substr(valueStart, i - valueStart);
            ++i;
            attributes.push_back(attribute);
            if (LocalOf(attribute) == "fence") {
                fenceValue = value;
            } else if (LocalOf(attribute) == "form") {
                formValue = value;
            }
            if (PrefixOf(attribute) == "xmlns") {
                const std::string_view prefix = LocalOf(attribute);
                // No prefix may be bound to nothing, xmlns never, xml only to its own.
                if (value.empty() || prefix == "xmlns" ||
                    (prefix == "xml") != (value == kXmlNamespace)) {
                    return false;
                }
                prefixes.push_back(prefix);
            }
        }
        const auto declaredHere = [&](std::string_view prefix) {
            return std::find(prefixes.begin(), prefixes.end(), prefix) != prefixes.end() ||
                   Declared(prefix);
        };
        if (!declaredHere(PrefixOf(name))) {
            return false;
        }
        for (const std::string_view attribute : attributes) {
            if (PrefixOf(attribute) != "xmlns" && !declaredHere(PrefixOf(attribute))) {
                return false;
            }
        }
        const bool empty = text_[i] == '/';
        // An element deeper than the office suite imports ends what can be kept when
        // no annotation comes through whole.
        if (open_.size() + 1 > rules_.deepest && tokenDepth_ == 0 && !depthCut_) {
            depthCut_ = good_;
            if (!rules_.keepAnnotation) {
                return false;
            }
        }
        if (LocalOf(name) == "annotation" && !empty && !beforeAnnotation_ && tokenDepth_ == 0) {
            if (!rules_.keepAnnotation) {
                return false;
            }
            beforeAnnotation_ = good_;
            annotationAt_ = open_.size() + 1;
        }
        const Fence fence = tokenDepth_ == 0 && LocalOf(name) == "mo" && fenceValue == "true"
                                ? FenceOf(formValue)
                                : Fence::kNone;
        const std::size_t tagStart = at_;
        at_ = i + (empty ? 2 : 1);
        rootSeen_ = true;
        if (empty) {
            tokens_ += IsTokenElement(name) ? 1 : 0;
            rootClosed_ = open_.empty();
            if (!open_.empty()) {
                Child(open_.back(), fence, {tagStart, at_});
            }
        } else {
            for (const std::string_view prefix : prefixes) {
                Declare(prefix);
            }
            open_.push_back({name, prefixes.size(), fence, tagStart, 0, {}});
            tokenDepth_ += IsTokenElement(name) ? 1 : 0;
            // Remembered for EndTag, which forgets them again.
            declaredOrder_.insert(declaredOrder_.end(), prefixes.begin(), prefixes.end());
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
        if (LocalOf(name) == "annotation" && beforeAnnotation_ && open_.size() == annotationAt_) {
            beforeAnnotation_.reset();  // it survived whole
            annotationKept_ = true;
        }
        if (IsTokenElement(name)) {
            --tokenDepth_;
            ++tokens_;
        }
        for (std::size_t k = 0; k < open_.back().declared; ++k) {
            Forget(declaredOrder_.back());
            declaredOrder_.pop_back();
        }
        const Fence fence = open_.back().fence;
        const std::size_t start = open_.back().start;
        open_.pop_back();
        rootClosed_ = open_.empty();
        at_ = i + 1;
        if (!open_.empty() && tokenDepth_ == 0) {
            Child(open_.back(), fence, {start, at_});
        }
        Commit();
        return true;
    }

    std::string_view text_;
    const FormulaRebuildRules& rules_;
    std::size_t at_ = 0;
    std::vector<OpenElement> open_;
    std::map<std::string_view, std::size_t> declared_;  // prefix -> declarations open
    std::vector<std::string_view> declaredOrder_;       // every open declaration, in order
    std::vector<std::string_view> attributes_;          // of the start tag being read
    std::vector<std::string_view> prefixes_;            // it declares
    std::size_t tokens_ = 0;
    std::size_t tokenDepth_ = 0;  // token elements open
    std::size_t annotationAt_ = 0;
    bool rootSeen_ = false;
    bool rootClosed_ = false;
    bool replaceDeclaration_ = false;
    bool annotationKept_ = false;
    std::size_t declarationEnd_ = 0;
    Mark good_;
    std::optional<Mark> beforeAnnotation_;
    std::optional<Mark> depthCut_;
};

}  // namespace

std::optional<std::string> RebuildFormulaPrefix(std::string_view bytes,
                                                const FormulaRebuildRules& rules) {
    PrefixWalk walk(bytes, rules);
    if (!walk.Run()) {
        return std::nullopt;
    }
    const Mark mark = walk.Kept();
    if (mark.tokens == 0 || (mark.depth == 0 && !mark.rootClosed)) {
        return std::nullopt;
    }
    // The elements open at the mark. When it is the walk's last one, they are the first
    // of those open now: since then only a token element was opened (with whatever it
    // holds), and anything else would have moved the mark. Otherwise walking the kept
    // bytes again ends exactly there.
    const std::string_view kept = bytes.substr(0, mark.offset);
    std::optional<PrefixWalk> again;
    const std::vector<OpenElement>* open = &walk.Open();
    if (!walk.KeptIsLast()) {
        FormulaRebuildRules anyDepth = rules;
        anyDepth.deepest = SIZE_MAX;
        again.emplace(kept, anyDepth);
        if (!again->Run()) {
            return std::nullopt;
        }
        open = &again->Open();
    }
    if (open->size() < mark.depth) {
        return std::nullopt;
    }
    // An opening fence of a row that is cut before its closing one is left out: the
    // office suite would show it again on the row's right, mirrored, where the user's
    // closing bracket was lost.
    std::vector<FenceRange> unanswered;
    for (std::size_t k = 0; k < mark.depth; ++k) {
        const std::vector<FenceRange>& fences = (*open)[k].openFences;
        unanswered.insert(unanswered.end(), fences.begin(), fences.end());
    }
    if (unanswered.size() >= mark.tokens) {
        return std::nullopt;
    }
    std::sort(unanswered.begin(), unanswered.end(),
              [](const FenceRange& a, const FenceRange& b) { return a.from < b.from; });
    std::string document(walk.Head());
    std::size_t from = std::min(walk.DeclarationEnd(), kept.size());
    for (const FenceRange& fence : unanswered) {
        document.append(kept.substr(from, fence.from - from));
        from = fence.to;
    }
    document.append(kept.substr(from));
    for (std::size_t k = mark.depth; k > 0; --k) {
        document += "</";
        document += (*open)[k - 1].name;
        document += ">";
    }
    return document;
}

}  // namespace qff
