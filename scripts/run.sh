#!/usr/bin/env bash
# Builds what playing needs (the game, the launcher and their data, no tests), then starts the
# launcher from the run folder; its Play button starts the game.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh" --target game BrannLaunch content launcher_data_files
cd "$top/build/run"
exec ./BrannLaunch
