#!/bin/sh
# Installs BUILD_DIR's program with DESTDIR into a fresh folder (PREFIX /usr/local, as make install) and
# checks the tree: exactly the expected files, a desktop entry that desktop-file-validate accepts, AppStream
# metainfo that appstreamcli accepts offline, and each hicolor icon a PNG of the size its folder names.
# Usage: check-install.sh BUILD_DIR APP_ID ICON_SIZE... (the identifier and the sizes the top CMakeLists.txt
# names). Exits 77 (a CTest skip) where the validators are not installed.
set -eu
build=$1
id=$2
shift 2
sizes=$*
for tool in desktop-file-validate appstreamcli; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is missing (scripts/install-deps installs it)" >&2
        exit 77
    fi
done
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
DESTDIR="$T/root" cmake --install "$build" --prefix /usr/local >"$T/install.log" 2>&1 || {
    cat "$T/install.log" >&2
    exit 1
}

{
    echo "./usr/local/bin/lumenhaven"
    echo "./usr/local/share/applications/$id.desktop"
    for size in $sizes; do
        echo "./usr/local/share/icons/hicolor/${size}x${size}/apps/$id.png"
    done
    echo "./usr/local/share/metainfo/$id.metainfo.xml"
    echo "./usr/local/share/man/man1/lumenhaven.1.gz"
    echo "./usr/local/share/doc/lumenhaven/copyright"
    echo "./usr/local/share/doc/lumenhaven/changelog.gz"
} | LC_ALL=C sort >"$T/expected"
(cd "$T/root" && find . ! -type d | LC_ALL=C sort) >"$T/installed"
if ! diff -u "$T/expected" "$T/installed"; then
    echo "the installed files differ from the list above" >&2
    exit 1
fi
[ -x "$T/root/usr/local/bin/lumenhaven" ] || { echo "the program is not executable" >&2; exit 1; }

desktop-file-validate "$T/root/usr/local/share/applications/$id.desktop"
appstreamcli validate --no-net --pedantic "$T/root/usr/local/share/metainfo/$id.metainfo.xml"

# A PNG's width and height are the big-endian words at bytes 16 and 20.
for size in $sizes; do
    icon="$T/root/usr/local/share/icons/hicolor/${size}x${size}/apps/$id.png"
    seen=$(od -An -tu1 -j16 -N8 "$icon" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }')
    if [ "$seen" != "${size}x${size}" ]; then
        echo "$icon is $seen, not ${size}x${size}" >&2
        exit 1
    fi
done
echo "install tree: $(wc -l <"$T/installed") files, desktop entry and metainfo valid"
