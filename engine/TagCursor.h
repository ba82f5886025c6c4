#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// Walking the markup of a formula body: what starts at a '<', a document type
// declaration's length, one attribute, and a cursor that hands over the markup of a
// text piece by piece. They look at bytes only and allocate nothing. Any thread.
namespace qff::xml {

// What the bytes at an offset start.
enum class Markup {
    kText,         // no '<'
    kInstruction,  // "<?" (the XML declaration too)
    kComment,      // "<!--"
    kCData,        // "<![CDATA["
    kDocType,      // "<!DOCTYPE"
    kDeclaration,  // any other "<!"
    kEndTag,       // "</"
    kStartTag,     // any other '<' (a start or empty-element tag)
};
Markup MarkupAt(std::string_view text, std::size_t at);

// The length of the document type declaration at text[at] ("<!DOCTYPE", its literals
// quoted, without an internal subset): up to and with its '>'; 0 when there is none.
std::size_t DocTypeLength(std::string_view text, std::size_t at);

// One attribute as it stands in a tag.
struct Attribute {
    std::string_view name;
    std::string_view value;  // between the quotes, references not resolved
};

// Reads `name S? = S? "value"` (or 'value') at text[at], moving at past its closing
// quote; nothing when none stands there (at is then left anywhere).
std::optional<Attribute> AttributeAt(std::string_view text, std::size_t& at);

// How a TagCursor reads what it meets. The defaults read names as XML and end a tag
// at its first '>'.
struct TagRules {
    // A tag ends at the first '>' outside a quoted value (otherwise at the first '>').
    bool quotedValues = false;
    // Names are XML names (a tag without one cannot be read); otherwise a start tag's
    // name runs up to white space, '/' or '>' and an end tag's up to its '>'.
    bool xmlNames = true;
    // The close of a processing instruction or a comment is looked for from its '<'
    // on (so "<?>" and "<!-->" close themselves); otherwise after its opening bytes.
    bool closeFromStart = false;
    // What becomes of markup starting "<!" other than a comment.
    enum class Declarations {
        kUnreadable,  // none can be read
        kDocType,     // a document type declaration (DocTypeLength) is skipped
        kUpToClose,   // a CDATA section is skipped to its "]]>", any other to its '>'
    };
    Declarations declarations = Declarations::kUnreadable;
};

// One piece of markup a TagCursor met: a tag, or markup it skips (a processing
// instruction, a comment, a document type declaration, a CDATA section as TagRules
// have them).
struct Tag {
    enum class Kind { kStart, kEnd, kEmpty, kSkipped };
    Kind kind = Kind::kSkipped;
    std::size_t from = 0;     // its '<'
    std::size_t to = 0;       // just past its last byte
    std::string_view name;    // a tag's qualified name ("m:mi"); empty for skipped markup
    std::size_t nameEnd = 0;  // where a tag's name ends: its attributes follow

    std::string_view Prefix() const;  // "m" of "m:mi"; empty without one
    std::string_view Local() const;   // "mi" of "m:mi" or of "mi"
};

// Walks the markup of text from its start, one piece after the other, by TagRules:
// text between them holds no '<'. Next() stops at the end of the text or at the first
// '<' that starts nothing the rules read (cut off, no name, unknown). Whether start
// and end tags match is the caller's affair.
class TagCursor {
  public:
    explicit TagCursor(std::string_view text, TagRules rules = {});

    // Moves to the next piece of markup; false when there is none (see Stop()).
    bool Next();
    // The piece Next() moved to.
    const Tag& Current() const { return tag_; }
    // The text between the previous piece (or the start) and the current one, or the
    // stop once Next() returned false.
    std::string_view TextBefore() const;
    // The text after the current piece up to the next '<' or the end.
    std::string_view TextAfter() const;
    // Once Next() returned false: where reading stopped, the '<' that could not be
    // read or the end of the text; and whether it was the end.
    std::size_t Stop() const { return stop_; }
    bool Ended() const { return stop_ == text_.size(); }

  private:
    bool ReadTag(std::size_t at, bool end);
    bool Skip(std::size_t at, std::size_t openLength, std::string_view close);

    std::string_view text_;
    TagRules rules_;
    Tag tag_;
    std::size_t before_ = 0;  // where the text before the current piece starts
    std::size_t at_ = 0;      // where reading goes on
    std::size_t stop_ = std::string_view::npos;
};

}  // namespace qff::xml
