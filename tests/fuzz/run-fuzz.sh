#!/usr/bin/env bash
# Runs a libFuzzer target for a fixed time on a scratch corpus seeded from the given files and
# folders; 0 seconds runs each seed once.
set -euo pipefail
target=$1 seconds=$2
shift 2
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
for seed in "$@"; do
  if [ -d "$seed" ]; then
    find "$seed" -type f ! -name '.*' -exec cp -t "$corpus" {} + 2>/dev/null || true
  elif [ -f "$seed" ]; then
    cp "$seed" "$corpus/"
  fi
done
if [ "$seconds" -eq 0 ]; then
  limit=(-runs=0)
else
  limit=(-max_total_time="$seconds")
fi
"$target" "${limit[@]}" -max_len=8192 -timeout=10 -print_final_stats=1 -artifact_prefix="$corpus/" "$corpus"
