#!/bin/sh
# Installs the build into a staging folder and checks that the program, the command-line tool, the
# desktop entry, the icons, the MIME package, the manual pages and the AppStream file land where Linux
# desktops look for them, and that the desktop tools accept them.
# Usage: install_check.sh BUILD-FOLDER STAGING-FOLDER
set -eu
build=$1
stage=$2
rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
status=0
for file in bin/tarnwick bin/tarnwick-extract share/applications/tarnwick.desktop \
    share/mime/packages/tarnwick.xml share/icons/hicolor/16x16/apps/tarnwick.png \
    share/icons/hicolor/32x32/apps/tarnwick.png share/icons/hicolor/64x64/apps/tarnwick.png \
    share/icons/hicolor/128x128/apps/tarnwick.png share/man/man1/tarnwick.1.gz \
    share/man/man1/tarnwick-extract.1.gz share/metainfo/io.github.tarnwick.Tarnwick.metainfo.xml; do
    if [ ! -e "$stage/usr/$file" ]; then
        echo "missing: $file"
        status=1
    fi
done
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$stage/usr/share/applications/tarnwick.desktop" || status=1
fi
if command -v appstreamcli >/dev/null 2>&1; then
    appstreamcli validate --no-net "$stage/usr/share/metainfo/io.github.tarnwick.Tarnwick.metainfo.xml" >/dev/null \
        || { appstreamcli validate --no-net "$stage/usr/share/metainfo/io.github.tarnwick.Tarnwick.metainfo.xml"; status=1; }
fi
if command -v update-mime-database >/dev/null 2>&1; then
    update-mime-database "$stage/usr/share/mime" || status=1
    grep -q 'application/vnd.ms-tnef:\*\.dat' "$stage/usr/share/mime/globs2" || { echo "no *.dat glob"; status=1; }
fi
exit $status
