#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The lexical rules of XML 1.0 with namespaces the formula rebuild checks bytes
// against: characters, references, qualified names and the XML declaration. They
// look at bytes only and allocate nothing. Any thread.
namespace qff::xml {

// Whether c is a character XML allows.
bool IsXmlChar(std::uint32_t c);

// Length of the well-formed UTF-8 sequence of an XML character at text[at]; 0 when
// there is none (a bad or cut-off sequence, or a character XML forbids).
std::size_t CharLength(std::string_view text, std::size_t at);

// Whether text[from, to) is all XML characters.
bool AllChars(std::string_view text, std::size_t from, std::size_t to);

// Length of a complete entity or character reference at text[at] ('&'); 0 when it
// is cut off or not one XML knows without a document type.
std::size_t ReferenceLength(std::string_view text, std::size_t at);

// A qualified name: one name without a colon, or two joined by a colon.
bool IsQualifiedName(std::string_view qname);

// The length of a strict XML declaration (version 1.x, encoding UTF-8 when given,
// standalone yes or no when given) at the start of text; 0 when there is none.
std::size_t StrictDeclarationLength(std::string_view text);

}  // namespace qff::xml
