#!/usr/bin/env bash
# Builds everything, then starts the launcher from the run folder; its Play button starts the game.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh"
cd "$top/build/run"
exec ./BrannLaunch
