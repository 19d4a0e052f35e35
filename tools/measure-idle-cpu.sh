#!/usr/bin/env bash
# Measures the game at rest under a private Xvfb with Mesa's software renderer: CPU of the whole
# process and of its main thread over ten seconds (as a share of one core) and resident memory, on
# the main menu and on the campaign map with no input.
#   tools/measure-idle-cpu.sh [seconds [run-folder]]
# The run folder defaults to build/run (it needs build/tests/game/screens/measure_idle_cpu built);
# MEASURE_DISPLAY picks the X display number (default :71).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
measure="$top/build/tests/game/screens/measure_idle_cpu"
[ -x "$measure" ] || { echo "build $measure first (cmake --build build --target measure_idle_cpu)" >&2; exit 1; }
display=${MEASURE_DISPLAY:-:71}
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done
DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1 ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy "$measure" "$@"
