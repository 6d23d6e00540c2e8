#!/bin/sh
# Packs BUILD_DIR's install tree as a Debian package (CPack, as make package does) into a fresh folder and
# checks it: the same files as make install's tree, under /usr, and dependencies that dpkg-shlibdeps found
# for the libraries the program links; then Debian's own checker, lintian, where it is installed (the install
# script installs it): any error or warning fails, and so does any of its hardening tags. Usage:
# check-package.sh BUILD_DIR APP_ID ICON_SIZE... (as check-install.sh). Exits 77 (a CTest skip) without
# dpkg-deb or dpkg-shlibdeps.
set -eu
build=$1
id=$2
shift 2
sizes=$*
for tool in cpack dpkg-deb dpkg-shlibdeps; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is missing" >&2
        exit 77
    fi
done
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
(cd "$build" && cpack -G DEB -B "$T" >"$T/cpack.log" 2>&1) || {
    cat "$T/cpack.log" >&2
    exit 1
}
deb=$(ls "$T"/lumenhaven_*_*.deb)

{
    echo "./usr/bin/lumenhaven"
    echo "./usr/share/applications/$id.desktop"
    for size in $sizes; do
        echo "./usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
    done
    echo "./usr/share/metainfo/$id.metainfo.xml"
    echo "./usr/share/man/man1/lumenhaven.1.gz"
    echo "./usr/share/doc/lumenhaven/copyright"
    echo "./usr/share/doc/lumenhaven/changelog.gz"
} | LC_ALL=C sort >"$T/expected"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | LC_ALL=C sort >"$T/packed"
if ! diff -u "$T/expected" "$T/packed"; then
    echo "the package's files differ from the list above" >&2
    exit 1
fi
depends=$(dpkg-deb -f "$deb" Depends)
for library in libavahi-client3 libqt6webenginecore6 libsystemd0 libudev1 libsecret-tools; do
    case "$depends" in
    *"$library"*) ;;
    *)
        echo "Depends lacks $library: $depends" >&2
        exit 1
        ;;
    esac
done
echo "package: $(wc -l <"$T/packed") files, Depends: $depends"
if command -v lintian >/dev/null 2>&1; then
    # Two of its hardening tags (no bind-now, no fortified calls) are only informational, hence --display-info
    # and a search of its own.
    lintian --display-info --fail-on error,warning "$deb" >"$T/lintian" || {
        cat "$T/lintian" >&2
        echo "lintian finds errors or warnings in the package" >&2
        exit 1
    }
    # A build made without fortified calls on purpose (LUMENHAVEN_PACKAGE_UNFORTIFIED=1, the sanitizer
    # build) is held to every other hardening tag.
    if [ "${LUMENHAVEN_PACKAGE_UNFORTIFIED:-}" = 1 ]; then
        grep -v ': hardening-no-fortify-functions' "$T/lintian" >"$T/lintian-held" || true
    else
        cp "$T/lintian" "$T/lintian-held"
    fi
    if grep ': hardening-' "$T/lintian-held" >&2; then
        echo "lintian finds the program built without a hardening flag" >&2
        exit 1
    fi
    echo "lintian: no error, no warning, no hardening tag"
fi
