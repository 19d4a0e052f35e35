#!/bin/sh
# The shipped programs read no variable of the tests' (MERIDAN_...): nothing a player's environment
# sets can make the game wait for a file, delete one or act as a test asked. The tests' seams live in
# programs built for the tests alone (game_held_frames).
status=0
for program in "$@"; do
  found=$(grep -a -o 'MERIDAN_[A-Z_]*' "$program" | sort -u)
  if [ -n "$found" ]; then
    echo "$program reads the tests' variables: $found" >&2
    status=1
  fi
done
exit $status
