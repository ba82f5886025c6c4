// Lengths, colours, attribute and declaration reading, style sheet, tables of names.
#include <gtest/gtest.h>

#include "htmlbox/CssStyleSheet.h"
#include "htmlbox/DefaultStyleSheet.h"
#include "htmlbox/HtmlColourNames.h"
#include "htmlbox/HtmlEntities.h"
#include "htmlbox/HtmlTagTable.h"
#include "htmlbox/HtmlTokenizer.h"
#include "htmlbox/HtmlValues.h"
#include "htmlbox/NameScanner.h"
#include "htmlbox/WordWrap.h"

namespace qff {
namespace {

TEST(ParseLength, UnitsPercentagesAndFontSizeSteps) {
    // With the context values 15, 15 and 96, 2em and 2ex give 30 and 1in gives 96. Other units go
    // through inches, and fractions are cut, not rounded: 1cm is 37.8, so 37; 10pt is 13.3, so 13;
    // 65% of 13 is 8.45, so 8.
    const LengthContext context{15, 15, 96};
    struct Case {
        const char* value;
        int current;
        bool fontSize;
        int expected;
    };
    // A sign is ignored for pixels, yet -50% gives 0. A bare number is pixels unless read as a
    // font size, where steps 3 and 7 give 12 and 36 and 8 stays 8. Unreadable input keeps the
    // current value, and an oversized one is clamped to kMaxLength.
    const Case cases[] = {
        {"", 7, false, 7},
        {"12px", 7, false, 12},
        {"+12px", 7, false, 12},
        {"-12px", 7, false, 12},
        {"2em", 7, false, 30},
        {"2ex", 7, false, 30},
        {"1in", 7, false, 96},
        {"1cm", 7, false, 37},
        {"10mm", 7, false, 37},
        {"10pt", 7, false, 13},
        {"9pt", 7, false, 12},
        {"1pc", 7, false, 16},
        {"50%", 20, false, 10},
        {"65%", 13, false, 8},
        {"125%", 13, false, 16},
        {"3", 7, false, 3},
        {"3", 7, true, 12},
        {"7", 7, true, 36},
        {"8", 7, true, 8},
        {"1.5em", 7, false, 22},
        {"abc", 7, false, 7},
        {"px", 7, false, 7},
        {"99999999px", 7, false, kMaxLength},
        {"-50%", 20, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseLength(QString::fromLatin1(c.value), c.current, context, c.fontSize),
                  c.expected)
            << c.value;
    }
}

TEST(ParseColour, HashDigitsNamesAndUnknownValues) {
    const ColourNameMap names = BuildColourNames(QPalette());
    struct Case {
        const char* value;
        bool parsed;
        ColorRef expected;
    };
    // The hash form puts red in the low byte, so "#ff9900" is 0x0099FF. Bare numbers read like C
    // literals: "0xFF0000" as hex, "010" as octal 8, "255" as red. Names match case-sensitively. A
    // failed parse leaves the colour untouched, which the 0x123456 starting value checks.
    const Case cases[] = {
        {"#ff9900", true, 0x0099FF},
        {"#FF9900", true, 0x0099FF},
        {"255", true, 0x0000FF},
        {"0xFF0000", true, 0xFF0000},
        {"010", true, 8},
        {"red", true, 0x0000FF},
        {"lightgrey", true, 0xD3D3D3},
        {"Red", false, 0},
        {"#ff990", false, 0},
        {"#gg0000", false, 0},
        {"", false, 0},
        {"transparent", false, 0},
    };
    for (const Case& c : cases) {
        ColorRef colour = 0x123456;
        EXPECT_EQ(ParseColour(QString::fromLatin1(c.value), names, colour), c.parsed) << c.value;
        EXPECT_EQ(colour, c.parsed ? c.expected : 0x123456u) << c.value;
    }
}

TEST(ColourNames, HundredAndSixtyEightNamesWithSystemColoursFromThePalette) {
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::Button, QColor(1, 2, 3));
    // System colour names take their values from the palette passed in, so "buttonface" and
    // "threedface" both get the Button colour set here.
    const ColourNameMap names = BuildColourNames(palette);
    EXPECT_EQ(names.size(), 168u);
    EXPECT_EQ(names.at(QStringLiteral("buttonface")), MakeColorRef(1, 2, 3));
    EXPECT_EQ(names.at(QStringLiteral("threedface")), MakeColorRef(1, 2, 3));
    EXPECT_EQ(names.at(QStringLiteral("gold")), MakeColorRef(0xFF, 0xD7, 0x00));
    EXPECT_EQ(names.at(QStringLiteral("brown")), MakeColorRef(0xA5, 0x2A, 0x2A));
    EXPECT_EQ(names.at(QStringLiteral("green")), MakeColorRef(0, 0x80, 0));
}

TEST(Entities, ThirteenInAscendingOrderSoAmpIsReplacedFirst) {
    ASSERT_EQ(HtmlEntities().size(), 13u);
    EXPECT_EQ(HtmlEntities().begin()->first, QStringLiteral("&amp;"));
    // "&amp;" sorts first in the ordered map, so it is replaced first: "&amp;lt;" becomes "&lt;"
    // and then "<<". Each entity is replaced once, so "&amp;amp;" ends as "&amp;".
    EXPECT_EQ(ReplaceEntities(QStringLiteral("&amp;lt;")), QStringLiteral("<<"));
    EXPECT_EQ(ReplaceEntities(QStringLiteral("&amp;amp;")), QStringLiteral("&amp;"));
    EXPECT_EQ(ReplaceEntities(QStringLiteral("&lt;b&gt;")), QStringLiteral("<<b>"));
}

TEST(TagTable, GroupNamesDecideWhatClosesWhat) {
    const auto& tags = HtmlTagTable();
    // Tags that share a group name close one another, as em and i do. Lookup matches lower-case
    // names only, and "p" has no entry.
    EXPECT_EQ(tags.at(QStringLiteral("em")).groupName, tags.at(QStringLiteral("i")).groupName);
    EXPECT_EQ(tags.at(QStringLiteral("bottom")).groupName, QStringLiteral("vcenter"));
    EXPECT_EQ(tags.at(QStringLiteral("middle")).groupName, QStringLiteral("vcenter"));
    EXPECT_EQ(tags.at(QStringLiteral("a")).groupName, QStringLiteral("link"));
    EXPECT_TRUE(tags.at(QStringLiteral("br")).groupName.isEmpty());
    EXPECT_EQ(tags.count(QStringLiteral("B")), 0u);
    EXPECT_EQ(tags.count(QStringLiteral("p")), 0u);
}

TEST(Tokenizer, RunsTagsEscapesAndDroppedLessThan) {
    const QString text = QStringLiteral("a<<b<br=2><font color=red>c</b>d<e");
    HtmlTokenizer tokenizer(text);
    std::vector<QString> seen;
    for (HtmlToken t = tokenizer.Next(); t.kind != HtmlToken::End; t = tokenizer.Next()) {
        seen.push_back(t.kind == HtmlToken::Text
                           ? QStringLiteral("T:") + t.text
                           : QStringLiteral("G:") + (t.closing ? QStringLiteral("/") : QString()) +
                                 t.name + QLatin1Char('|') + t.attributes);
    }
    // "<<" is an escaped "<" that stays in the text run. A tag's attributes are the raw text after
    // its name. A closing tag is flagged rather than named with "/". The "<" before "e" is never
    // followed by ">", so it is dropped and "d" joins "e".
    const std::vector<QString> expected = {"T:a<b", "G:br|=2", "G:font|color=red",
                                           "T:c",   "G:/b|",   "T:de"};
    EXPECT_EQ(seen, expected);
}

TEST(ReadAttributes, QuotedUnquotedAndBareNames) {
    const auto attributes =
        ReadAttributes(QStringLiteral("href=\"a b\" msg='c' width = 50% .x= y bare  class=cpp"));
    // Values may be double- or single-quoted, spaces around "=" are allowed, a name may start with
    // ".", and a bare name gets an empty value.
    const std::vector<HtmlAttribute> expected = {{"href", "a b"}, {"msg", "c"}, {"width", "50%"},
                                                 {".x", "y"},     {"bare", ""}, {"class", "cpp"}};
    EXPECT_EQ(attributes, expected);
}

// The one reading of names behind attributes, selectors and properties: where a name
// starts, where it stops, and where the reading goes on.
TEST(ScanName, SkipsToANameStartAndStopsAtASpaceOrItsStop) {
    const struct {
        const char* text;
        char stop;
        const char* name;
        int after;
    } cases[] = {
        {"  =;width=5", '=', "width", 9},
        {"a:b", ':', "a", 1},
        {"a:b", '=', "a:b", 3},
        {".x{y}", '{', ".x", 2},
        {"-_ 9pt :", ':', "9pt", 6},
        {"\"quoted\" x", '=', "quoted\"", 8},
        {" = ; ", '=', "", 5},
        {"", ':', "", 0},
    };
    // Spaces, "=", ";", "-", "_" and a leading quote are skipped up to a name start. The name ends
    // at a space or the stop, and i stays on that character: "  =;width=5" gives "width" with i at
    // 9, on the second "=". A stop other than ":" keeps ":" in the name.
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        int i = 0;
        EXPECT_EQ(ScanName(text, i, QLatin1Char(c.stop)), QString::fromUtf8(c.name)) << c.text;
        EXPECT_EQ(i, c.after) << c.text;
    }
}

