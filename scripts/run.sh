#!/usr/bin/env bash
# Builds everything, then starts the game from its run folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh"
# The game starts only with a LAUNCHER.INI in the settings folder. Until the launcher writes one,
# write the development default when none is there (an existing one is never replaced).
"$top/build/tools/content/meridan-content" dev-launcher-ini
cd "$top/build/run"
exec ./game
