#!/usr/bin/env bash
# Runs every test: the set-up step first (it installs what is missing, as root, and stops the
# command before anything is built, naming what cannot be had), then two stages, each under a private
# Xvfb (every test that opens windows under one of its own besides), with Mesa's software renderer
# and silent OpenAL. Every test program runs once, in one of them (docs/testing.md, "Labels"). The
# plain stage builds into build/ the game, the launcher, the content and every test program but the
# sanitized ones, and runs them. The sanitizer stage builds with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-sanitize/ (beside the plain tests, at the lowest priority,
# and at the command's own once they end; its output follows theirs) only what needs them, and runs
# it: the tests of label "sanitized" (the readers of what comes from outside, code that may delete
# what runs it, concurrency, each fuzz target for two seconds over its seeds) and the whole battles
# and campaigns of label "deep", which the plain stage runs too, in full (fewer of them sanitized).
# A stage that fails stops no other: the command ends with a line saying how each stage ended, and
# fails if any did. Arguments go to every run of ctest. (ctest in build/ after scripts/build.sh runs
# the plain stage's tests.)
#   ./scripts/test.sh --quick [ctest arguments]      the developer's loop: the plain stage without the
#                                                    end-to-end runs of the programs (label "program")
#   ./scripts/test.sh --sanitize [ctest arguments]   every test, in the sanitizer build only
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
stages=(plain sanitize)
case "${1:-}" in
  --sanitize) stages=(sanitize-all); shift ;;
  --quick) stages=(quick); shift ;;
esac

"$top/scripts/setup-debian.sh"
export MERIDAN_SETUP_DONE=1

# The tests' temporary folders (TMPDIR) go on a memory file system when the machine has one: the
# saves sync each file they write and its folder, and the tests that save every round (the soaks,
# the reloads, the saves' and campaigns' tests, the end-to-end runs) spent most of their time waiting
# for the disk (the soak: 228 s on the disk, 32 s in memory, on a busy machine). The tests listed in
# MERIDAN_DISK_TESTS (tests/CMakeLists.txt) keep the disk's /tmp, so the sync path runs on a disk too.
scratch=""
if [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ] && scratch=$(mktemp -d /dev/shm/meridan-tests.XXXXXX 2>/dev/null); then
  # Entered by other users as /tmp is: the folder lock's tests run copies as the user nobody.
  chmod 755 "$scratch"
  export TMPDIR="$scratch"
fi

export LIBGL_ALWAYS_SOFTWARE=1
# Mesa's software renderer draws in the thread that calls it rather than handing tiles to threads
# of its own: the two cores are shared by two tests and the sanitizer build anyway, and the battles'
# end-to-end run took 82 s of processor time so against 107 s with a thread a core (the same frames).
export LP_NUM_THREADS=${LP_NUM_THREADS:-0}
export ALSOFT_DRIVERS=null
export SDL_AUDIODRIVER=dummy

# Each stage's tests run under an X server of their own (scripts/own-display.sh); every test that
# opens windows gets one of its own besides, so those run side by side.
own_display="$top/scripts/own-display.sh"

# How long a stage's build took, said before its tests run (ctest says how long those took, last).
built() { echo "test.sh: the $1 build took $(( (SECONDS - started) / 60 )) min $(( (SECONDS - started) % 60 )) s"; }

# The plain tests leave part of the processors idle (they wait for windows, frames and programs):
# the sanitizer build runs beside them at the lowest priority, so it takes only what they leave.
# setsid gives it a process group of its own, ended with the command if that stops early.
sanitizer_build_pid=""
stop_sanitizer_build() {
  [ -z "$sanitizer_build_pid" ] || kill -- "-$sanitizer_build_pid" 2>/dev/null || true
  rm -f "${sanitizer_log:-}"
  [ -z "$scratch" ] || rm -rf "$scratch"
}
trap stop_sanitizer_build EXIT

# Every source parsed alone (the target sources_compile_alone, docs/build.md) costs about as much
# processor time again as the sanitizer build: on two processors the command would take twice its
# 15 minutes. It joins the sanitizer stage where six or more processors can take it (CI does).
sanitizer_targets=(sanitizer_stage_tests)
if [ "$(nproc)" -ge 6 ]; then
  sanitizer_targets+=(sources_compile_alone)
  echo "test.sh: $(nproc) processors: the sanitizer stage also parses every source alone (sources_compile_alone)"
