#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the real program under Xvfb twice: with no file it opens the Select files
# dialog at once (a second window); with two files on its command line it shows only
# its main window, and Repair File(s) from the File menu then makes one working folder
# per listed file, in the order given (a.odf0, b.odf1).
#   start_files.sh <program>
set -euo pipefail
source "$(dirname "$0")/real_program_env.sh"
program=$1
printf 'not really a package' > "$work/a.odf"
printf 'not really a package' > "$work/b.odf"

xvfb-run -a -s "$xvfb_server_args" bash -c '
    program=$0 work=$1
    # Visible top-level windows once the program has settled: prints their number.
    # With "repair", then runs Repair File(s) through the menu keys ("R" marks both
    # Remove and Repair, so it is pressed twice) and waits for the pass.
    windows_after_start() {
        local repair=$1; shift
        "$program" "$@" & pid=$!
        for _ in $(seq 1 300); do
            xdotool search --onlyvisible --name "Quillmark Formula Fixer" >/dev/null 2>&1 && break
            sleep 0.1
        done
        # The dialog, when there is one, follows the window at once; on a busy machine
        # it may take a while: up to 20 s for the dialog that must come, 3 s for one
        # that must not.
        local waits=6
        [ "$repair" = repair ] || waits=40
        for _ in $(seq 1 $waits); do
            count=$(xdotool search --onlyvisible --name "." 2>/dev/null | wc -l)
            [ "$count" -ge 2 ] && break
            sleep 0.5
        done
        if [ "$repair" = repair ]; then
            window=$(xdotool search --onlyvisible --name "^Quillmark Formula Fixer\$" | head -n 1)
            xdotool windowfocus --sync "$window"
            # The keys go to the menu only once it is open (a busy machine may take a while):
            # its popup is one more visible window of the program.
            local shown; shown=$(xdotool search --onlyvisible --class . 2>/dev/null | wc -l)
            xdotool key alt+f
            for _ in $(seq 1 100); do
                [ "$(xdotool search --onlyvisible --class . 2>/dev/null | wc -l)" -gt "$shown" ] && break
                sleep 0.1
            done
            xdotool key r; sleep 0.2; xdotool key r; sleep 0.2
            xdotool key Return
            # The window keeps its salvage in a folder of its own, named after its process.
            for _ in $(seq 1 300); do
                [ -d "$TMPDIR/VivUvud/$pid"-*/b.odf1 ] 2>/dev/null && break
                sleep 0.1
            done
            ls "$TMPDIR/VivUvud/$pid"-* > "$work/folders" 2>/dev/null || true
        fi
        kill -TERM $pid; wait $pid || true
        echo "$count"
    }
    without=$(windows_after_start no)
    with=$(windows_after_start repair "$work/a.odf" "$work/b.odf")
    echo "visible windows: $without without files, $with with two files"
    [ "$without" -ge 2 ] || { echo "no Select files dialog at a start without files"; exit 1; }
    [ "$with" -eq 1 ] || { echo "a dialog opened although files were given"; exit 1; }
    [ "$(cat "$work/folders")" = "$(printf "a.odf0\nb.odf1")" ] ||
        { echo "repairing the listed files made: $(cat "$work/folders")"; exit 1; }
    echo "listed and repaired: $(cat "$work/folders" | tr "\n" " ")"
' "$program" "$work"
