#!/usr/bin/env bash
# Runs the start of scripts/test.sh with a program taken out of PATH, or replaced by one that fails,
# and checks that it stops before building with one line naming the program and its package.
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# case: program, what replaces it ("gone" or "broken"), words the line must hold
cases=(
  "Xvfb gone xvfb apt-get"
  "Xvfb broken xvfb reinstall"
  "xdotool gone xdotool apt-get"
  "cmake gone cmake apt-get"
)
for entry in "${cases[@]}"; do
  read -r program how words <<<"$entry"
  # A copy of the scripts only: were the check to let the command through, it would find nothing to build.
  rm -rf "$work/top" "$work/bin"
  mkdir -p "$work/top" "$work/bin"
  cp -r "$top/scripts" "$work/top/"
  IFS=: read -ra folders <<<"$PATH"
  for folder in "${folders[@]}"; do
    [ -d "$folder" ] && ln -s "$folder"/* "$work/bin/" 2>/dev/null
  done
  rm -f "$work/bin/$program"
  if [ "$how" = broken ]; then
    printf '#!/bin/sh\nexit 1\n' >"$work/bin/$program"
    chmod +x "$work/bin/$program"
  fi
  output=$(PATH="$work/bin" "$work/top/scripts/test.sh" 2>&1 </dev/null)
  status=$?
  lines=$(printf '%s\n' "$output" | grep -c .)
  problem=""
  [ "$status" -ne 0 ] || problem="it exited 0"
  [ "$lines" -eq 1 ] || problem="it printed $lines lines"
  for word in "$program" $words; do
    [[ $output == *"$word"* ]] || problem="its line does not say \"$word\""
  done
  [ ! -e "$work/top/build" ] || problem="it went on to build"
  if [ -n "$problem" ]; then
    echo "FAILED ($program $how): $problem; it printed:"
    printf '%s\n' "$output"
    failures=$((failures + 1))
  else
    echo "ok ($program $how): $output"
  fi
done
exit $((failures > 0))
