#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the desktop program into a scratch prefix and checks what a Linux desktop
# needs: the program on the path, a launcher entry that names it, its icons and its
# AppStream metadata.
#   install_check.sh <build folder>
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" --component desktop > /dev/null
entry="$prefix/share/applications/quillmark-formula-fixer.desktop"
test -x "$prefix/bin/quillmark-formula-fixer" || { echo "program missing"; exit 1; }
test -s "$prefix/share/icons/hicolor/scalable/apps/quillmark-formula-fixer.svg" || { echo "icon missing"; exit 1; }
for size in 48 128 256; do
    test -s "$prefix/share/icons/hicolor/${size}x${size}/apps/quillmark-formula-fixer.png" || { echo "$size pixel icon missing"; exit 1; }
done
test -s "$prefix/share/metainfo/org.example.quillmark.FormulaFixer.metainfo.xml" || { echo "metadata missing"; exit 1; }
grep -qx 'Type=Application' "$entry" || { echo "entry is not an application"; exit 1; }
grep -qx 'Exec=quillmark-formula-fixer %F' "$entry" || { echo "entry does not start the program with its files"; exit 1; }
grep -qx 'Icon=quillmark-formula-fixer' "$entry" || { echo "entry does not name the icon"; exit 1; }
grep -qx 'Name=Quillmark Formula Fixer' "$entry" || { echo "entry has no name"; exit 1; }
echo "installed: program, launcher entry, icons, metadata"
