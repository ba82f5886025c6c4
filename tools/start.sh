#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
# Every option is set, never left to the cache: build/ is shared with tools/test.sh, and
# what one command leaves there must not change what the other builds. The compile
# flags are the same as the test command's, so switching between the two recompiles
# nothing.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQFF_WERROR=ON \
    -DQFF_WITH_QT=ON -DQFF_SANITIZE= -DQFF_FUZZ=OFF \
    -DQFF_BUILD_TESTS=OFF -DQFF_BUILD_BENCH=OFF
cmake --build build
if [ -x build/app/quillmark-formula-fixer ]; then
    exec build/app/quillmark-formula-fixer "$@"
fi
echo "The desktop window is not built yet. The batch front end is: build/cli/quillmark-fix --help"
echo "The tests run with: bash tools/test.sh"
