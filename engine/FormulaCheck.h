#pragma once

#include <string_view>

namespace qff {

// Whether bytes are one whole formula document: good XML 1.0 with namespaces as
// RebuildFormulaPrefix reads it (it comes back unchanged, any white space after the
// root aside), whose root is a math element in the MathML namespace and whose every
// element is a MathML presentation or semantics element of that namespace. A body
// without any checksum left is taken as the package's own only when it passes this
// and its stream ran to its own end. Linear in the size of bytes. Any thread.
bool IsWholeMathDocument(std::string_view bytes);

}  // namespace qff
