#!/bin/sh
# Makes the Debian package from a built build folder, installs it into this machine with apt-get, and
# checks the installed programs, manual pages, AppStream file and the file-type default a fresh user
# gets; the package is removed again. Needs root; exits 77 (skipped) with the reason otherwise.
# Usage: deb_install_check.sh BUILD-FOLDER
set -eu
build=$(cd "$1" && pwd)
skip() {
    echo "skipped: $1"
    exit 77
}
[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
command -v apt-get >/dev/null 2>&1 || skip "no apt-get on this machine"
if dpkg-query -W -f='${Status}' tarnwick 2>/dev/null | grep -q "install ok installed"; then
    skip "a tarnwick package is installed already; it is left alone"
fi
[ -x "$build/app/tarnwick" ] || skip "the build has no desktop program (TARNWICK_APP=OFF)"

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-deb.XXXXXX")
installed=false
cleanup() {
    if $installed; then
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tarnwick >/dev/null 2>&1 || echo "could not remove the package"
    fi
    rm -rf "$work"
}
trap cleanup EXIT

status=0
fail() {
    echo "FAIL: $1"
    status=1
}

rm -f "$build"/tarnwick_*.deb
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$build"/tarnwick_*.deb)
dpkg-deb -f "$deb" Depends | grep -q "libgmime-3.0-0" || fail "dependencies not derived: $(dpkg-deb -f "$deb" Depends)"

installed=true
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt.log" 2>&1 \
    || { cat "$work/apt.log"; exit 1; }

version=$(dpkg-query -W -f='${Version}' tarnwick)
[ "$(/usr/bin/tarnwick-extract --version)" = "tarnwick-extract $version" ] \
    || fail "tarnwick-extract --version: $(/usr/bin/tarnwick-extract --version), package $version"
for file in /usr/bin/tarnwick /usr/share/man/man1/tarnwick.1.gz /usr/share/man/man1/tarnwick-extract.1.gz \
    /usr/share/applications/tarnwick.desktop /usr/share/icons/hicolor/128x128/apps/tarnwick.png \
    /usr/share/mime/packages/tarnwick.xml; do
    [ -e "$file" ] || fail "not installed: $file"
done
if ldd /usr/bin/tarnwick /usr/bin/tarnwick-extract | grep -q "not found"; then
    fail "a library is missing: $(ldd /usr/bin/tarnwick /usr/bin/tarnwick-extract | grep "not found")"
fi
appstreamcli validate --no-net /usr/share/metainfo/io.github.tarnwick.Tarnwick.metainfo.xml >"$work/as.log" 2>&1 \
    || { cat "$work/as.log"; fail "AppStream file not valid"; }

# An extraction from the installed program.
if [ -f "$build/sample/sample.tnef" ]; then
    /usr/bin/tarnwick-extract -o "$work/out" "$build/sample/sample.tnef" >"$work/listing" || fail "extraction failed"
    grep -q "^file	" "$work/listing" || fail "extraction listed no file"
    while IFS='	' read -r _ _ path; do
        [ -f "$path" ] || fail "listed but not written: $path"
    done <"$work/listing"
fi

# A fresh user: no settings of their own, only what the package installed.
if command -v xdg-mime >/dev/null 2>&1; then
    mkdir -p "$work/home"
    default=$(env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CURRENT_DESKTOP HOME="$work/home" \
        xdg-mime query default application/vnd.ms-tnef)
    [ "$default" = "tarnwick.desktop" ] || fail "default for application/vnd.ms-tnef: '$default'"
fi
exit $status
