# Sourced first by the scripts that start the real program. xvfb-run -a picks displays
# by lock files in /tmp, and the program falls back to a lock folder under the temporary
# folder, so runs of other test suites on the same machine could refuse or disturb
# ours. Where the system allows it (root), the script runs again in its own mount and
# network namespaces, with a private /tmp and private X display sockets.
if [ -z "${QFF_PRIVATE_TMP:-}" ] &&
    unshare --mount --net --propagation private true 2> /dev/null; then
    export QFF_PRIVATE_TMP=1
    exec unshare --mount --net --propagation private \
        bash -c 'mount -t tmpfs -o mode=1777 tmpfs /tmp && exec bash "$0" "$@"' "$0" "$@"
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
