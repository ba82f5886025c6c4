#pragma once

#include <initializer_list>
#include <string_view>

namespace qff {

// The ASCII lower-case form of c; every other byte (UTF-8 included) is left as it is.
// The program folds case this way wherever it compares names or extensions, so the
// result never depends on the locale. Any thread.
constexpr char FoldAsciiCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// ASCII case-insensitive equality, as the program compares extensions. Any thread.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// The extension of a file name or "/"-separated member name: what follows the last "."
// of its last part, without the dot; empty when that part has no dot. Any thread.
std::string_view ExtensionOf(std::string_view name);

// Whether name's extension (ExtensionOf) is one of extensions (given without the
// dot), compared without regard to ASCII case. Any thread.
bool HasExtension(std::string_view name, std::initializer_list<std::string_view> extensions);

}  // namespace qff
