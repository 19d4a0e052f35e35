#!/usr/bin/env bash
# Configures and builds everything (game, tools, tests) into build/; the run folder is build/run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup-debian.sh"
# Paths inside the checkout reach the compiler cache relative, and the build folder is left out of
# its hashes, so every checkout of the project shares one cache.
export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" -DMERIDAN_WERROR=ON >/dev/null
cmake --build "$top/build"
