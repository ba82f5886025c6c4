#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/FormulaPrefix.h"

namespace qff {

// Walks the bytes token by token, moving its mark after each complete one that lies
// outside a token element; the first fault (damage or the end of the bytes) ends the
// walk.
class PrefixWalk {
  public:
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

    PrefixWalk(std::string_view text, const FormulaRebuildRules& rules)
        : text_(text), rules_(rules) {}

    // False when the walk was stopped or the declaration cannot be read.
    bool Run();

    // Where the kept part ends.
    Mark Kept() const;

    // Whether Kept() is the last point the walk committed.
    bool KeptIsLast() const;

    // The elements open now, outermost first.
    const std::vector<OpenElement>& Open() const { return open_; }

    // How the document starts: the declaration as it stood, or the standard one in the
    // place of a damaged one, and where the rest of the bytes continue.
    std::string_view Head() const;
    std::size_t DeclarationEnd() const { return declarationEnd_; }

  private:
    bool Starts(std::string_view what) const { return text_.substr(at_, what.size()) == what; }

    void Commit();

    bool Inside() const { return !open_.empty(); }

    // A declaration at offset 0 is kept when it is strict and replaced by the standard
    // one when it is damaged; it may stand nowhere else.
    bool Declaration();

    bool Step();

    // Outside the root only white space may stand between the tokens.
    bool Space();

    bool Text();

    // <?target ...?>, the target a name other than "xml" in any case, without a colon.
    bool ProcessingInstruction();

    // <!-- ... -->, with no "--" inside.
    bool Comment();

    bool CData();

    // <!DOCTYPE name ...>, with quoted literals and no internal subset.
    bool DocType();

    // What kind of fence an mo with fence="true" and this form is, as the next child of
    // the innermost open element.
    Fence FenceOf(std::string_view form) const;

    // A whole child of parent, at range: an opening fence waits for its partner, a
    // closing fence answers the latest one waiting.
    static void Child(OpenElement& parent, Fence fence, FenceRange range);

    bool Declared(std::string_view prefix) const;

    void Declare(std::string_view prefix) { ++declared_[prefix]; }

    void Forget(std::string_view prefix);

    bool StartTag();

    bool EndTag();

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

}  // namespace qff
