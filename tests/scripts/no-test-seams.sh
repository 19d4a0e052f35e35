#!/bin/sh
# The shipped programs carry no test seam a player's environment could trip or that acts as a test
# asked: they read no variable of the tests' (MERIDAN_...), hold no code built from a source of the
# tests' folder (the frame hold of game_held_frames, a kit), and call none of the hooks only tests
# set (the swap hold, the log sink, the folder lock's byte locks, network file systems and looks).
#   no-test-seams.sh <program>...
# What a program was built from is read from its debug information; a program without it cannot be
# checked for that, and the test is skipped (status 77) rather than passed.
status=0
hooks='setSwapHold|setLogSink|setByteLocks|setNetworkFileSystemOf|watchLooks'
for program in "$@"; do
  found=$(grep -a -o 'MERIDAN_[A-Z_]*' "$program" | sort -u | tr '\n' ' ')
  if [ -n "$found" ]; then
    echo "$program reads the tests' variables: $found" >&2
    status=1
  fi
  sources=$(readelf -p .debug_line_str "$program" 2>/dev/null | sed -n "s/^ *\[ *[0-9a-f]*\]  //p")
  if [ -z "$sources" ]; then
    echo "$program has no debug information: the sources it was built from cannot be read" >&2
    [ "$status" -ne 0 ] || status=77
    continue
  fi
  found=$(printf '%s\n' "$sources" | grep -E '(^|/)tests/(support|game|engine|launcher|tools|exerciser|simulation|battle_sandbox|fuzz)/' | sort -u | tr '\n' ' ')
  if [ -n "$found" ]; then
    echo "$program holds code of the tests' sources: $found" >&2
    status=1
  fi
  found=$(objdump -d -C --no-show-raw-insn "$program" | grep -oE "call.*<[^>]*::($hooks)\\(" | sed -E 's/.*<//; s/\($//' |
    sort -u | tr '\n' ' ')
  if [ -n "$found" ]; then
    echo "$program calls hooks only tests set: $found" >&2
    status=1
  fi
done
exit $status