else
  echo "test.sh: $(nproc) processors: the check that every source compiles alone is left out (cmake --build build --target sources_compile_alone)"
fi

# A stage that fails does not stop the command: the next stage still builds and runs, and the
# command ends saying how each stage ended, failing if any did.
outcomes=()
failed=""
ended() {
  outcomes+=("the $1 stage $2")
  [ "$2" = passed ] || { failed=1; echo "test.sh: the $1 stage: $2" >&2; }
}

for stage in "${stages[@]}"; do
  started=$SECONDS
  case $stage in
    plain|quick)
      if ! "$top/scripts/build.sh" --target plain_stage_tests; then
        ended "$stage" "failed: its build"
        continue
      fi
      built plain
      if [ "${stages[*]}" = "plain sanitize" ]; then
        sanitizer_log=$(mktemp)
        sanitizer_started=$SECONDS
        # A session of its own is also a scheduling group of its own (autogroup), which the kernel
        # shares out against the tests' group by the group's nice value, not the processes'.
        setsid sh -c 'echo 19 >/proc/self/autogroup 2>/dev/null; exec nice -n 19 "$@"' build \
          "$top/scripts/build.sh" --sanitize --target "${sanitizer_targets[@]}" >"$sanitizer_log" 2>&1 &
        sanitizer_build_pid=$!
      fi
      # The sanitized programs are not built here: the sanitizer stage runs them. The quick loop
      # also leaves out the end-to-end runs of the built programs (label "program").
      leave_out=sanitized
      [ "$stage" = plain ] || leave_out='sanitized|program'
      if (cd "$top/build" && "$own_display" ctest --output-on-failure -j "$(nproc)" -LE "$leave_out" "$@"); then
        ended "$stage" passed
      else
        ended "$stage" "failed: its tests"
      fi ;;
    sanitize)
      status=0
      if [ -n "$sanitizer_build_pid" ]; then
        echo "test.sh: the sanitizer build began beside the plain tests; its output:"
        # At nice 19 it gets about 1.5 % of a processor that something of nice 0 keeps busy: on a
        # machine busy with other work it would not end for hours after the plain tests. Unless it
        # has ended, it is stopped and goes on at the command's own priority (ninja keeps what it
        # compiled), once the last of its processes is gone.
        unfinished=""
        if kill -0 "$sanitizer_build_pid" 2>/dev/null; then
          unfinished=1
          kill -- "-$sanitizer_build_pid" 2>/dev/null || true
        fi
        wait "$sanitizer_build_pid" || status=$?
        while kill -0 -- "-$sanitizer_build_pid" 2>/dev/null; do sleep 0.2; done
        sanitizer_build_pid=""
        cat "$sanitizer_log"
        started=$sanitizer_started
        if [ -n "$unfinished" ]; then
          echo "test.sh: the sanitizer build had not ended with the plain tests; it goes on at the command's priority"
          status=0
          "$top/scripts/build.sh" --sanitize --target "${sanitizer_targets[@]}" || status=$?
        fi
      else
        "$top/scripts/build.sh" --sanitize --target "${sanitizer_targets[@]}" || status=$?
      fi
      if [ "$status" != 0 ]; then
        ended sanitizer "failed: its build"
        continue
      fi
      built sanitizer
      if (cd "$top/build-sanitize" && "$own_display" ctest --output-on-failure -j "$(nproc)" -L 'sanitized|deep' "$@"); then
        ended sanitizer passed
      else
        ended sanitizer "failed: its tests"
      fi ;;
    sanitize-all)
      if ! "$top/scripts/build.sh" --sanitize; then
        ended sanitizer "failed: its build"
        continue
      fi
      built sanitizer
      if (cd "$top/build-sanitize" && "$own_display" ctest --output-on-failure -j "$(nproc)" "$@"); then
        ended sanitizer passed
      else
        ended sanitizer "failed: its tests"
      fi ;;
  esac
done

summary=$(printf '%s; ' "${outcomes[@]}")
echo "test.sh: ${summary%; }"
[ -z "$failed" ]