TEST(StyleSheet, DefaultRulesAndDeclarations) {
    CssStyleSheet sheet;
    sheet.AddRules(DefaultStyleSheet());
    // Selectors are found regardless of case, and declarations come back in written order. Adding
    // "pre" again replaces its body rather than merging. A rule missing its closing brace is not
    // added. A list whose first declaration lacks a colon yields nothing.
    EXPECT_EQ(sheet.Rules().size(), 17u);
    ASSERT_NE(sheet.Find(QStringLiteral("PRE")), nullptr);
    const auto declarations = ReadDeclarations(*sheet.Find(QStringLiteral("pre")));
    const std::vector<CssDeclaration> expected = {
        {"font-size", "9pt"}, {"font-family", "courier"}, {"background-color", "#fbedbb"}};
    EXPECT_EQ(declarations, expected);
    sheet.AddRules(QStringLiteral("pre {color:red}\nbroken {color:"));
    EXPECT_EQ(*sheet.Find(QStringLiteral("pre")), QStringLiteral("color:red"));
    EXPECT_EQ(sheet.Find(QStringLiteral("broken")), nullptr);
    EXPECT_TRUE(ReadDeclarations(QStringLiteral("color red; size: 1")).empty());
}

TEST(WrapRun, BreakCharactersAndFallbacks) {
    // Every character is 10 pixels wide.
    const auto width = [](int n) { return n * 10; };
    struct Case {
        const char* run;
        int space;
        bool lineEmpty;
        const char* piece;
        const char* rest;
    };
    // At 10 pixels a character, "aaaa-bbbb" in 60 breaks after the hyphen, "a,b.c!d" in 45 after
    // ".", and spaces at a break belong to neither side. A run with no break point is cut hard on
    // an empty line, keeping at least one character even in 5 pixels, and moves whole to the next
    // line when the line already holds text.
    const Case cases[] = {
        {"short", 100, true, "short", ""},      {"aaaa-bbbb", 60, true, "aaaa-", "bbbb"},
        {"ab cd ef", 55, true, "ab cd", "ef"},  {"ab   cd", 35, false, "ab", "cd"},
        {"abcdefgh", 35, true, "abc", "defgh"}, {"abcdefgh", 35, false, "", "abcdefgh"},
        {"abcdefgh", 5, true, "a", "bcdefgh"},  {" abcdefgh", 35, true, " ab", "cdefgh"},
        {"a,b.c!d", 45, true, "a,b.", "c!d"},
    };
    for (const Case& c : cases) {
        const QString run = QString::fromLatin1(c.run);
        const WrapSplit split = WrapRun(run, c.space, c.lineEmpty, width, 1);
        EXPECT_EQ(run.left(split.pieceLength), QString::fromLatin1(c.piece))
            << c.run << " " << c.space;
        EXPECT_EQ(run.mid(split.restStart), QString::fromLatin1(c.rest)) << c.run << " " << c.space;
    }
}

}  // namespace
}  // namespace qff
