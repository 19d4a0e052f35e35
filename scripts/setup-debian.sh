#!/usr/bin/env bash
# Installs the Debian 12 packages the project builds, runs and tests with (doing nothing when they are
# present), then checks that each program the scripts and tests start is found and runs; what is
# missing or broken is named in one line with how to install it, and the script fails.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config ccache lld
  libsdl2-dev libx11-dev libxtst-dev libgl-dev libgl1-mesa-dri
  xvfb xauth xfonts-base x11-utils xdotool
  libirrlicht-dev libpng-dev libjpeg-dev libfreetype-dev fonts-dejavu-core
  libopenal-dev libvorbis-dev libogg-dev vorbis-tools
  libcurl4-openssl-dev libsdl2-ttf-dev libfontconfig-dev xdg-utils
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
)
# The programs started by the scripts, the build and the tests: program, its package, and the
# arguments of a run that only says its version or usage.
programs=(
  "cmake cmake --version" "ninja ninja-build --version" "c++ build-essential --version"
  "pkg-config pkg-config --version" "ccache ccache --version" "ld.lld lld --version"
  "clang++ clang --version" "Xvfb xvfb -help" "xauth xauth -V" "xdotool xdotool --version"
  "xwininfo x11-utils -version"
)

installed=" $(dpkg-query -W -f='${Package}:${Status} ' "${packages[@]}" 2>/dev/null || true) "
missing=()
for p in "${packages[@]}"; do
  [[ $installed == *" $p:install ok installed "* ]] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]} (run scripts/setup-debian.sh as root, or: apt-get install ${missing[*]})" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  if ! apt-get update >/tmp/meridan-setup-apt.log 2>&1 ||
     ! apt-get install -y --no-install-recommends "${missing[@]}" >>/tmp/meridan-setup-apt.log 2>&1; then
    echo "apt-get could not install ${missing[*]} (its output is in /tmp/meridan-setup-apt.log; as root: apt-get install ${missing[*]})" >&2
    exit 1
  fi
fi

for entry in "${programs[@]}"; do
  read -r program package arguments <<<"$entry"
  if ! path=$(command -v "$program"); then
    echo "$program is missing: it comes with the Debian package $package (as root: scripts/setup-debian.sh, or apt-get install $package)" >&2
    exit 1
  fi
  # shellcheck disable=SC2086 # the arguments are words
  if ! "$path" $arguments >/dev/null 2>&1 </dev/null; then
    echo "$program ($path) does not run: reinstall the Debian package $package (as root: apt-get install --reinstall $package)" >&2
    exit 1
  fi
done
