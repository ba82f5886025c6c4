// A rebuilt formula that ends inside a row with a stretchy bracket on its left (a
// matrix, a piecewise function, a system of equations) must not show that bracket a
// second time, mirrored, on the right where the user's closing bracket was lost: the
// opening fence whose partner did not survive is left out, everything else is kept.
#include <gtest/gtest.h>

#include <string>

#include "engine/FormulaPrefix.h"
#include "support/FormulaTokens.h"
#include "support/TestFiles.h"

namespace qff::test {
namespace {

const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"block\"><semantics><mrow>"
    "<mi>A</mi><mo stretchy=\"false\">=</mo>";
const std::string kClose = "</mrow></semantics></math>";

// The opening fence as the office suite writes it for `left <bracket>`.
std::string Opening(const std::string& bracket) {
    return "<mo fence=\"true\" form=\"prefix\" stretchy=\"true\">" + bracket + "</mo>";
}
std::string Closing(const std::string& bracket) {
    return "<mo fence=\"true\" form=\"postfix\" stretchy=\"true\">" + bracket + "</mo>";
}

const std::string kCells =
    "<mtable><mtr><mtd><mn>1</mn></mtd><mtd><mn>0</mn></mtd></mtr><mtr><mtd><mn>0</mn></mtd>";

TEST(FormulaFence, AnOpeningFenceCutOffFromItsPartnerIsLeftOut) {
    struct Case {
        const char* label;
        std::string cut;       // what follows kHead before the bytes end
        std::string expected;  // what follows kHead in the rebuilt document
    };
    const Case cases[] = {
        {"brackets", "<mrow>" + Opening("[") + kCells + "<mtd><mn>7",
         "<mrow>" + kCells + "<mtd></mtd></mtr></mtable></mrow>" + kClose},
        {"parentheses", "<mrow>" + Opening("(") + "<mi>a</mi><mo>+</mo><mi>b",
         "<mrow><mi>a</mi><mo>+</mo></mrow>" + kClose},
        {"braces",
         "<mrow>" + Opening("{") + kCells + "</mtr></mtable>" + Closing("}").substr(0, 20),
         "<mrow>" + kCells + "</mtr></mtable></mrow>" + kClose},
        {"none, empty element",
         "<mrow><mo fence=\"true\" form=\"prefix\" stretchy=\"true\"/><mi>x</mi>",
         "<mrow><mi>x</mi></mrow>" + kClose},
        {"none, empty content", "<mrow>" + Opening("") + "<mi>x</mi>",
         "<mrow><mi>x</mi></mrow>" + kClose},
        {"angle brackets by reference", "<mrow>" + Opening("&#x2329;") + "<mi>x</mi>",
         "<mrow><mi>x</mi></mrow>" + kClose},
        {"no form: the first child opens", "<mrow><mo fence=\"true\">|</mo><mi>x</mi>",
         "<mrow><mi>x</mi></mrow>" + kClose},
        // What survived whole shows as the user wrote it.
        {"a whole pair inside a cut row",
         "<mrow><mi>f</mi><mrow>" + Opening("(") + "<mi>x</mi>" + Closing(")") + "</mrow><mi>y",
         "<mrow><mi>f</mi><mrow>" + Opening("(") + "<mi>x</mi>" + Closing(")") + "</mrow></mrow>" +
             kClose},
        {"no form: a later fence answers",
         "<mrow><mo fence=\"true\">|</mo><mi>x</mi>"
         "<mo fence=\"true\">|</mo><mi>y",
         "<mrow><mo fence=\"true\">|</mo><mi>x</mi><mo fence=\"true\">|</mo></mrow>" + kClose},
        {"nested, both cut", "<mrow>" + Opening("{") + "<mrow>" + Opening("[") + "<mi>x</mi>",
         "<mrow><mrow><mi>x</mi></mrow></mrow>" + kClose},
        {"nested, the inner whole",
         "<mrow>" + Opening("{") + "<mrow>" + Opening("[") + "<mi>x</mi>" + Closing("]") +
             "</mrow><mi>y",
         "<mrow><mrow>" + Opening("[") + "<mi>x</mi>" + Closing("]") + "</mrow></mrow>" + kClose},
        // mfenced draws both of its brackets from its attributes: both are the user's.
        {"mfenced", "<mfenced open=\"[\" close=\"]\"><mi>x</mi><mi>y",
         "<mfenced open=\"[\" close=\"]\"><mi>x</mi></mfenced>" + kClose},
        // Not a fence: a prefix operator stays.
        {"a prefix operator", "<mrow><mo form=\"prefix\">-</mo><mi>x</mi><mo>+",
         "<mrow><mo form=\"prefix\">-</mo><mi>x</mi></mrow>" + kClose},
        {"a fence that is not one", "<mrow><mo fence=\"false\" form=\"prefix\">[</mo><mi>x</mi>",
         "<mrow><mo fence=\"false\" form=\"prefix\">[</mo><mi>x</mi></mrow>" + kClose},
    };
    TempDir dir;
    std::vector<std::filesystem::path> files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string got = RebuildFormulaPrefix(kHead + c.cut).value_or("nothing");
        EXPECT_EQ(got, kHead + c.expected);
        files.push_back(dir / ("case" + std::to_string(files.size()) + ".xml"));
        WriteFile(files.back(), got);
    }
    std::string why;
    EXPECT_TRUE(WellFormed(files, &why)) << why;
}

TEST(FormulaFence, PrefixedElementsAndAFenceAloneAreJudgedTheSame) {
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<math:math "
        "xmlns:math=\"http://www.w3.org/1998/Math/MathML\"><math:semantics><math:mrow>";
    const std::string prefixed =
        head +
        "<math:mi>M</math:mi><math:mrow><math:mo math:fence=\"true\" math:form=\"prefix\" "
        "math:stretchy=\"true\">(</math:mo><math:mi>a</math:mi><math:mi>b";
    EXPECT_EQ(RebuildFormulaPrefix(prefixed).value_or("nothing"),
              head +
                  "<math:mi>M</math:mi><math:mrow><math:mi>a</math:mi></math:mrow>"
                  "</math:mrow></math:semantics></math:math>");
    // When the fence is all that is left, nothing of the formula is worth showing.
    const std::string alone =
        "<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><mrow>" + Opening("[") + "<mi>x";
    EXPECT_FALSE(RebuildFormulaPrefix(alone).has_value());
}

}  // namespace
}  // namespace qff::test
