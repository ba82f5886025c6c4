#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# With tests built, every tool the tests run is required: hiding one of them (in a
# private mount namespace, so nothing else sees it) must make the configuration fail
# with a line naming it, never leave its test out silently.
#   configure_needs_test_tools.sh SOURCE_DIR
set -euo pipefail
src=$1
if ! unshare --mount --propagation private true 2> /dev/null; then
    echo "needs a private mount namespace (root)"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
mkdir "$work/empty"
# what the message names, and what hides it: a program under /dev/null, a header
# folder under an empty one.
xcb_dir=$(dirname "$(find /usr/include -path '*/xcb/xcb.h' -print -quit)")
cases=("xdotool|$(command -v xdotool)|/dev/null"
       "xvfb-run|$(command -v xvfb-run)|/dev/null"
       "help2man|$(command -v help2man)|/dev/null"
       "xcb/xcb.h|$xcb_dir|$work/empty")
for case in "${cases[@]}"; do
    IFS='|' read -r name hidden cover <<< "$case"
    [ -e "$hidden" ] || { echo "FAIL: $name is not installed here"; exit 1; }
    status=0
    unshare --mount --propagation private bash -c '
        mount --bind "$1" "$2" && cmake -S "$3" -B "$4" -G Ninja -DQFF_WITH_QT=ON \
            -DQFF_BUILD_TESTS=ON -DQFF_BUILD_BENCH=OFF -DQFF_FUZZ=OFF' \
        _ "$cover" "$hidden" "$src" "$work/build-$RANDOM" > "$work/log" 2>&1 || status=$?
    if [ "$status" = 0 ]; then
        echo "FAIL: configured without $name"
        exit 1
    fi
    grep -q "need $name, which was not found" <(tr -s ' \n' ' ' < "$work/log") ||
        { cat "$work/log"; echo "FAIL: no line naming $name"; exit 1; }
    echo "without $name: refused"
done
