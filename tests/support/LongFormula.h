#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qff::test {

// One term of a generated formula: its MathML and its StarMath source.
struct FormulaTerm {
    std::string mathml;
    std::string source;
};

// A formula body of generated terms with its StarMath source, as the office suite
// writes it: the declaration, a block math root, semantics and a row holding the
// terms and a closing "1", then the annotation with the terms' source. term(index,
// random) makes each term from its index (0 first) and the next value of a fixed
// linear congruential generator started at seed, so the text never changes.
std::string GeneratedFormula(int terms, std::uint32_t seed,
                             const std::function<FormulaTerm(int, std::uint32_t)>& term);

// A sum of terms numbers of up to five digits: numbers deflate poorly, so the stream
// of a long one is several kilobytes and damage in its last part leaves a good start
// well before it.
std::string LongSumFormula(int terms);

// A sum of terms powers of x with three-digit exponents.
std::string PowerSumFormula(int terms);

// A polynomial of degree 120 with three-digit coefficients, invisible times between
// coefficient and power.
std::string PolynomialFormula();

}  // namespace qff::test
