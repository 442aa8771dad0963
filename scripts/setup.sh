#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when any is missing.
# Quiet when everything is there; needs root (or sudo) otherwise.
set -euo pipefail

packages=(
    build-essential cmake pkg-config git python3 time
    libytnef0-dev libgmime-3.0-dev libgsf-1-dev
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libgtest-dev
    libical-dev
    nlohmann-json3-dev libmagic-dev
    clang libclang-rt-14-dev
    poppler-utils xvfb xauth xdotool shared-mime-info xdg-utils desktop-file-utils libfile-mimeinfo-perl
    fonts-dejavu-core fonts-urw-base35
    unrtf strace
    appstream dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Run as root to install: ${missing[*]}" >&2; exit 1; }
    sudo=sudo
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
