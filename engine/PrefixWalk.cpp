/*
 * Walks an XML formula body from its start, one markup construct per Step, and keeps in good_ the
 * last offset where everything read so far was well-formed. Along with that offset it keeps the
 * open depth, the number of finished token elements and whether the root has closed. The walk
 * stops at the first construct that does not parse. Namespace prefixes are tracked as counts in
 * declared_, and declaredOrder_ lets end tags undo them. The mark before an unfinished annotation
 * and the mark before the first element deeper than rules_.deepest are kept apart from good_.
 * Kept, KeptIsLast and Head read the state that Run leaves.
 */
#include "engine/PrefixWalk.h"

#include <algorithm>
#include <array>

#include "engine/AsciiText.h"
#include "engine/TagCursor.h"
#include "engine/XmlChars.h"
#include "engine/XmlText.h"

namespace qff {

namespace {

using xml::AllChars;
using xml::CharLength;
using xml::IsQualifiedName;
using xml::IsSpace;
using xml::LocalOf;
using xml::PrefixOf;
using xml::ReferenceLength;
using xml::StrictDeclarationLength;

// Head returns this in place of a declaration that was taken as damaged.
constexpr std::string_view kStandardDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
// A damaged declaration is looked for its end within this many bytes.
constexpr std::size_t kLongestDeclaration = 256;
// Steps between two looks at the stop flag.
constexpr unsigned kStepsBetweenPolls = 4096;

// Elements are matched by local name, whatever their prefix.
bool IsTokenElement(std::string_view qname) {
    static constexpr std::array<std::string_view, 7> kTokens = {"mi", "mn",     "mo",    "mtext",
                                                                "ms", "mspace", "mglyph"};
    return std::find(kTokens.begin(), kTokens.end(), LocalOf(qname)) != kTokens.end();
}

}  // namespace

// Returns false only when no declaration end can be found or when the walk is stopped. A step that
// fails ends the walk with true, leaving good_ at the last whole construct.
bool PrefixWalk::Run() {
    if (!Declaration()) {
        return false;
    }
    unsigned steps = 0;
    while (at_ < text_.size()) {
        // The stop flag is polled once every kStepsBetweenPolls steps rather than on every step.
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

// Uses the mark before an annotation that never closed, or otherwise good_. An earlier depth cut
// wins unless an annotation closed whole. For example, with good_ at 900, a depth cut at 400 and
// no annotation kept, the result is 400.
PrefixWalk::Mark PrefixWalk::Kept() const {
    Mark mark = beforeAnnotation_ ? *beforeAnnotation_ : good_;
    if (!annotationKept_ && depthCut_ && depthCut_->offset < mark.offset) {
        mark = *depthCut_;
    }
    return mark;
}

// True exactly when Kept() returns good_, the mark at the end of the walk.
bool PrefixWalk::KeptIsLast() const {
    return !beforeAnnotation_ &&
           (annotationKept_ || !depthCut_ || depthCut_->offset >= good_.offset);
}

std::string_view PrefixWalk::Head() const {
    return replaceDeclaration_ ? kStandardDeclaration : text_.substr(0, declarationEnd_);
}

void PrefixWalk::Commit() {
    // Inside a token element good_ stays at the end of the last whole construct, so a cut never
    // splits the content of an mi or mn.
    if (tokenDepth_ > 0) {
        return;  // a token element counts only once it is whole
    }
    good_.offset = at_;
    good_.depth = open_.size();
    good_.tokens = tokens_;
    good_.rootClosed = rootClosed_;
}

bool PrefixWalk::Declaration() {
    // Whatever starts like one is taken for a declaration (formula bodies carry no
    // other processing instruction there): "<?xmlnversion=..." is a damaged one.
    if (text_.substr(0, 5) != "<?xml") {
        // Without a declaration the walk starts at offset 0, with good_ still at its initial
        // value.
        return true;
    }
    if (const std::size_t length = StrictDeclarationLength(text_); length != 0) {
        at_ = declarationEnd_ = length;
        Commit();
        return true;
    }
    // A damaged declaration is accepted when "?>" appears within the first kLongestDeclaration
    // bytes, and Head then substitutes the standard one. Without "?>" in that range, the walk
    // fails.
    const std::size_t end = text_.substr(0, kLongestDeclaration).find("?>");
    if (end == std::string_view::npos) {
        return false;
    }
    replaceDeclaration_ = true;
    at_ = declarationEnd_ = end + 2;
    Commit();
    return true;
}

bool PrefixWalk::Step() {
    // Each case consumes one construct and returns false when that construct is not allowed where
    // it stands.
    switch (xml::MarkupAt(text_, at_)) {
        case xml::Markup::kText:
            // Outside the root element only white space is allowed, and it is taken one byte per
            // step.
            return Inside() ? Text() : Space();
        case xml::Markup::kInstruction:
            return ProcessingInstruction();
        case xml::Markup::kComment:
            return Comment();
        case xml::Markup::kCData:
            // CDATA sections are allowed only inside an element, and a DOCTYPE only before the
            // root element.
            return Inside() && CData();
        case xml::Markup::kDocType:
            return !rootSeen_ && DocType();
        case xml::Markup::kDeclaration:
            return false;  // no other declaration stands in a document without a subset
        case xml::Markup::kEndTag:
            return EndTag();
        case xml::Markup::kStartTag:
            break;
    }
    return StartTag();
}

bool PrefixWalk::Space() {
    if (!IsSpace(text_[at_])) {
        return false;
    }
    ++at_;
    Commit();
    return true;
}

// Text is consumed one character or reference at a time, so good_ can end partway through text, at
// the last whole character.
bool PrefixWalk::Text() {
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

bool PrefixWalk::ProcessingInstruction() {
    // The target starts right after "<?". A target named xml in any letter case, or one holding a
    // colon, is refused, and the target must be followed by '?' or white space.
    std::size_t i = at_ + 2;
    const std::string_view target = xml::NameAt(text_, i);
    if (target.empty() || EqualsIgnoringAsciiCase(target, "xml") ||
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

bool PrefixWalk::Comment() {
    // The scan for "--" starts right after "<!--". The first "--" found must be followed by '>',
    // so "<!-- a -- b -->" fails at the first pair of dashes.
    const std::size_t dashes = text_.find("--", at_ + 4);
    if (dashes == std::string_view::npos || dashes + 2 >= text_.size() ||
        text_[dashes + 2] != '>' || !AllChars(text_, at_ + 4, dashes)) {
        return false;
    }
    at_ = dashes + 3;
    Commit();
    return true;
}

bool PrefixWalk::CData() {
    // at_ + 9 skips the nine characters of "<![CDATA[".
    const std::size_t end = text_.find("]]>", at_ + 9);
    if (end == std::string_view::npos || !AllChars(text_, at_ + 9, end)) {
        return false;
    }
    at_ = end + 3;
    Commit();
    return true;
}

bool PrefixWalk::DocType() {
    const std::size_t length = xml::DocTypeLength(text_, at_);
    // Every character up to the final '>' of the DOCTYPE must be a legal character.
    if (length == 0 || !AllChars(text_, at_, at_ + length - 1)) {
        return false;
    }
    at_ += length;
    Commit();
    return true;
}

// An explicit form value decides the fence. With no form, the first child of its parent opens a
// fence and later children close one. Any other form value, or no open parent, gives no fence.
PrefixWalk::Fence PrefixWalk::FenceOf(std::string_view form) const {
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

// Fence ranges are stacked per parent. A closing fence pops the most recent opening fence; when
// none is open, the closing fence changes nothing, and opening fences that are never closed stay
// in openFences.
void PrefixWalk::Child(OpenElement& parent, Fence fence, FenceRange range) {
    ++parent.children;
    if (fence == Fence::kOpening) {
        parent.openFences.push_back(range);
    } else if (fence == Fence::kClosing && !parent.openFences.empty()) {
        parent.openFences.pop_back();
    }
}

// An empty prefix and the xml prefix always count as declared.
bool PrefixWalk::Declared(std::string_view prefix) const {
    return prefix.empty() || prefix == "xml" || declared_.count(prefix) != 0;
}

// declared_ counts how many open elements bind each prefix, so ending an inner rebinding leaves
// the outer binding in place.
void PrefixWalk::Forget(std::string_view prefix) {
    const auto found = declared_.find(prefix);
    if (found != declared_.end() && --found->second == 0) {
        declared_.erase(found);
    }
}

bool PrefixWalk::StartTag() {
    if (rootClosed_) {
        return false;  // a second root is not XML
    }
    std::size_t i = at_ + 1;
    const std::string_view name = xml::NameAt(text_, i);
    // Element names with the xmlns prefix are refused.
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
        // before is kept so the loop can require white space between attributes.
        const std::size_t before = i;
        i = xml::SkipSpace(text_, i);
        if (i >= text_.size()) {
            return false;
        }
        if (text_[i] == '>' || (text_[i] == '/' && i + 1 < text_.size() && text_[i + 1] == '>')) {
            break;
        }
        if (i == before) {
            return false;  // attributes are separated by white space
        }
        const std::optional<xml::Attribute> read = xml::AttributeAt(text_, i);
        if (!read || !IsQualifiedName(read->name) ||
            std::find(attributes.begin(), attributes.end(), read->name) != attributes.end()) {
            return false;
        }
        const std::string_view attribute = read->name;
        const std::string_view value = read->value;
        // Its value holds characters and references, no '<'.
        const std::size_t valueEnd = i - 1;
        for (std::size_t k = valueEnd - value.size(); k < valueEnd;) {
            if (text_[k] == '<') {
                return false;
            }
            const std::size_t length =
                text_[k] == '&' ? ReferenceLength(text_, k) : CharLength(text_, k);
            if (length == 0) {
                return false;
            }
            k += length;
        }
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
    // Prefixes bound on this same tag count even though they are not yet in declared_.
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
    // Only the first non-empty annotation outside tokens is tracked. annotationAt_ holds its depth
    // so that EndTag can tell its own closing tag apart.
    if (LocalOf(name) == "annotation" && !empty && !beforeAnnotation_ && tokenDepth_ == 0) {
        if (!rules_.keepAnnotation) {
            return false;
        }
        beforeAnnotation_ = good_;
        annotationAt_ = open_.size() + 1;
    }
    // A fence is recorded only for an mo element with fence="true" that stands outside any token
    // element.
    const Fence fence = tokenDepth_ == 0 && LocalOf(name) == "mo" && fenceValue == "true"
                            ? FenceOf(formValue)
                            : Fence::kNone;
    const std::size_t tagStart = at_;
    // at_ moves past "/>" for an empty tag, or past ">" otherwise.
    at_ = i + (empty ? 2 : 1);
    rootSeen_ = true;
    if (empty) {
        tokens_ += IsTokenElement(name) ? 1 : 0;
        // An empty element at the top level is a whole root, and it closes the root at once.
        rootClosed_ = open_.empty();
        if (!open_.empty()) {
            Child(open_.back(), fence, {tagStart, at_});
        }
    } else {
        // Prefixes are declared only for a non-empty element, because an empty element's scope
        // ends where it starts.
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

bool PrefixWalk::EndTag() {
    if (open_.empty()) {
        return false;
    }
    std::size_t i = at_ + 2;
    const std::string_view name = xml::NameAt(text_, i);
    i = xml::SkipSpace(text_, i);
    // The end tag must match the innermost open name exactly, prefix included.
    if (name != open_.back().name || i >= text_.size() || text_[i] != '>') {
        return false;
    }
    // The annotation has survived whole when its own end tag closes it at the depth recorded when
    // it opened.
    if (LocalOf(name) == "annotation" && beforeAnnotation_ && open_.size() == annotationAt_) {
        beforeAnnotation_.reset();  // it survived whole
        annotationKept_ = true;
    }
    // A token element counts toward tokens_ only when it closes.
    if (IsTokenElement(name)) {
        --tokenDepth_;
        ++tokens_;
    }
    // Exactly the prefixes this element declared are forgotten, in reverse order of declaration.
    for (std::size_t k = 0; k < open_.back().declared; ++k) {
        Forget(declaredOrder_.back());
        declaredOrder_.pop_back();
    }
    const Fence fence = open_.back().fence;
    const std::size_t start = open_.back().start;
    open_.pop_back();
    rootClosed_ = open_.empty();
    at_ = i + 1;
    // Elements that close inside a token element are not recorded as children of their parent.
    if (!open_.empty() && tokenDepth_ == 0) {
        Child(open_.back(), fence, {start, at_});
    }
    Commit();
    return true;
}

}  // namespace qff
