#!/usr/bin/env bash
# Builds everything, then starts the game from its run folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh"
cd "$top/build/run"
exec ./game
