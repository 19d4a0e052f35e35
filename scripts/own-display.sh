#!/usr/bin/env bash
# Runs a command under an X server of its own: an Xvfb of 1024 x 768 x 24 on a free display number,
# named by DISPLAY, stopped when the command ends; exits as the command did. The test command runs
# each stage's ctest under one, and every test that opens a window runs under one of its own, so
# such tests run side by side without seeing each other's windows, pointer or keyboard.
#   scripts/own-display.sh COMMAND [ARGUMENTS...]
set -uo pipefail
folder=$(mktemp -d)
mkfifo "$folder/display"
# -displayfd picks a free display number and writes it once the server takes connections.
# -noreset: by default Xvfb resets when its last client leaves and refuses a client that connects
# during the reset (a program started right after another ended).
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$folder/display" 2>/dev/null &
server=$!
stop() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$folder"
}
trap stop EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
if ! read -r display <"$folder/display"; then
  echo "Xvfb did not start a display (try it alone: Xvfb :99 -screen 0 1024x768x24 -nolisten tcp)" >&2
  exit 1
fi
DISPLAY=":$display" "$@"
