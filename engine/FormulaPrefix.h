#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qff {

// Rebuilds a well-formed formula document from the first bytes of a content.xml whose
// rest was lost or damaged. Keeps the longest prefix that is good XML (declaration,
// comments, processing instructions, a document type declaration, then one root
// element with its attributes, text, entities and CDATA sections; UTF-8 throughout,
// every prefix declared), drops a dangling partial tag, attribute, entity or
// character, and closes every element still open, innermost first. An annotation
// element that did not survive whole is dropped whole: a cut formula source would
// stand for another formula. A document that is complete comes back unchanged.
// Returns nothing when the kept part holds no complete formula token element (mi,
// mn, mo, mtext, ms, mspace, mglyph): then nothing of the formula is worth showing.
std::optional<std::string> RebuildFormulaPrefix(std::string_view bytes);

}  // namespace qff
