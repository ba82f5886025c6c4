/*
 * Compares names and finds their extensions using ASCII-only case folding, so results never depend
 * on the locale.
 */
#include "engine/AsciiText.h"

#include <algorithm>

namespace qff {

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // The four-iterator std::equal returns false when the lengths differ, so "zip" never matches
    // "zipx".
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return FoldAsciiCase(x) == FoldAsciiCase(y); });
}

std::string_view ExtensionOf(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.rfind('/');
    // A dot before the last slash belongs to a folder: "a.b/c" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return {};
    }
    return name.substr(dot + 1);
}

bool HasExtension(std::string_view name, std::initializer_list<std::string_view> extensions) {
    if (name.rfind('.') == std::string_view::npos) {
        return false;
    }
    const std::string_view extension = ExtensionOf(name);
    return std::any_of(extensions.begin(), extensions.end(), [&](std::string_view known) {
        return EqualsIgnoringAsciiCase(extension, known);
    });
}

}  // namespace qff
