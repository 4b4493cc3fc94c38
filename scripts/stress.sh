#!/usr/bin/env bash
# Runs the whole suite RUNS times in a row (default 20) while busy loops keep
# every core loaded, to find tests that pass only on a quiet machine: each
# run is the sanitized build's tests and then the ThreadSanitizer build's,
# as scripts/test.sh runs them. Not part of CI; run scripts/test.sh first,
# which builds both. Prints one line per run and the failed tests, and exits
# 1 when any run failed.
#   RUNS=20 LOAD=<busy loops, default: one per core> JOBS=<ctest jobs> scripts/stress.sh
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 1

runs=${RUNS:-20}
load=${LOAD:-$(nproc)}
jobs=${JOBS:-$(nproc)}
build=${BUILD_DIR:-build/test}
tsan_build=${TSAN_BUILD_DIR:-build/tsan}
# The same exclusions as scripts/test.sh.
tsan_skipped=$(sed -n "s/^tsan_skipped='\(.*\)'$/\1/p" scripts/test.sh)
log_dir=${LOG_DIR:-$build/stress}
mkdir -p "$log_dir"

for dir in "$build" "$tsan_build"; do
  if [ ! -f "$dir/CTestTestfile.cmake" ]; then
    echo "no tests in $dir: run scripts/test.sh first" >&2
    exit 2
  fi
done

loaders=()
stop_load() {
  for pid in "${loaders[@]}"; do kill "$pid" 2>/dev/null; done
  wait "${loaders[@]}" 2>/dev/null
}
trap stop_load EXIT
for ((i = 0; i < load; i++)); do
  (while :; do :; done) &
  loaders+=($!)
done

failed_runs=0
for ((run = 1; run <= runs; run++)); do
  log="$log_dir/run-$run.log"
  status=passed
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
    ctest --test-dir "$build" --output-on-failure -j "$jobs" > "$log" 2>&1 || status=FAILED
  TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1} \
    ctest --test-dir "$tsan_build" --output-on-failure -j "$jobs" \
    -E "_NOT_BUILT|$tsan_skipped" >> "$log" 2>&1 || status=FAILED
  echo "run $run of $runs: $status"
  if [ "$status" = FAILED ]; then
    failed_runs=$((failed_runs + 1))
    grep -E '^\s+[0-9]+ - ' "$log" | grep -v '(Skipped)$' | sed 's/^/    /'
  fi
done

echo "stress: $((runs - failed_runs)) passed, $failed_runs failed"
[ "$failed_runs" -eq 0 ]
