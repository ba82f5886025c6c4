#!/usr/bin/env bash
# Fails when a C++ file of the tree is not formatted as .clang-format says; prints the
# places. Run by tools/test.sh; `clang-format -i FILE` mends a file.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
else
    find app bench cli controls engine feedback fuzz htmlbox jobs res tests view \
        \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format --dry-run -Werror
fi
