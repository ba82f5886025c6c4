#pragma once

namespace qff {

// The window program's command name: what it is started as, what its messages on the
// terminal begin with, and the name of its desktop entry, lock folder and socket. The
// name shown to people is version::kProduct.
inline constexpr char kProgramName[] = "quillmark-formula-fixer";

}  // namespace qff
