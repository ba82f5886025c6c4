// Decoding past the damage of a formula body whose every element carries the math:
// prefix, as older office suites write it (a document type declaration after the XML
// declaration, attributes prefixed too, often one element a line with an indent): it
// must give the original back as often as the plain layout does.
#include <gtest/gtest.h>

#include <iostream>
#include <random>

#include "engine/FormulaGapFill.h"
#include "engine/SalvageFormula.h"
#include "support/FormulaTokens.h"
#include "support/Zip.h"

namespace qff::test {
namespace {

// How a writer lays a formula body out.
struct Layout {
    const char* label;
    bool prefixed;  // math: on every element and attribute, with a document type
    bool indented;  // one element a line, indented by its depth
};

// A sum of products of powers and fractions with its StarMath source, in layout.
std::string Body(const Layout& layout, int terms) {
    const std::string m = layout.prefixed ? "math:" : "";
    const std::string a = layout.prefixed ? "math:" : "";
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    if (layout.prefixed) {
        text +=
            "<!DOCTYPE math:math PUBLIC \"-//OpenOffice.org//DTD Modified W3C MathML 1.01//EN\" "
            "\"math.dtd\">\n<math:math xmlns:math=\"http://www.w3.org/1998/Math/MathML\">";
    } else {
        text += "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"block\">";
    }
    int depth = 1;
    const auto line = [&](const std::string& element, int change = 0) {
        if (change < 0) {
            depth += change;
        }
        if (layout.indented) {
            text += "\n" + std::string(static_cast<std::size_t>(depth), ' ');
        }
        text += element;
        if (change > 0) {
            depth += change;
        }
    };
    const auto open = [&](const std::string& name) { line("<" + m + name + ">", 1); };
    const auto close = [&](const std::string& name) { line("</" + m + name + ">", -1); };
    const auto token = [&](const std::string& name, const std::string& value,
                           const std::string& attributes = "") {
        line("<" + m + name + attributes + ">" + value + "</" + m + name + ">");
    };
    open("semantics");
    open("mrow");
    std::string source;
    std::uint32_t seed = 4242;
    for (int i = 0; i < terms; ++i) {
        seed = seed * 1103515245u + 12345u;
        const std::string number = std::to_string((seed >> 9) % 100);
        const std::string name(1, static_cast<char>('a' + (seed >> 20) % 5));
        if (i % 3 == 2) {
            open("mfrac");
            token("mi", name, " " + a + "fontstyle=\"italic\"");
            token("mn", number);
            close("mfrac");
            source += "{" + name + "} over {" + number + "} + ";
        } else {
            open("msup");
            token("mi", name);
            token("mn", number);
            close("msup");
            source += name + "^" + number + " + ";
        }
        token("mo", "+", " " + a + "stretchy=\"false\"");
    }
    token("mn", "1");
    close("mrow");
    line("<" + m + "annotation " + a + "encoding=\"StarMath 5.0\">" + source + "1</" + m +
         "annotation>");
    close("semantics");
    line("</" + m + "math>");
    return text;
}

std::string Burst(std::string stream, std::size_t at, std::size_t length, std::mt19937& random) {
    for (std::size_t k = at; k < at + length && k < stream.size(); ++k) {
        stream[k] = static_cast<char>(random());
    }
    return stream;
}

// The tail of body from start, all of it literals.
ResumedTail TailOf(const std::string& body, std::size_t start) {
    ResumedTail tail;
    tail.start = start;
    tail.bytes = body.substr(start);
    tail.copies.assign(tail.bytes.size(), -1);
    return tail;
}

TEST(PrefixedResume, TheOpeningAndTheClosingRunsOfPrefixedBodiesAreFilled) {
    const std::string flat = Body({"prefixed", true, false}, 6);
    const std::string indented = Body({"prefixed, indented", true, true}, 6);
    // After "</math:mn>" of the second term: the term's closing run, then the next term.
    const auto after = [](const std::string& body, const std::string& what) {
        std::size_t at = 0;
        for (int k = 0; k < 2; ++k) {
            at = body.find(what, at) + what.size();
        }
        return at;
    };
    const std::size_t flatKeep = after(flat, "</math:mn>");
    const std::size_t indentedKeep = after(indented, "</math:mn>");
    // The tail starts with the line break before the next term.
    const std::size_t indentedStart = indented.find("</math:msup>", indentedKeep) + 12;
    struct Case {
        const char* label;
        const std::string& body;
        std::string prefix;   // what decoding from the start gave
        std::uint64_t known;  // how much of it is before the damage
        std::size_t start;    // where the tail starts
        bool taken;
    };
    const Case cases[] = {
        {"the opening with its document type lost", flat, "", 0, flat.find("<math:mrow>"), true},
        {"the indented opening lost", indented, "", 0, indented.find("\n  <math:mrow>"), true},
        {"a closing run", flat, flat.substr(0, flatKeep) + "<x>", flatKeep,
         flat.find("<math:m", flatKeep), true},
        {"an indented closing run", indented, indented.substr(0, indentedKeep) + "junk",
         indentedKeep, indentedStart, true},
        {"an indented closing run, its line break kept", indented,
         indented.substr(0, indentedKeep + 1), indentedKeep + 1, indentedStart, true},
        {"a token lost", flat, flat.substr(0, flatKeep), flatKeep,
         flat.find("</math:mi>", flatKeep), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FormulaGapFill gap(c.prefix, c.body.size(), Crc32(c.body));
        const ResumedTail tail = TailOf(c.body, c.start);
        EXPECT_TRUE(gap.Fillable(tail.start, c.known) || !c.taken);
        const std::optional<std::string> got = gap.Prove(tail, c.known);
        EXPECT_EQ(got.has_value(), c.taken);
        if (got) {
            EXPECT_EQ(*got, c.body);
        }
    }
}

// Bursts over the opening and over the closing runs of the MathML of one formula, laid
// out as each writer does: the prefixed layouts come back at least as often as the
// plain one, and never wrong.
TEST(PrefixedResume, EveryElementPrefixedComesBackAsOftenAsThePlainLayout) {
    const Layout layouts[] = {
        {"plain", false, false},
        {"prefixed", true, false},
        {"prefixed, indented", true, true},
    };
    std::vector<int> exact;
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.label);
        const std::string body = Body(layout, 24);
        int got = 0;
        int cases = 0;
        int wrong = 0;
        std::mt19937 random(61);
        for (const int level : {1, 6, 9}) {
            const std::string stream = RawDeflate(body, level);
            for (const double place : {0.06, 0.3}) {
                for (const std::size_t length : {2, 8}) {
                    const std::size_t at = static_cast<std::size_t>(place * stream.size());
                    const std::string bytes = Burst(stream, at, length, random);
                    FormulaBody damaged;
                    damaged.data = bytes;
                    damaged.crc = Crc32(body);
                    damaged.size = body.size();
                    const FormulaSalvage salvage = SalvageDeflatedFormula(damaged, {});
                    ++cases;
                    if (salvage.kind == SalvagedFormula::kExact) {
                        salvage.document == body ? ++got : ++wrong;
                    }
                }
            }
        }
        std::cout << layout.label << ": " << got << " of " << cases << " back whole\n";
        EXPECT_EQ(wrong, 0);
        exact.push_back(got);
    }
    EXPECT_GT(exact[0], 0);
    EXPECT_GE(exact[1], exact[0]);
    EXPECT_GE(exact[2], exact[0]);
}

}  // namespace
}  // namespace qff::test
