#pragma once

#include <filesystem>
#include <string_view>

namespace qff {

// The media type of a formula package, as its mimetype member holds it (no line end).
inline constexpr std::string_view kFormulaMimetype = "application/vnd.oasis.opendocument.formula";

// Makes sure folder holds a mimetype file: when none was salvaged (nothing there, or
// a link), writes the formula package's type. A salvaged one is left exactly as it
// is. Returns true when a mimetype file is there afterwards. Never follows a link.
bool EnsureMimetype(const std::filesystem::path& folder);

}  // namespace qff
