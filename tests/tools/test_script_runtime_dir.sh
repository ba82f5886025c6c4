#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# tools/test.sh and the runtime folder Qt wants: one it makes goes when it ends (also
# when a test fails); a caller's own is used as it is, its mode untouched.
# Runs the real script with cmake, ctest and tools/deps.sh stubbed out, so nothing is
# built or installed. Usage: test_script_runtime_dir.sh SOURCE_DIR
set -euo pipefail
src="$1"
work="$(mktemp -d)"
trap 'rm -rf -- "$work"' EXIT
mkdir "$work/bin"
# Each stub notes the runtime folder it was given and whether it was a private folder.
cat >"$work/bin/cmake" <<'STUB'
#!/bin/sh
printf '%s %s\n' "$XDG_RUNTIME_DIR" "$(stat -c %a "$XDG_RUNTIME_DIR" 2>/dev/null || echo none)" >>"$QFF_STUB_LOG"
STUB
cat >"$work/bin/ctest" <<'STUB'
#!/bin/sh
printf '%s %s\n' "$XDG_RUNTIME_DIR" "$(stat -c %a "$XDG_RUNTIME_DIR" 2>/dev/null || echo none)" >>"$QFF_STUB_LOG"
exit "${QFF_STUB_CTEST_STATUS:-0}"
STUB
cat >"$work/bin/bash" <<'STUB'
#!/bin/sh
[ "$1" = tools/deps.sh ] && exit 0
exec /bin/bash "$@"
STUB
chmod +x "$work/bin/"*

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

run() {  # run EXPECTED_STATUS [VAR=VALUE...]: runs tools/test.sh without sanitizer builds
    local expected="$1"
    shift
    : >"$work/log"
    local status=0
    env "$@" PATH="$work/bin:$PATH" QFF_STUB_LOG="$work/log" QFF_SANITIZERS=0 \
        /bin/bash "$src/tools/test.sh" >"$work/out" 2>&1 || status=$?
    [ "$status" = "$expected" ] || { cat "$work/out" >&2; fail "exit status $status, not $expected"; }
    [ -s "$work/log" ] || fail "the stubs were never called"
}

# No runtime folder given: a private one is made, used by every step, and removed.
for ctest_status in 0 1; do
    run "$ctest_status" -u XDG_RUNTIME_DIR QFF_STUB_CTEST_STATUS="$ctest_status"
    [ "$(sort -u "$work/log" | wc -l)" = 1 ] || fail "steps saw different folders: $(cat "$work/log")"
    read -r made mode <"$work/log"
    [ "$mode" = 700 ] || fail "the made folder $made has mode $mode"
    [ ! -e "$made" ] || fail "the made folder $made was left behind (ctest status $ctest_status)"
done

# The caller's own folder: used, left in place, its mode untouched.
mkdir "$work/mine"
chmod 755 "$work/mine"
run 0 XDG_RUNTIME_DIR="$work/mine"
[ "$(sort -u "$work/log")" = "$work/mine 755" ] || fail "steps saw: $(cat "$work/log")"
[ -d "$work/mine" ] || fail "the caller's folder was removed"
[ "$(stat -c %a "$work/mine")" = 755 ] || fail "the caller's folder was changed to $(stat -c %a "$work/mine")"
echo "ok"
