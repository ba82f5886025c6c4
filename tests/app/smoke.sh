#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the real program under Xvfb, checks that it comes up (wiping a workspace an
# earlier run left behind: the folder of a window that ended, and what earlier versions
# left) and ends it the way the session does (SIGTERM), which must close it cleanly:
# exit code 0 and the workspace gone.
#   smoke.sh <program>
set -euo pipefail
source "$(dirname "$0")/real_program_env.sh"
program=$1
mkdir -p "$TMPDIR/VivUvud/leftover.odf0" "$TMPDIR/VivUvud/4194305-1/crashed.odf0"
chmod 700 "$TMPDIR/VivUvud"

xvfb-run -a -s "$xvfb_server_args" bash -c '
    "$0" & pid=$!
    for _ in $(seq 1 100); do
        [ -d "$TMPDIR/VivUvud" ] || break
        sleep 0.1
    done
    sleep 2
    if ! kill -0 $pid 2>/dev/null; then echo "the program ended by itself"; exit 1; fi
    if [ -d "$TMPDIR/VivUvud" ]; then echo "leftover workspace not wiped"; exit 1; fi
    # The window'"'"'s own folder: its process id and start (field 22 of its stat).
    mkdir -p "$TMPDIR/VivUvud/$pid-$(cut -d " " -f 22 /proc/$pid/stat)/during.odf0"
    kill -TERM $pid
    for _ in $(seq 1 100); do
        kill -0 $pid 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 $pid 2>/dev/null; then echo "still running 10 s after SIGTERM"; kill -KILL $pid; exit 1; fi
    wait $pid; rc=$?
    if [ $rc -ne 0 ]; then echo "exit code $rc"; exit 1; fi
    if [ -d "$TMPDIR/VivUvud" ]; then echo "workspace not wiped on the way out"; exit 1; fi
    echo "started, closed cleanly"
' "$program"
