#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/Latin1.h"
#include "engine/Utf8.h"

namespace qff::test {
namespace {

// The one decoder every UTF-8 check of the program rests on: the manifest's names,
// the formula rebuild's text, the batch summary's JSON and the conversion to stored
// names. Each row is one sequence at the start of the text.
TEST(DecodeUtf8, AcceptsOnlyTheShortestFormOfRealCharacters) {
    struct Case {
        std::string_view bytes;
        bool valid;
        std::uint32_t code;  // when valid
        std::size_t length;  // bytes the sequence takes either way
    };
    const Case cases[] = {
        {"A", true, 0x41, 1},
        {std::string_view("\0", 1), true, 0, 1},
        {"\x7F", true, 0x7F, 1},
        {"\xC2\x80", true, 0x80, 2},
        {"\xC3\xA9", true, 0xE9, 2},
        {"\xDF\xBF", true, 0x7FF, 2},
        {"\xE0\xA0\x80", true, 0x800, 3},
        {"\xED\x9F\xBF", true, 0xD7FF, 3},
        {"\xEE\x80\x80", true, 0xE000, 3},
        {"\xEF\xBF\xBD", true, 0xFFFD, 3},
        {"\xF0\x90\x80\x80", true, 0x10000, 4},
        {"\xF4\x8F\xBF\xBF", true, 0x10FFFF, 4},
        // Overlong forms: whole in shape, so they take their length, but no character.
        {"\xC0\xAF", false, 0, 1},  // C0 and C1 never start a sequence
        {"\xC1\xBF", false, 0, 1},
        {"\xE0\x80\xAF", false, 0, 3},
        {"\xE0\x9F\xBF", false, 0, 3},
        {"\xF0\x80\x80\xAF", false, 0, 4},
        {"\xF0\x8F\xBF\xBF", false, 0, 4},
        // Surrogates and codes above U+10FFFF.
        {"\xED\xA0\x80", false, 0, 3},
        {"\xED\xBF\xBF", false, 0, 3},
        {"\xF4\x90\x80\x80", false, 0, 4},
        {"\xF5\x80\x80\x80", false, 0, 1},
        {"\xFF", false, 0, 1},
        // Stray continuation bytes, cut-off and broken sequences.
        {"\x80", false, 0, 1},
        {"\xBF", false, 0, 1},
        {"\xC3", false, 0, 1},
        {"\xE2\x82", false, 0, 1},
        {"\xF0\x9F\x98", false, 0, 1},
        {"\xC3\x41", false, 0, 1},
        {"\xE2\x82\x41", false, 0, 1},
    };
    for (const Case& c : cases) {
        const Utf8Char decoded = DecodeUtf8(c.bytes, 0);
        EXPECT_EQ(decoded.valid, c.valid) << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(decoded.length, c.length) << testing::PrintToString(std::string(c.bytes));
        if (c.valid) {
            EXPECT_EQ(decoded.code, c.code) << testing::PrintToString(std::string(c.bytes));
        }
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(IsValidUtf8(std::string("ok ") + std::string(c.bytes) + " ok"), c.valid)
            << testing::PrintToString(std::string(c.bytes));
    }
    EXPECT_TRUE(IsValidUtf8(""));
}

// Stored names are single bytes: everything beyond U+00FF, and every malformed
// sequence, becomes "?" (one per sequence whole in shape, one per stray byte).
TEST(Utf8ToLatin1, KeepsWhatFitsAndMarksTheRest) {
    struct Case {
        std::string_view text;
        std::string_view bytes;
        bool lossless;
    };
    const Case cases[] = {
        {"plain.xml", "plain.xml", true},
        {"caf\xC3\xA9", "caf\xE9", true},
        {"\xC2\x80\xC3\xBF", "\x80\xFF", true},
        {"\xC4\x80", "?", false},          // U+0100
        {"\xE2\x82\xAC!", "?!", false},    // the euro sign
        {"\xF0\x9F\x98\x80", "?", false},  // beyond the basic plane
        {"a\xE0\x80\xAF", "a?", false},    // an overlong "/"
        {"\xED\xA0\x80z", "?z", false},    // a surrogate
        {"\xC0\xAF", "??", false},         // C0 starts nothing: two stray bytes
        {"\xC3", "?", false},
        {"\x80x", "?x", false},
    };
    for (const Case& c : cases) {
        bool lossless = !c.lossless;
        EXPECT_EQ(Utf8ToLatin1(c.text, &lossless), c.bytes)
            << testing::PrintToString(std::string(c.text));
        EXPECT_EQ(lossless, c.lossless) << testing::PrintToString(std::string(c.text));
    }
}

}  // namespace
}  // namespace qff::test
