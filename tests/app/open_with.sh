#!/usr/bin/env bash
# "Open with" while the window is open, with the real program under Xvfb: a second start
# with files hands them to the open window and ends at once (exit 0, no window of its
# own); the window lists them as Select files does, with its duplicate notice; files
# that come during or after a pass are added below the repaired rows, whose working
# folders stay; a missing file or a name that is no text is named in the window; a socket
# left by a killed window is replaced; a window that does not answer makes the second
# start say so and print the names (exit 1); junk and oversized messages are refused and
# the window stays up; starts at once with no window open each get their files listed;
# with junk where the lock goes, a second window does not wipe the first one's repair.
#   open_with.sh <program> [screenshot folder]
set -euo pipefail
source "$(dirname "$0")/real_program_env.sh"
program=$1
shots=${2:-}
for name in a b c d l1 l2 l3 l4 l5; do printf 'not really a package' > "$work/$name.odf"; done
mkdir "$work/many"
for i in $(seq -w 1 20); do printf 'not really a package' > "$work/many/f$i.odf"; done

xvfb-run -a -s "$xvfb_server_args" bash -c '
    set -euo pipefail
    program=$0 work=$1 shots=$2
    socket="$XDG_RUNTIME_DIR/quillmark-formula-fixer.socket"
    fail() {
        echo "FAIL: $*"
        # What the window said, for the reader of a failed run.
        tail -n 20 "$work/window.err" 2>/dev/null || true
        [ -z "$shots" ] || import -window root "$shots/open-with-failed.png"
        exit 1
    }
    visible() { xdotool search --onlyvisible --name "." 2>/dev/null | wc -l; }
    wait_for() {  # wait_for <tenths of a second> <command...>
        local tries=$1; shift
        for _ in $(seq 1 "$tries"); do "$@" && return 0; sleep 0.1; done
        return 1
    }
    main_window() { xdotool search --onlyvisible --name "^Quillmark Formula Fixer\$" | head -n 1; }
    start_window() {
        "$program" "$@" 2>>"$work/window.err" & window=$!
        wait_for 300 main_window >/dev/null || fail "the window did not come up"
        wait_for 100 test -S "$socket" || fail "the window does not listen"
        # The splash screen goes after two seconds.
        wait_for 100 bash -c "[ \$(xdotool search --onlyvisible --name . | wc -l) -eq 1 ]" ||
            fail "the splash screen stayed"
    }
    second_start() {  # second_start <files...>: sets code, err
        set +e
        "$program" "$@" 2>"$work/second.err"
        code=$?
        set -e
        err=$(cat "$work/second.err")
    }
    repair() {
        xdotool windowfocus --sync "$(main_window)"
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
    }
    shot() { [ -z "$shots" ] || import -window root "$shots/$1.png"; }
    # The working folder of the window with process id $1 (each window has its own).
    own() { ls -d "$TMPDIR/VivUvud/$1"-* 2>/dev/null | head -n 1; }
    # A notice or a message box: a visible window of the program besides its main one.
    other_window() {
        local main; main=$(main_window)
        xdotool search --onlyvisible --name "." 2>/dev/null | grep -v "^${main:-none}\$" | head -n 1
    }
    has_other_window() { [ -n "$(other_window)" ]; }
    close_other_window() {
        local box; box=$(other_window)
        [ -n "$box" ] || return 1
        xdotool windowfocus --sync "$box"; xdotool key Return
        wait_for 50 bash -c "[ \$(xdotool search --onlyvisible --name . | wc -l) -eq 1 ]"
    }

    # --- Two files, one of them listed already -----------------------------------
    start_window "$work/a.odf" "$work"/many/*.odf
    [ "$(stat -c %a "$(dirname "$socket")")" = 700 ] || fail "the socket folder is not private"
    [ "$(visible)" -eq 1 ] || fail "$(visible) windows after the first start"
    second_start "$work/b.odf" "$work/a.odf"
    [ "$code" -eq 0 ] || fail "second start with files ended with $code: $err"
    echo "second start with two files: exit $code"
    # The duplicate notice comes up over the one main window; the second start made none.
    wait_for 100 bash -c "[ \$(xdotool search --onlyvisible --name . | wc -l) -eq 2 ]" ||
        fail "no duplicate notice ($(visible) windows)"
    notice=$(xdotool search --onlyvisible --name "." | grep -v "^$(main_window)\$" | head -n 1)
    shot open-with-duplicate
    [ "$(xdotool search --onlyvisible --name "^Quillmark Formula Fixer\$" | wc -l)" -le 2 ] ||
        fail "more than one main window"
    xdotool windowfocus --sync "$notice"; xdotool key Return
    wait_for 50 bash -c "[ \$(xdotool search --onlyvisible --name . | wc -l) -eq 1 ]" ||
        fail "the notice stayed"

    # --- The rows: every listed file gets its working folder once --------------
    shot open-with-notice-closed
    repair
    wait_for 600 bash -c "[ -d \"\$(ls -d $TMPDIR/VivUvud/$window-* | head -n 1)/b.odf21\" ]" ||
        fail "rows: $(ls -R "$TMPDIR/VivUvud" | head)"
    folder=$(own "$window")
    [ "$(ls "$folder" | wc -l)" -eq 22 ] || fail "$(ls "$folder" | wc -l) folders"
    [ -d "$folder/a.odf0" ] || fail "a is not the first row"
    echo "listed: a, 20 files and b; a not twice"

    # --- Files that come after and during a pass are added; the repair stays ---
    sleep 1
    second_start "$work/d.odf"
    [ "$code" -eq 0 ] || fail "second start after the pass ended with $code: $err"
    sleep 1
    [ -d "$folder/b.odf21" ] || fail "a file given after the pass wiped the repair"
    [ "$(ls "$folder" | wc -l)" -eq 22 ] || fail "after d: $(ls "$folder" | wc -l) folders"
    shot open-with-after-repair
    echo "file given after a pass: added, the 22 repaired folders kept"
    repair
    sleep 0.5
    shot open-with-repair-running
    second_start "$work/c.odf"
    [ "$code" -eq 0 ] || fail "second start during the pass ended with $code: $err"
    # Added once the pass has ended, below the rows, whose folders stay; a new pass
    # repairs every row.
    wait_for 600 test -d "$folder/d.odf22" || fail "d was not repaired as row 23"
    sleep 1
    [ -d "$folder/b.odf21" ] || fail "a file given during the pass wiped the repair"
    shot open-with-after-pass
    repair
    wait_for 300 test -d "$folder/c.odf23" || fail "c was not listed after the pass"
    [ "$(ls "$folder" | wc -l)" -eq 24 ] || fail "rows after the pass: $(ls "$folder")"
    echo "file given during a pass: added below the repaired rows after it"

    # --- Names the window cannot list are named in the window -------------------
    second_start "$work/gone.odf" "$work/$(printf "\xff").odf"
    [ "$code" -eq 0 ] || fail "second start with names left out ended with $code: $err"
    echo "$err" | grep -q "gone.odf: no such file" || fail "stderr: $err"
    wait_for 100 has_other_window || fail "no notice for the files left out"
    shot open-with-left-out
    close_other_window || fail "the notice stayed"
    echo "missing and unreadable names: named in the window"

    # --- Junk and oversized messages ------------------------------------------
    python3 - "$socket" <<PY || fail "junk was not refused"
import os, socket, struct, sys
def ask(data):
    s = socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); s.settimeout(20)
    try:
        s.sendall(data)
    except BrokenPipeError:
        pass
    answer = b""
    while True:
        chunk = s.recv(4096)
        if not chunk: return answer
        answer += chunk
for data in (os.urandom(5000).replace(b"Q", b"q"),
             b"QFFOPEN\x01" + struct.pack("<IQ", 100001, 500000),
             b"QFFOPEN\x01" + struct.pack("<IQ", 2, 90 << 20) + b"x" * (4 << 20)):
    answer = ask(data)
    print("answer:", answer.decode().strip())
    assert answer.startswith(b"refused: "), answer
PY
    kill -0 "$window" || fail "the window went away"
    [ "$(visible)" -eq 1 ] || fail "$(visible) windows after junk"

    # --- A window that does not answer -----------------------------------------
    kill -STOP "$window"
    started=$(date +%s)
    second_start "$work/d.odf"
    kill -CONT "$window"
    [ "$code" -eq 1 ] || fail "second start to a frozen window ended with $code"
    echo "$err" | grep -q "did not answer" || fail "stderr: $err"
    echo "$err" | grep -qx "$work/d.odf" || fail "the name was not printed: $err"
    [ $(( $(date +%s) - started )) -le 10 ] || fail "the second start waited too long"
    echo "frozen window: exit 1, said so and printed the name"

    # --- A socket left by a killed window -----------------------------------
    kill -KILL "$window"; wait "$window" || true
    [ -S "$socket" ] || fail "no socket was left behind to test with"
    start_window "$work/a.odf"
    second_start "$work/b.odf"
    [ "$code" -eq 0 ] || fail "second start after a stale socket ended with $code: $err"
    sleep 1
    shot open-with-stale
    kill -TERM "$window"; wait "$window" || true
    [ ! -S "$socket" ] || fail "the socket stayed after a clean end"
    echo "stale socket replaced; clean end removes it"

    # --- Starts at once with no window open --------------------------------------
    pids=()
    for name in l1 l2 l3 l4 l5; do
        "$program" "$work/$name.odf" 2>>"$work/window.err" & pids+=($!)
    done
    wait_for 300 main_window >/dev/null || fail "no window came up"
    window=
    for pid in "${pids[@]}"; do
        # All but the window hand their files over and end.
        if wait_for 150 bash -c "! kill -0 $pid 2>/dev/null"; then
            wait "$pid" || fail "a start that handed its files over ended with $?"
        elif [ -z "$window" ]; then
            window=$pid
        else
            fail "two windows"
        fi
    done
    [ -n "$window" ] || fail "no start kept the window"
    wait_for 100 bash -c "[ \$(xdotool search --onlyvisible --name . | wc -l) -eq 1 ]" ||
        fail "the splash screen stayed"
    repair
    wait_for 300 bash -c "[ \$(ls $TMPDIR/VivUvud/$window-* 2>/dev/null | wc -l) -eq 5 ]" ||
        fail "listed at once: $(ls "$(own "$window")")"
    shot open-with-at-once
    kill -TERM "$window"; wait "$window" || true
    echo "five starts at once: all five files listed in one window"

    # --- Junk where the lock goes: two windows, neither wipes the repair of the other
    lock="$XDG_RUNTIME_DIR/FORMULAFIXGlobal_{05CA3573-B449-4e0b-83F5-7FD612E378FORMULAFIX}.lock"
    rm -f "$lock"; mkdir "$lock"
    pid_windows() { xdotool search --all --onlyvisible --pid "$1" --name . 2>/dev/null; }
    has_windows() { [ -n "$(pid_windows "$1")" ]; }
    only_window_besides() {  # only_window_besides <pid> <window>
        local shown; shown=$(pid_windows "$1")
        [ -n "$shown" ] && [ "$(echo "$shown" | wc -l)" -eq 1 ] && [ "$shown" != "$2" ]
    }
    unguarded_window() {  # sets window: the lock cannot be taken, which a box says first
        "$program" "$@" 2>>"$work/window.err" & window=$!
        wait_for 300 has_windows "$window" || fail "nothing came up"
        local box; box=$(pid_windows "$window" | head -n 1)
        shot open-with-lock-junk-box
        # The key may come before the box takes it: pressed until the box goes.
        for _ in $(seq 1 50); do
            pid_windows "$window" | grep -qx "$box" ||
                break
            xdotool windowfocus --sync "$box" 2>/dev/null; xdotool key Return; sleep 0.2
        done
        # The box goes, the splash screen comes and goes, the main window stays.
        wait_for 150 only_window_besides "$window" "$box" || fail "the window did not come up"
    }
    unguarded_window "$work/a.odf"
    first=$window
    repair
    wait_for 300 bash -c "[ -d \"\$(ls -d $TMPDIR/VivUvud/$first-* | head -n 1)/a.odf0\" ]" ||
        fail "the first window repaired nothing"
    unguarded_window "$work/b.odf"
    sleep 1
    shot open-with-two-windows
    [ -d "$(own "$first")/a.odf0" ] || fail "the second window wiped the repair of the first"
    kill -TERM "$window" "$first"; wait "$window" "$first" || true
    echo "junk at the lock: the second window left the repair of the first alone"
' "$program" "$work" "$shots"
