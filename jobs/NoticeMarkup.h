#pragma once

#include <string>
#include <string_view>

namespace qff::markup {

// Notices are markup, and the renderer replaces entities one after another: "&amp;lt;"
// comes out as "<", so "&amp;" cannot protect a name. A name put into a notice therefore
// has "<" written as "&lt;" and "&" cut off from what follows by an empty tag ("&<>"),
// which the renderer drops. Everything else stays as it is.
std::string Escape(std::string_view text);

// The inverse, for a reader without the renderer: the text a notice shows. "<br>" is a
// line break, other tags are dropped, "&lt;" is "<"; any other "&" is itself, so
// PlainText(Escape(name)) == name for every name.
std::string PlainText(std::string_view markup);

}  // namespace qff::markup
