#!/usr/bin/env bash
# Configures and builds everything (game, tools, tests) with clang into build/; the run folder is
# build/run.
#   ./scripts/build.sh --sanitize [cmake --build options]
# builds with AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize/ (warnings are
# left to the plain build there), for example only what the sanitizer stage of test.sh runs with
# "--target sanitizer_stage_tests".
# Both builds use clang: it compiles the tree in about 60% of GCC's processor time (the test
# programs' sources in a third), measured on the plain stage's targets. The sources build with GCC
# too (see the README), which the test command does not run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
folder=build
options=(-DMERIDAN_WERROR=ON)
if [ "${1:-}" = --sanitize ]; then
  shift
  folder=build-sanitize
  options=(-DMERIDAN_WERROR=OFF -DMERIDAN_SANITIZE=address,undefined)
fi
options+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
# test.sh has run the set-up step already.
[ -n "${MERIDAN_SETUP_DONE:-}" ] || "$top/scripts/setup-debian.sh"
# Paths inside the checkout reach the compiler cache relative, and the build folder is left out of
# its hashes, so every checkout of the project shares one cache.
export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1
# A source the cache has not seen is compiled once: the cache takes its dependencies from the
# compiler's -MD list instead of running the preprocessor over it first (a build from an empty
# cache, the test command's on a new machine among them, paid for that pass on every source).
export CCACHE_DEPEND=1
cmake -S "$top" -B "$top/$folder" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "${options[@]}" >/dev/null
cmake --build "$top/$folder" "$@"
