#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qff {

// The deepest element nesting (the root counting as 1) that a rebuilt formula without
// its StarMath annotation may have: the office suite builds such a formula from its
// MathML, and that import refuses deeper bodies. Measured with the office suite on
// nested rows, continued fractions and nested roots, with a margin (see the README).
inline constexpr std::size_t kDeepestFormulaWithoutSource = 48;

// How RebuildFormulaPrefix treats what it finds.
struct FormulaRebuildRules {
    // An annotation that survived whole is kept. False for bytes that failed their
    // check: a whole annotation from a damaged body may still be another formula's.
    bool keepAnnotation = true;
    // The deepest nesting kept when the result holds no annotation: the rebuild is cut
    // before the first element that would go deeper, as if the damage were there.
    std::size_t deepest = kDeepestFormulaWithoutSource;
    // Polled while walking; when it returns true the rebuild gives up (nothing).
    std::function<bool()> stopped;
};

// Rebuilds a well-formed formula document from the first bytes of a content.xml whose
// rest was lost or damaged. Keeps the longest prefix that is good XML 1.0 with
// namespaces (a strict declaration at offset 0, which is replaced by the standard one
// when it is damaged; comments without "--"; processing instructions whose target is
// a name other than "xml"; a document type declaration without an internal subset;
// then one root element with its attributes, text, references and CDATA sections;
// names checked on decoded UTF-8 against the name ranges; every prefix declared and
// none bound to ""), drops a dangling partial tag, attribute, reference or character,
// drops a token element (mi, mn, mo, mtext, ms, mspace, mglyph) that did not survive
// whole, and closes every element still open, innermost first. An annotation element
// that did not survive whole is dropped whole: a cut formula source would stand for
// another formula. A document that is complete comes back unchanged (when the rules
// allow its annotation and depth). Returns nothing when the kept part holds no
// complete token element: then nothing of the formula is worth showing. Linear in the
// size of bytes. Any thread.
std::optional<std::string> RebuildFormulaPrefix(std::string_view bytes,
                                                const FormulaRebuildRules& rules = {});

}  // namespace qff
