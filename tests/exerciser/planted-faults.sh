#!/usr/bin/env bash
# Plants one rule fault at a time (tests/exerciser/faults/*.patch) in a scratch copy of the tree as
# committed, builds the exerciser over it, plays fixed seeds until the fault is caught or the frames
# run out, and prints a table: fault, caught or not, seed, frame, message. Not part of the test
# command; the shipped tree and its build are not touched.
#
#   tests/exerciser/planted-faults.sh [--frames N] [--seeds "1 2 3"] [--jobs J] [--keep] [fault ...]
#
# Needs Xvfb (each run has one of its own). The scratch copy is removed at the end unless --keep.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
frames=60000
seeds="1 2 3 4 5 6 7 8"
jobs=2
keep=
faults=()
while [ $# -gt 0 ]; do
  case "$1" in
    --frames) frames=$2; shift 2 ;;
    --seeds) seeds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    -*) echo "usage: $0 [--frames N] [--seeds \"S ...\"] [--jobs J] [--keep] [fault ...]" >&2; exit 2 ;;
    *) faults+=("$1"); shift ;;
  esac
done
if [ ${#faults[@]} -eq 0 ]; then
  for patch in "$top"/tests/exerciser/faults/*.patch; do
    faults+=("$(basename "$patch" .patch)")
  done
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/planted-faults.XXXXXX")
xservers=()
cleanup() {
  for pid in "${xservers[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -n "$keep" ] || rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
echo "planted faults: scratch copy in $scratch" >&2
mkdir -p "$scratch/tree" "$scratch/runs" "$scratch/logs"
git -C "$top" archive HEAD | tar -x -C "$scratch/tree"

# One build a fault, one after the other in the same scratch build: only what a patch touches
# builds again. Each fault's programs and data are kept apart for the runs.
for fault in "${faults[@]}"; do
  patch="$top/tests/exerciser/faults/$fault.patch"
  [ -f "$patch" ] || { echo "no such fault: $fault" >&2; exit 2; }
  # A patch the tree has moved away from is a row of the table, not the end of the run.
  if ! (cd "$scratch/tree" && git apply "$patch") >"$scratch/logs/$fault.build" 2>&1; then
    echo "$fault: the patch does not apply to the tree as committed; see $scratch/logs/$fault.build" >&2
    continue
  fi
  if ! MERIDAN_SETUP_DONE=1 "$scratch/tree/scripts/build.sh" --target meridan-exerciser -j "$jobs" \
      >"$scratch/logs/$fault.build" 2>&1; then
    echo "$fault: the build failed; see $scratch/logs/$fault.build" >&2
    (cd "$scratch/tree" && git apply -R "$patch")
    continue
  fi
  mkdir -p "$scratch/runs/$fault"
  cp -al "$scratch/tree/build/run/." "$scratch/runs/$fault/"
  rm "$scratch/runs/$fault/meridan-exerciser"
  cp "$scratch/tree/build/run/meridan-exerciser" "$scratch/runs/$fault/"
  (cd "$scratch/tree" && git apply -R "$patch")
done

# Plays one fault's seeds in turn on an X server of its own until one catches it.
play() {
  local fault=$1 fd display pid seed log verdict
  fd=$(mktemp "$scratch/display.XXXXXX")
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$fd" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 600); do [ -s "$fd" ] && break; sleep 0.1; done
  display=:$(cat "$fd")
  local row="$fault|not caught|-|-|every invariant held on seeds $seeds"
  for seed in $seeds; do
    log="$scratch/logs/$fault.seed$seed"
    # The watchdog bounds a frame at 20 s; the outer limit only ends a run the watchdog could not.
    DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=0 ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy \
      timeout -k 10 3600 "$scratch/runs/$fault/meridan-exerciser" --seed "$seed" --frames "$frames" \
      --frame-ms 20000 >"$log" 2>&1 || true
    # A run ended by the outer limit says "stopped by SIGTERM" on its verdict line: that is no catch.
    if grep -aq '^exerciser: broken at frame [0-9]* of seed [0-9]*: (v) stopped by SIG' "$log"; then
      row="$fault|no verdict|$seed|-|ended by the outer limit"
      break
    fi
    verdict=$(grep -a '^exerciser: broken at frame' "$log" | head -1 || true)
    if [ -n "$verdict" ]; then
      local frame message
      frame=$(sed -E 's/^exerciser: broken at frame ([0-9]+) of seed [0-9]+: .*/\1/' <<<"$verdict")
      message=$(sed -E 's/^exerciser: broken at frame [0-9]+ of seed [0-9]+: //' <<<"$verdict")
      row="$fault|caught|$seed|$frame|$message"
      break
    fi
    if ! grep -aq "every invariant held" "$log"; then
      row="$fault|no verdict|$seed|-|$(tail -1 "$log")"
      break
    fi
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$row" >"$scratch/logs/$fault.row"
}

running=0
for fault in "${faults[@]}"; do
  [ -x "$scratch/runs/$fault/meridan-exerciser" ] || { echo "$fault|not built|-|-|$(tail -1 "$scratch/logs/$fault.build")" >"$scratch/logs/$fault.row"; continue; }
  play "$fault" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

printf '| fault | caught | seed | frame | message |\n|---|---|---|---|---|\n'
status=0
for fault in "${faults[@]}"; do
  IFS='|' read -r name caught seed frame message <"$scratch/logs/$fault.row"
  printf '| %s | %s | %s | %s | %s |\n' "$name" "$caught" "$seed" "$frame" "$message"
  [ "$caught" = caught ] || status=1
done
exit $status
