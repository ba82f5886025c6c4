#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from a finished build folder and checks it the way a
# distribution would: lintian, the launcher entry, the AppStream metadata, the icons
# and manual pages; then unpacks it into a scratch root and runs both programs from
# there.
#   package_check.sh <build folder> <version> <sample package> <source folder>
set -euo pipefail
build=$1 version=$2 sample=$3 source=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pkg" > "$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; fail "cpack"; }
debs=("$scratch"/pkg/quillmark-formula-fixer_"$version"_*.deb)
[ -f "${debs[0]}" ] || fail "no package named quillmark-formula-fixer_${version}_<arch>.deb"
deb=${debs[0]}

# The version of the package is the programs' version; Depends comes from the libraries.
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6svg6 zlib1g libc6; do
    [[ $depends == *"$lib "* ]] || fail "Depends lacks $lib: $depends"
done

echo "--- lintian"
# Warnings and notes are shown; an error fails.
status=0
lintian --fail-on error "$deb" > "$scratch/lintian.log" 2>&1 || status=$?
grep -v 'running with root privileges' "$scratch/lintian.log" || true
[ "$status" -eq 0 ] || fail "lintian reports errors"

root=$scratch/root
dpkg -x "$deb" "$root"
share=$root/usr/share
for file in usr/bin/quillmark-fix usr/bin/quillmark-formula-fixer \
            usr/share/applications/quillmark-formula-fixer.desktop \
            usr/share/icons/hicolor/scalable/apps/quillmark-formula-fixer.svg \
            usr/share/metainfo/org.example.quillmark.FormulaFixer.metainfo.xml \
            usr/share/man/man1/quillmark-fix.1.gz usr/share/man/man1/quillmark-formula-fixer.1.gz \
            usr/share/doc/quillmark-formula-fixer/copyright \
            usr/share/doc/quillmark-formula-fixer/changelog.gz; do
    [ -s "$root/$file" ] || fail "$file missing from the package"
done
for size in 48 128 256; do
    png=$share/icons/hicolor/${size}x${size}/apps/quillmark-formula-fixer.png
    file "$png" | grep -q "PNG image data, $size x $size" || fail "icon of $size pixels: $(file "$png")"
done

echo "--- launcher entry and metadata"
entry=$share/applications/quillmark-formula-fixer.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate"
grep -qx 'Exec=quillmark-formula-fixer %F' "$entry" || fail "entry does not pass the files"
grep -qx 'MimeType=application/vnd.oasis.opendocument.formula;' "$entry" || fail "no Open with"
metainfo=$share/metainfo/org.example.quillmark.FormulaFixer.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
grep -q "<project_license>GPL-3.0-or-later</project_license>" "$metainfo" || fail "project_license"
grep -q "<metadata_license>FSFAP</metadata_license>" "$metainfo" || fail "metadata_license"

echo "--- licence and release"
copyright=$share/doc/quillmark-formula-fixer/copyright
grep -qx "License: GPL-3+" "$copyright" || fail "copyright names no GPL-3+ licence"
# The release date and changes come from beside the version in CMakeLists.txt.
release=$(sed -n 's/^set(QFF_RELEASE_DATE \(.*\))$/\1/p' "$source/CMakeLists.txt")
grep -q "<release version=\"$version\" date=\"$release\">" "$metainfo" ||
    fail "metadata release is not $version of $release"
changelog=$(zcat "$share/doc/quillmark-formula-fixer/changelog.gz")
head -n 1 <<< "$changelog" | grep -q "^quillmark-formula-fixer ($version) " || fail "changelog version"
[ "$(date -u -d "$(sed -n 's/^ -- .*>  //p' <<< "$changelog")" +%F)" = "$release" ] ||
    fail "changelog date is not $release"
# No invented web address anywhere in what is installed.
if grep -rl "example\.org" "$root" > "$scratch/invented"; then
    cat "$scratch/invented"
    fail "an invented web address is in the package"
fi
if dpkg-deb -f "$deb" | grep -qi "example\.org"; then
    fail "an invented web address is in the control file"
fi

echo "--- manual pages"
for page in quillmark-fix quillmark-formula-fixer; do
    text=$(MANWIDTH=80 man -l "$share/man/man1/$page.1.gz" 2> "$scratch/man.err")
    [ ! -s "$scratch/man.err" ] || { cat "$scratch/man.err"; fail "man -l $page complains"; }
    grep -q "^NAME" <<< "$text" || fail "$page page has no NAME"
    grep -q -- "--version" <<< "$text" || fail "$page page does not list --version"
    # help2man's COPYRIGHT section, from the GNU form of --version.
    grep -A4 "^COPYRIGHT" <<< "$text" | grep -q "Copyright .* Quillmark License GPLv3+" ||
        fail "$page page has no COPYRIGHT section with the licence"
    grep -q "NO WARRANTY" <<< "$text" || fail "$page page lacks the no-warranty line"
done
MANWIDTH=80 man -l "$share/man/man1/quillmark-fix.1.gz" | grep -q -- "--summary-json" ||
    fail "quillmark-fix page does not list --summary-json"

echo "--- the programs from the unpacked package"
export QT_QPA_PLATFORM=offscreen
for program in quillmark-fix quillmark-formula-fixer; do
    text=$("$root/usr/bin/$program" --version)
    [ "$(head -n 1 <<< "$text")" = "$program (Quillmark Formula Fixer) $version" ] ||
        fail "$program --version: $text"
    grep -q "^License GPLv3+" <<< "$text" || fail "$program --version names no licence"
done
mkdir -p "$scratch/out" "$scratch/tmp"
TMPDIR=$scratch/tmp "$root/usr/bin/quillmark-fix" --summary-json "$scratch/s.json" \
    --out "$scratch/out" "$sample" > /dev/null 2> "$scratch/err" ||
    { cat "$scratch/err"; fail "the packaged quillmark-fix did not repair a good package"; }
tail -n 1 "$scratch/err" | grep -q "1 file: 1 repaired and saved, 0 failed" || fail "summary line"
python3 -m json.tool "$scratch/s.json" > /dev/null || fail "JSON summary"
echo "package $(basename "$deb") checked"
