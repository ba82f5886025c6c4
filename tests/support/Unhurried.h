#pragma once

#include <chrono>

#include "engine/MendMember.h"

namespace qff::test {

// What a test gives a search for the original of a damaged body when it demands that
// the original comes back: all the time the search needs, so that the result does not
// hang on the machine's speed (a sanitizer build on a busy machine takes several times
// the pass's budgets). The search ends as soon as it has the original; the bound only
// keeps a search that has gone wrong from running for ever. What the pass's own
// budgets allow is a question of speed, measured where they are set.
inline constexpr std::chrono::milliseconds kUnhurried = std::chrono::minutes(2);

// The same for every search of one package's repair.
inline constexpr MendBudgets kUnhurriedBudgets{kUnhurried, kUnhurried, kUnhurried};

}  // namespace qff::test
