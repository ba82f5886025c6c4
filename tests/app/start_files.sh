#!/usr/bin/env bash
# Starts the real program under Xvfb twice: with no file it opens the Select files
# dialog at once (a second window); with two files on its command line it shows only
# its main window. The listing itself is checked by test_app (StartWindow).
#   start_files.sh <program>
set -euo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tmp" "$work/run" "$work/config"
chmod 700 "$work/run"
export TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" HOME="$work"
printf 'not really a package' > "$work/a.odf"
printf 'not really a package' > "$work/b.odf"

xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    program=$0 work=$1
    # Visible top-level windows once the program has settled: prints their number.
    windows_after_start() {
        "$program" "$@" & pid=$!
        for _ in $(seq 1 100); do
            xdotool search --onlyvisible --name "Quillmark Formula Fixer" >/dev/null 2>&1 && break
            sleep 0.1
        done
        sleep 2
        count=$(xdotool search --onlyvisible --name "." 2>/dev/null | wc -l)
        kill -TERM $pid; wait $pid || true
        echo "$count"
    }
    without=$(windows_after_start)
    with=$(windows_after_start "$work/a.odf" "$work/b.odf")
    echo "visible windows: $without without files, $with with two files"
    [ "$without" -ge 2 ] || { echo "no Select files dialog at a start without files"; exit 1; }
    [ "$with" -eq 1 ] || { echo "a dialog opened although files were given"; exit 1; }
' "$program" "$work"
