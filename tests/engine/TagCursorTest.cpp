/*
 * Checks the tag cursor that formula readers step through markup with. Each Next() yields a start,
 * end, empty or skipped piece with its byte span, until the text ends or a '<' cannot be read.
 * TagRules choose how odd markup reads, and the helpers AttributeAt, DocTypeLength and MarkupAt
 * read single pieces on their own.
 */
#include "engine/TagCursor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qff::xml {
namespace {

// The pieces a cursor reads, each as its kind and name ("<a", "</a", "<a/", "skip") with
// its span, then where it stopped ("end" or the offset of the '<' it could not read).
std::string Walk(std::string_view text, const TagRules& rules) {
    TagCursor cursor(text, rules);
    std::string walked;
    while (cursor.Next()) {
        const Tag& tag = cursor.Current();
        // Indexed by Tag::Kind's value, so it must keep that enum's order; an empty tag prints
        // like a start tag and gets its '/' added below.
        static constexpr const char* kKinds[] = {"<", "</", "<", "skip"};
        walked += kKinds[static_cast<int>(tag.kind)] + std::string(tag.name) +
                  (tag.kind == Tag::Kind::kEmpty ? "/" : "") + "@" + std::to_string(tag.from) +
                  "-" + std::to_string(tag.to) + " ";
    }
    return walked + (cursor.Ended() ? "end" : "stop@" + std::to_string(cursor.Stop()));
}

TEST(TagCursor, ReadsTagsAndSkipsWhatCarriesNoElement) {
    const std::string text =
        "<?xml version=\"1.0\"?>\n<m:math a='1'><!-- c --><mi>x</mi><mspace/>"
        "</m:math>\n";
    // Traced: the declaration takes bytes 0-21, the newline at 21 is text, the start tag runs
    // 22-36 and the comment 36-46, and the 'x' at 50 lies between <mi's end and </mi's start at
    // 51.
    EXPECT_EQ(Walk(text, {}),
              "skip@0-21 <m:math@22-36 skip@36-46 <mi@46-50 </mi@51-56 <mspace/@56-65 "
              "</m:math@65-74 end");
    TagCursor cursor(text);
    ASSERT_TRUE(cursor.Next() && cursor.Next());
    EXPECT_EQ(cursor.Current().Prefix(), "m");
    EXPECT_EQ(cursor.Current().Local(), "math");
    // nameEnd points just past the name, so the attributes and the closing '>' follow it.
    EXPECT_EQ(text.substr(cursor.Current().nameEnd, 7), " a='1'>");
    ASSERT_TRUE(cursor.Next() && cursor.Next() && cursor.Next());
    // Three steps on (comment, <mi, </mi), TextBefore gives the text between the previous piece
    // and the current one.
    EXPECT_EQ(cursor.TextBefore(), "x");
    EXPECT_EQ(cursor.Current().Local(), "mi");
}

// Each reader of formula bodies keeps the reading it has always had of odd markup: the
// damaged bytes of the gap filling are read loosely, a checked document strictly.
TEST(TagCursor, TheRulesDecideHowOddMarkupReads) {
    TagRules quoted;
    quoted.quotedValues = true;
    TagRules loose;
    loose.xmlNames = false;
    TagRules fromStart;
    fromStart.closeFromStart = true;
    TagRules docType;
    docType.declarations = TagRules::Declarations::kDocType;
    TagRules upToClose;
    upToClose.declarations = TagRules::Declarations::kUpToClose;
    // Traced: by default a quoted '>' still ends the tag (0-7), and '?>' or '-->' is searched only
    // after the opener, so '<?>x?>' skips all six bytes; closeFromStart searches from the '<' and
    // ends at 3 and 5; kUpToClose ends the DOCTYPE at its first '>' (15), leaving 15-18 as text.
    const struct {
        std::string_view text;
        TagRules rules;
        std::string_view walked;
    } cases[] = {
        {"<a b=\">\">", {}, "<a@0-7 end"},
        {"<a b=\">\">", quoted, "<a@0-9 end"},
        {"< a></>", {}, "stop@0"},
        {"< a></>", loose, "<@0-4 </@4-7 end"},
        {"<a></a x>", loose, "<a@0-3 </a x@3-9 end"},
        {"<a/", {}, "stop@0"},
        {"<?>x?>", {}, "skip@0-6 end"},
        {"<?>x?>", fromStart, "skip@0-3 end"},
        {"<!-->x-->", {}, "skip@0-9 end"},
        {"<!-->x-->", fromStart, "skip@0-5 end"},
        {"<!-- x", {}, "stop@0"},
        {"<!DOCTYPE m \"a>b\"><m/>", {}, "stop@0"},
        {"<!DOCTYPE m \"a>b\"><m/>", docType, "skip@0-18 <m/@18-22 end"},
        {"<!DOCTYPE m \"a>b\"><m/>", upToClose, "skip@0-15 <m/@18-22 end"},
        {"<!DOCTYPE m [<!ENTITY x \"y\">]><m/>", docType, "stop@0"},
        {"<![CDATA[<x>]]><m/>", docType, "stop@0"},
        {"<![CDATA[<x>]]><m/>", upToClose, "skip@0-15 <m/@15-19 end"},
        {"text only", {}, "end"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Walk(c.text, c.rules), c.walked) << c.text;
    }
}

TEST(TagCursor, AttributesAndDocumentTypesAreReadWhole) {
    std::size_t at = 0;
    const std::string_view tag = "xmlns:m = 'http://x' b=\"2\"";
    // Spaces around '=' are allowed, and 'at' moves past the value, leaving the next attribute
    // with its leading space.
    const std::optional<Attribute> first = AttributeAt(tag, at);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, "xmlns:m");
    EXPECT_EQ(first->value, "http://x");
    EXPECT_EQ(tag.substr(at), " b=\"2\"");
    // No '=', no value, an unquoted value, an unclosed quote or no name each give no attribute.
    for (const std::string_view bad : {"a", "a=", "a=b", "a=\"b", "=\"b\""}) {
        std::size_t from = 0;
        EXPECT_FALSE(AttributeAt(bad, from)) << bad;
    }
    // Counting from the given offset and stepping over the quoted '>' gives 31 bytes; an internal
    // subset or a missing '>' gives 0.
    EXPECT_EQ(DocTypeLength("x<!DOCTYPE m PUBLIC '>' \"m.dtd\">", 1), 31u);
    EXPECT_EQ(DocTypeLength("<!DOCTYPE m [ ]>", 0), 0u);
    EXPECT_EQ(DocTypeLength("<!DOCTYPE m", 0), 0u);
    EXPECT_EQ(MarkupAt("a<b", 1), Markup::kStartTag);
    EXPECT_EQ(MarkupAt("a<b", 0), Markup::kText);
    EXPECT_EQ(MarkupAt("<!ELEMENT", 0), Markup::kDeclaration);
}

}  // namespace
}  // namespace qff::xml
