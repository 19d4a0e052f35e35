#!/usr/bin/env bash
# Configures and builds everything (game, tools, tests) into build/; the run folder is build/run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup-debian.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" -DMERIDAN_WERROR=ON >/dev/null
cmake --build "$top/build"
