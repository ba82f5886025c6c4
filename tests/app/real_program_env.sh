# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced first by the scripts that start the real program. xvfb-run -a picks displays
# by lock files in /tmp, and the program falls back to a lock folder under the temporary
# folder, so runs of other test suites on the same machine could refuse or disturb
# ours. Where the system allows it (root), the script runs again in its own mount and
# network namespaces, with a private /tmp and private X display sockets.
#
# The private /tmp must not hide the tree the test runs from: a checkout or a build
# under /tmp (the script itself, the program given to it, and the folder it is started
# from, where ctest starts it in the build that also holds what the sanitizers read)
# is bound back in. Each such
# path keeps its first folder below /tmp, reached through a descriptor of the real
# /tmp opened before the new one covers it (--no-canonicalize: mount would otherwise
# turn that path back into the covered /tmp/NAME).
if [ -z "${QFF_PRIVATE_TMP:-}" ] &&
    unshare --mount --net --propagation private true 2> /dev/null; then
    export QFF_PRIVATE_TMP=1
    QFF_TMP_KEEP=
    for path in "$0" "$@" "$PWD"; do
        [ -e "$path" ] || continue
        real=$(realpath -- "$path")
        case $real in
            /tmp/*)
                first=${real#/tmp/}
                QFF_TMP_KEEP+="${first%%/*}"$'\n'
                ;;
        esac
    done
    export QFF_TMP_KEEP
    # shellcheck disable=SC2016 # expanded by the inner shell
    exec unshare --mount --net --propagation private bash -c '
        set -e
        exec 9< /tmp
        mount -t tmpfs -o mode=1777 tmpfs /tmp
        while IFS= read -r name; do
            [ -n "$name" ] && [ ! -e "/tmp/$name" ] || continue
            if [ -d "/proc/self/fd/9/$name" ]; then
                mkdir "/tmp/$name"
            else
                : > "/tmp/$name"
            fi
            mount --no-canonicalize --bind "/proc/self/fd/9/$name" "/tmp/$name"
        done <<< "$QFF_TMP_KEEP"
        exec 9<&-
        exec bash "$0" "$@"' "$0" "$@"
fi

# A fresh folder for the run ($work, removed at the end) holding the program's
# temporary folder, runtime folder, settings and home, and the real program on the X
# server whatever platform the calling environment asked for.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tmp" "$work/run" "$work/config"
chmod 700 "$work/run"
export TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" HOME="$work" \
    QT_QPA_PLATFORM=xcb

# The X server the scripts start. Without -noreset it resets when its last client goes
# (a window the script killed or ended), and a program that connects during the reset
# is refused ("could not connect to display") and aborts: seen in about 1 of 15 starts
# right after a killed window.
xvfb_server_args="-screen 0 1280x800x24 -noreset"
