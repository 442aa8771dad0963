#!/usr/bin/env bash
# Builds the Debian package from a build folder (default: build/), configured and built first when
# needed: BUILD_DIR/tarnwick_<version>_<arch>.deb. Usage: package.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build}

"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$dir"
cd "$dir"
rm -f tarnwick_*.deb
cpack -G DEB >/dev/null
ls "$PWD"/tarnwick_*.deb
