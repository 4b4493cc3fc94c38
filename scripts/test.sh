#!/usr/bin/env bash
# Installs what is missing, then runs three checks, each whatever became of
# the ones before it, and reports all three (exit status 1 when any failed):
#   1. every component built by clang with AddressSanitizer and
#      UndefinedBehaviorSanitizer and every test run (the kept fuzz inputs
#      included), then the desktop client's and the admin facade's tests
#      once more with a product laid out at the installation's paths, which
#      none may reach (scripts/installed-product-check.sh);
#   2. the test programs that start threads built with ThreadSanitizer and run;
#   3. the libraries and programs compiled with clang's thread-safety analysis,
#      its warnings as errors (nothing is run).
# JOBS sets the parallel build and test jobs (default: every core). CHECKS
# names the checks to run, separated by spaces (default: all three):
# sanitized, thread_sanitized, thread_safety.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 1

scripts/install-deps.sh --tests || exit 1

jobs=${JOBS:-$(nproc)}

# Both sanitizer builds compile each target's sources in batches
# (HALVGARD_UNITY): a build from a cold compiler cache then takes about half
# the processor time, since the headers and the templates they instantiate are
# compiled once per batch rather than once per file.

# The sanitized build is clang's: its instrumented code takes less than half
# of GCC's compile time (GCC's null and alignment checks are the costly part
# at -O0), and its UndefinedBehaviorSanitizer also checks enumeration values.
# GCC builds the ThreadSanitizer check, with its warnings at -O1.
sanitized() {
  local build=${BUILD_DIR:-build/test}
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHALVGARD_SANITIZE=ON \
    -DHALVGARD_TESTS=ON -DHALVGARD_WERROR=ON -DHALVGARD_UNITY=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ &&
    cmake --build "$build" -j "$jobs" &&
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
    UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
      ctest --test-dir "$build" --output-on-failure -j "$jobs" &&
    installed_product "$build"
}

# Skipped (with the script's message) where it cannot run: without root or a
# private mount namespace.
installed_product() {
  JOBS=$jobs scripts/installed-product-check.sh "$1"
  local status=$?
  [ "$status" = 77 ] && return 0
  return "$status"
}

# Every test program that starts threads, the stand-ins' and the control
# tool's included, is marked where CMake declares it (halvgard_tsan_program,
# cmake/component.cmake): the check builds the target tsan_test_programs and
# runs the tests labelled "tsan". Three tests misuse a mutex or a thread on
# purpose to check the error they get, which ThreadSanitizer reports before
# they can:
#   CMutexTest.ErrorCheckingMutexReportsRelockAndForeignUnlock  unlocks a mutex another thread holds
#   CGuardTest.OverRealMutexes                                  unlocks a mutex behind its guard's back
#   ThreadTest.JoinFromTheThreadItselfFailsAndKeepsTheState     joins a thread from that thread
# One needs a signal handled while its thread is blocked in a timed wait,
# which ThreadSanitizer holds back until the wait returns:
#   SemaphoreTest.ASignalDuringAWaitDoesNotFailIt
# and the death tests fork a process with threads, which it refuses.
tsan_skipped='SemaphoreTest\.ASignalDuringAWaitDoesNotFailIt$|CMutexTest\.ErrorCheckingMutexReportsRelockAndForeignUnlock$|CGuardTest\.OverRealMutexes$|ThreadTest\.JoinFromTheThreadItselfFailsAndKeepsTheState$|DeathTest\.'
thread_sanitized() {
  local build=${TSAN_BUILD_DIR:-build/tsan}
  # Only the marked programs are built; the others' tests carry no label.
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHALVGARD_TSAN=ON \
    -DHALVGARD_TESTS=ON -DHALVGARD_WERROR=ON -DHALVGARD_UNITY=ON &&
    cmake --build "$build" -j "$jobs" --target tsan_test_programs &&
    TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1} \
      ctest --test-dir "$build" --output-on-failure -j "$jobs" -L '^tsan$' -E "$tsan_skipped"
}

# Which lock guards which member is checked by the compiler's front end; the
# tests add nothing to that, so only the libraries and programs are parsed,
# and no code is generated or linked.
thread_safety() {
  local build=${THREAD_SAFETY_BUILD_DIR:-build/thread-safety}
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHALVGARD_TESTS=OFF \
    -DHALVGARD_SYNTAX_ONLY=ON -DHALVGARD_WERROR=ON -DHALVGARD_UNITY=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    "-DCMAKE_CXX_FLAGS=-Wthread-safety -Werror=thread-safety" &&
    cmake --build "$build" -j "$jobs"
}

declare -A names=([sanitized]="sanitized build and tests"
                   [thread_sanitized]="ThreadSanitizer build and tests"
                   [thread_safety]="clang thread-safety build")
read -ra checks <<<"${CHECKS:-sanitized thread_sanitized thread_safety}"
for check in "${checks[@]}"; do
  if [[ -z "${names[$check]:-}" ]]; then
    echo "test.sh: unknown check '$check' in CHECKS (known: sanitized thread_sanitized thread_safety)" >&2
    exit 2
  fi
done
# A failure far up in a long log is easy to miss, and CI may keep only the
# end of it: each check's output is kept, and the end of the report repeats
# the build's errors and, for each failed test, the last lines it printed.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
digest() {
  local log=$1 test
  grep -A 20 '^FAILED: ' "$log" | head -n 100
  sed -n '/^The following tests FAILED:/,/^Errors while running/p' "$log" |
    sed -n 's/^[[:space:]]*[0-9]* - \(.*\) ([^)]*)$/\1/p' | head -n 5 |
    while IFS= read -r test; do
      echo "--- the end of what $test printed:"
      awk -v t="$test" '
        /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { on = index($0, ": " t " ") > 0 && /\*\*\*/; if (on) n = 0 }
        on { line[n++ % 60] = $0 }
        END { for (i = (n > 60 ? n - 60 : 0); i < n; i++) print line[i % 60] }' "$log"
    done
}
results=()
passed=0
failed=0
for check in "${checks[@]}"; do
  if "$check" 2>&1 | tee "$logs/$check.log"; then
    results+=(passed)
    passed=$((passed + 1))
  else
    results+=(FAILED)
    failed=$((failed + 1))
  fi
done

for i in "${!checks[@]}"; do
  if [ "${results[$i]}" = FAILED ]; then
    echo
    echo "=== ${names[${checks[$i]}]}: what failed"
    digest "$logs/${checks[$i]}.log"
  fi
done
echo
for i in "${!checks[@]}"; do echo "${names[${checks[$i]}]}: ${results[$i]}"; done
echo "checks: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
