#!/usr/bin/env bash
# Builds the libFuzzer programs of fuzz/ with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs them.
#
#   scripts/fuzz.sh build                          build every target
#   scripts/fuzz.sh list                           name the targets
#   scripts/fuzz.sh run <target> [option...]       build, then fuzz one target
#                                                  until its first finding
#   scripts/fuzz.sh campaign <target> [option...]  build, then fuzz one target
#                                                  in fork mode, going on
#                                                  after every finding
#
# A run starts from the kept corpus (fuzz/corpus/<target>/, read only) and
# grows a working corpus in build/fuzz/corpus/<target>/; an input that fails
# is written into fuzz/corpus/<target>/ as failed-<kind>-<hash> (crash,
# timeout, oom, leak, slow-unit), where the replay test picks it up once
# committed. Options go to libFuzzer, e.g. -max_total_time=3600 or
# -runs=10000000. FUZZ_JOBS sets the build's parallelism (default 3).
#
# A campaign runs -fork=FUZZ_FORKS (default 1) child processes with
# -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1, -max_len=4096,
# -timeout=5 and -runs=FUZZ_RUNS (default 10000000); options given after
# the target come last and win. Each child writes its findings into the
# kept corpus as above, and the parent's log shows each one's first lines
# ("ERROR: ..."), the executions so far (#N) and the rate (exec/s).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

build=${FUZZ_BUILD_DIR:-build/fuzz}
targets() { sed -n 's/^ *X(\([a-z0-9_]*\)).*/\1/p' fuzz/fuzz_target.h; }

do_build() {
  scripts/install-deps.sh
  if ! command -v clang++ >/dev/null; then
    [[ $(id -u) -eq 0 ]] || { echo "clang is missing (run as root to install it)" >&2; exit 1; }
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends clang
  fi
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DHALVGARD_FUZZ=ON -DHALVGARD_TESTS=OFF >/dev/null
  local programs
  mapfile -t programs < <(targets | sed 's/^/fuzz_/')
  cmake --build "$build" -j "${FUZZ_JOBS:-3}" --target "${programs[@]}"
}

case "${1:-}" in
  build)
    do_build
    ;;
  list)
    targets
    ;;
  run|campaign)
    mode=$1
    target=${2:?"usage: scripts/fuzz.sh $mode <target> [libFuzzer option...]"}
    shift 2
    targets | grep -qx "$target" || { echo "no fuzz target '$target'" >&2; exit 2; }
    do_build
    work="$build/corpus/$target"
    mkdir -p "$work"
    campaign=()
    if [[ $mode == campaign ]]; then
      campaign=(-fork="${FUZZ_FORKS:-1}" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1
                -max_len=4096 -timeout=5 -runs="${FUZZ_RUNS:-10000000}")
    fi
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
    UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
      "$build/fuzz/fuzz_$target" -artifact_prefix="fuzz/corpus/$target/failed-" \
        -print_final_stats=1 "${campaign[@]}" "$@" "$work" "fuzz/corpus/$target"
    ;;
  *)
    awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"
    exit 2
    ;;
esac
