#pragma once

#include <string_view>

namespace qff {

// Whether bytes are one whole formula document: good XML 1.0 with namespaces as
// RebuildFormulaPrefix reads it (it comes back unchanged, any white space after the
// root aside), whose root is a math element in the MathML namespace and whose every
// element is a MathML presentation or semantics element of that namespace, whose
// attributes with listed values (stretchy, fence, form, display...) take one of them;
// when it carries a StarMath annotation (its formula's source, written beside the
// MathML), every number (mn), text (mtext) and plain ASCII identifier (mi) the MathML
// shows must stand in it, in the same order: the two witness each other, so a digit
// changed in either is seen. A body without any
// checksum left is taken as the package's own only when it passes this
// and its stream ran to its own end. About linear in the size of bytes. Any thread.
bool IsWholeMathDocument(std::string_view bytes);

}  // namespace qff
