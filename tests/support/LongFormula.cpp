/*
 * Generates long, repeatable MathML formula documents with a StarMath annotation. GeneratedFormula
 * advances a linear congruential state once per term and passes it, with the term's index, to a
 * callback. The callback returns matching MathML and source text for that term. The three named
 * helpers differ only in seed, term count and term shape.
 */
#include "support/LongFormula.h"

namespace qff::test {

std::string GeneratedFormula(int terms, std::uint32_t seed,
                             const std::function<FormulaTerm(int, std::uint32_t)>& term) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"block\"><semantics><mrow>";
    std::string source;
    for (int index = 0; index < terms; ++index) {
        // The state moves on before the first term, so term 0 receives seed*1103515245+12345 and
        // not the seed itself. The arithmetic wraps modulo 2^32 because the state is uint32.
        seed = seed * 1103515245u + 12345u;
        const FormulaTerm made = term(index, seed);
        text += made.mathml;
        source += made.source;
    }
    // The closing 1 finishes the trailing "+" in both the MathML and the source. With zero terms
    // the row is just <mn>1</mn> and the source is "1".
    return text + "<mn>1</mn></mrow><annotation encoding=\"StarMath 5.0\">" + source +
           "1</annotation></semantics></math>";
}

std::string LongSumFormula(int terms) {
    return GeneratedFormula(terms, 12345, [](int, std::uint32_t random) {
        // The low eight bits are dropped, and the remainder keeps numbers in 0..99999.
        const std::string number = std::to_string((random >> 8) % 100000);
        return FormulaTerm{"<mn>" + number + "</mn><mo stretchy=\"false\">+</mo>", number + " + "};
    });
}

std::string PowerSumFormula(int terms) {
    return GeneratedFormula(terms, 4242, [](int, std::uint32_t random) {
        const std::string number = std::to_string((random >> 9) % 1000);
        return FormulaTerm{
            "<msup><mi>x</mi><mn>" + number + "</mn></msup><mo stretchy=\"false\">+</mo>",
            "x^" + number + " + "};
    });
}

std::string PolynomialFormula() {
    constexpr int kDegree = 120;
    return GeneratedFormula(kDegree, 7, [](int index, std::uint32_t random) {
        const std::string c = std::to_string((random >> 8) % 1000);
        // The exponent counts down from 120 at index 0 to 1 at index 119.
        const std::string k = std::to_string(kDegree - index);
        return FormulaTerm{"<mn>" + c +
                               "</mn><mo stretchy=\"false\">\xE2\x81\xA2</mo><msup><mi>x</mi><mn>" +
                               k + "</mn></msup><mo stretchy=\"false\">+</mo>",
                           c + "x^" + k + " + "};
    });
}

}  // namespace qff::test
