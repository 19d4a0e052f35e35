#!/usr/bin/env bash
# Installs the Debian 12 packages the project builds, runs and tests with; does nothing when they are present.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config ccache
  libsdl2-dev libx11-dev libgl-dev libgl1-mesa-dri
  xvfb xauth xfonts-base x11-utils xdotool
  libirrlicht-dev libpng-dev libjpeg-dev libfreetype-dev fonts-dejavu-core
  libopenal-dev libvorbis-dev libogg-dev vorbis-tools
  libcurl4-openssl-dev libsdl2-ttf-dev libfontconfig-dev xdg-utils
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]} (run this script as root to install them)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
