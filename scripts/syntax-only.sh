#!/bin/sh
# Runs a compile command as a check that the source compiles alone: the compiler only parses it
# (-fsyntax-only, writing its dependency list as before), and the object it was asked for is left
# empty, so the build knows the check done until the source or a header it reads changes.
out=
prev=
for arg in "$@"; do
  [ "$prev" = -o ] && out=$arg
  prev=$arg
done
"$@" -fsyntax-only || exit
[ -z "$out" ] || : >"$out"
