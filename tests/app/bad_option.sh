#!/usr/bin/env bash
# The window program refuses an unknown option before it needs a display: one line on
# standard error and exit code 2, with no X server to connect to and the platform
# plugin that needs one asked for. --version and --help need no display either.
#   bad_option.sh <program>
set -uo pipefail
program=$1
err=$(mktemp)
trap 'rm -f "$err"' EXIT
export QT_QPA_PLATFORM=xcb
unset DISPLAY WAYLAND_DISPLAY

for option in --fast -x; do
    "$program" "$option" /nowhere/a.odf > /dev/null 2> "$err"
    rc=$?
    if [ $rc -ne 2 ]; then
        echo "$option: exit code $rc, not 2:"; cat "$err"; exit 1
    fi
    lines=$(wc -l < "$err")
    if [ "$lines" -ne 1 ] || ! grep -q "^quillmark-formula-fixer: unknown option $option " "$err"; then
        echo "$option: standard error is not one line naming the option:"; cat "$err"; exit 1
    fi
done
for option in --version --help; do
    "$program" "$option" > /dev/null 2> "$err" ||
        { echo "$option failed without a display:"; cat "$err"; exit 1; }
done
echo "unknown options refused in one line without a display"
