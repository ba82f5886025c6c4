#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds everything and runs every test with ctest; then again
# with sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh --tests
bash tools/check-format.sh
# Qt wants a private runtime folder. A caller's own is used as it is; one made here
# (mktemp -d: mode 700) goes again when the script ends, however it ends.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    made_runtime_dir="$(mktemp -d)"
    trap 'rm -rf -- "$made_runtime_dir"' EXIT
    export XDG_RUNTIME_DIR="$made_runtime_dir"
fi
# Every option is set, never left to the cache: tools/start.sh configures the same build/
# without tests. A run that finds no test fails (--no-tests=error) instead of passing.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQFF_WERROR=ON \
    -DQFF_WITH_QT=ON -DQFF_SANITIZE= -DQFF_FUZZ=OFF -DQFF_BUILD_TESTS=ON -DQFF_BUILD_BENCH=ON
cmake --build build
ctest --test-dir build --output-on-failure --no-tests=error -j2

# The same suite again under AddressSanitizer + UndefinedBehaviorSanitizer, and the plain
# C++ layers (engine, passes, batch front end) under ThreadSanitizer: Qt is not built for
# it and would only give false reports. The office-suite round trips run once, above.
# QFF_SANITIZERS=0 skips both (a quick local run).
if [ "${QFF_SANITIZERS:-1}" != "0" ]; then
    office='OfficeRoundTrip|SalvageCorpus'
    # Quoted inside the option: the sanitizers split their options at spaces, and the
    # checkout's path may hold one.
    export LSAN_OPTIONS="suppressions='$PWD/tools/lsan.supp'"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQFF_WERROR=ON \
        -DQFF_WITH_QT=ON -DQFF_SANITIZE="address,undefined" -DQFF_FUZZ=OFF \
        -DQFF_BUILD_TESTS=ON -DQFF_BUILD_BENCH=OFF
    cmake --build build-asan
    ctest --test-dir build-asan --output-on-failure --no-tests=error -j2 -LE office -E "$office"
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQFF_WERROR=ON \
        -DQFF_WITH_QT=OFF -DQFF_SANITIZE=thread -DQFF_FUZZ=OFF \
        -DQFF_BUILD_TESTS=ON -DQFF_BUILD_BENCH=OFF
    cmake --build build-tsan
    # The 100,000-member package is single-threaded and too slow under this sanitizer.
    ctest --test-dir build-tsan --output-on-failure --no-tests=error -j2 -LE office \
        -E "$office|ManyMembers"
fi
