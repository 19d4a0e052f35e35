#!/usr/bin/env bash
# Runs scripts/test.sh's stages over stand-in builds and ctest runs made to fail one at a time, and
# checks that a failed stage stops no other, that the last line tells how each stage ended and that
# the command fails when any did.
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A copy of test.sh and its X server's script with stand-ins beside them: the set-up step passes,
# the X server gives a display name, build.sh and ctest write what they were asked into the log and
# fail where FAIL names them (plain-build, plain-tests, sanitize-build, sanitize-tests).
mkdir -p "$work/top/scripts" "$work/bin"
cp "$top/scripts/test.sh" "$top/scripts/own-display.sh" "$work/top/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$work/top/scripts/setup-debian.sh"
cat >"$work/top/scripts/build.sh" <<'EOF'
#!/bin/sh
which=plain
folder=build
[ "$1" = --sanitize ] && which=sanitize && folder=build-sanitize
mkdir -p "$(dirname "$0")/../$folder"
echo "build $which" >>"$LOG"
case " $FAIL " in *" $which-build "*) exit 2 ;; esac
exit 0
EOF
cat >"$work/bin/ctest" <<'EOF'
#!/bin/sh
which=plain
[ "$(basename "$PWD")" = build-sanitize ] && which=sanitize
echo "ctest $which $*" >>"$LOG"
case " $FAIL " in *" $which-tests "*) exit 8 ;; esac
exit 0
EOF
printf '#!/bin/sh\necho 99 >&3\nexec sleep 300\n' >"$work/bin/Xvfb"
chmod +x "$work/top/scripts/"*.sh "$work/bin/ctest" "$work/bin/Xvfb"

# case: the command's option (- for none) | what fails (- for nothing) | its exit (0 or "fails") |
# the builds and runs made (in any order: the sanitizer build runs beside the plain tests) | the
# words of its last line
cases=(
  "- | - | 0 | build plain,build sanitize,ctest plain,ctest sanitize | the plain stage passed; the sanitizer stage passed"
  "- | plain-tests | fails | build plain,build sanitize,ctest plain,ctest sanitize | the plain stage failed: its tests; the sanitizer stage passed"
  "- | plain-build | fails | build plain,build sanitize,ctest sanitize | the plain stage failed: its build; the sanitizer stage passed"
  "- | sanitize-build | fails | build plain,build sanitize,ctest plain | the plain stage passed; the sanitizer stage failed: its build"
  "- | sanitize-tests | fails | build plain,build sanitize,ctest plain,ctest sanitize | the plain stage passed; the sanitizer stage failed: its tests"
  "- | plain-tests sanitize-tests | fails | build plain,build sanitize,ctest plain,ctest sanitize | the plain stage failed: its tests; the sanitizer stage failed: its tests"
  "--quick | - | 0 | build plain,ctest plain | the quick stage passed"
  "--quick | plain-tests | fails | build plain,ctest plain | the quick stage failed: its tests"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r option fail expected runs words <<<"$entry"
  option=$(echo $option); fail=$(echo $fail); expected=$(echo $expected); runs=$(echo $runs); words=$(echo $words)
  [ "$option" != - ] || option=""
  [ "$fail" != - ] || fail=""
  rm -rf "$work/top/build" "$work/top/build-sanitize" "$work/log"
  output=$(PATH="$work/bin:$PATH" LOG="$work/log" FAIL="$fail" "$work/top/scripts/test.sh" $option 2>&1 </dev/null)
  status=$?
  made=$(cut -d' ' -f1,2 "$work/log" 2>/dev/null | sort -u | paste -sd, -)
  problem=""
  if [ "$expected" = 0 ]; then
    [ "$status" -eq 0 ] || problem="it exited $status"
  else
    [ "$status" -ne 0 ] || problem="it exited 0"
  fi
  runs=$(tr , '\n' <<<"$runs" | sort -u | paste -sd, -)
  [ "$made" = "$runs" ] || problem="${problem:+$problem; }it ran \"$made\", not \"$runs\""
  last=$(printf '%s\n' "$output" | tail -n 1)
  [ "$last" = "test.sh: $words" ] || problem="${problem:+$problem; }its last line is \"$last\""
  # Which tests each stage runs: the plain stage every test its build holds, the quick one all but
  # the programs' end-to-end runs, the sanitizer stage those that need the sanitizers.
  plain=$(grep "^ctest plain" "$work/log")
  case "$option:$plain" in
    --quick:*"-LE sanitized|program"* | :*"-LE sanitized" | *:) ;;
    *) problem="${problem:+$problem; }the plain build's tests were chosen by \"${plain#ctest plain }\"" ;;
  esac
  sanitized=$(grep "^ctest sanitize" "$work/log")
  case "$sanitized" in
    "" | *"-L sanitized|deep") ;;
    *) problem="${problem:+$problem; }the sanitizer build's tests were chosen by \"${sanitized#ctest sanitize }\"" ;;
  esac
  if [ -n "$problem" ]; then
    echo "FAILED (${option:-the command}, ${fail:-nothing} failing): $problem; it printed:"
    printf '%s\n' "$output"
    failures=$((failures + 1))
  else
    echo "ok (${option:-the command}, ${fail:-nothing} failing): $last"
  fi
done
exit $((failures > 0))
