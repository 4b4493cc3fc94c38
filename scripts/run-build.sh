#!/usr/bin/env bash
# The run's build: the five programs the run starts (halvgard-supervisor,
# halvgard-svctl, halvgard-control, halvgard-gui and the stand-in product),
# Release, without tests, into one build folder:
#
#   scripts/run-build.sh [<build folder>]     (default build/run)
#
# scripts/run.sh and scripts/run-supervisor.sh build through it, and
# scripts/build-cost.sh measures it. JOBS=n limits the parallel jobs (default:
# Ninja's own, every core). The whole output goes into <build folder>/build.log;
# on a terminal the build shows its progress on one line. A failed build shows
# the end of the log, says where the whole of it is and exits 1.
set -u -o pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 1

build=${1:-build/run}
jobs=()
if [[ -n ${JOBS:-} ]]; then
  if ! [[ $JOBS =~ ^[1-9][0-9]*$ ]]; then
    echo "run-build.sh: JOBS must be a positive number, not '$JOBS'" >&2
    exit 2
  fi
  jobs=(-j "$JOBS")
fi
if ! mkdir -p "$build"; then
  echo "run-build.sh: cannot make the build folder $build" >&2
  exit 1
fi
log=$build/build.log

# The build runs in the foreground, so that nothing outlives this script; the
# progress line is drawn beside it and ends with it.
progress=
stop_progress() {
  if [[ -n $progress ]]; then
    kill "$progress" 2>/dev/null
    wait "$progress" 2>/dev/null
    progress=
  fi
}
trap stop_progress EXIT
: >"$log" || { echo "run-build.sh: cannot write $log" >&2; exit 1; }
if [[ -t 1 ]]; then
  (
    while :; do
      # No "[n/m]" line yet while CMake configures.
      step=$(grep -o '^\[[0-9]*/[0-9]*\]' "$log" 2>/dev/null | tail -n 1)
      printf '\rbuilding %s ' "${step:-(configuring)}"
      sleep 1
    done
  ) &
  progress=$!
else
  echo "building the programs into $build (the build's output goes to $log)"
fi

# Debug information names the source files relative to the tree, so the
# compiler cache need not tell build folders apart: without the working
# folder in its hash, and with the tree's own paths in the compile commands
# made relative (the base folder), this build and the Debian package's
# (debian/rules, which sets the same) take each other's objects wherever
# their trees lie, also on a machine whose cache has no base folder set.
export CCACHE_NOHASHDIR=1
export CCACHE_BASEDIR=$root
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALVGARD_TESTS=OFF \
  >>"$log" 2>&1 </dev/null &&
  cmake --build "$build" "${jobs[@]}" --target halvgard-supervisor halvgard-svctl \
    halvgard-control halvgard-standin-product halvgard-gui >>"$log" 2>&1 </dev/null
status=$?
stop_progress
[[ -t 1 ]] && printf '\r'
if [[ $status -ne 0 ]]; then
  tail -n 40 "$log" >&2
  echo "run-build.sh: the build failed (status $status); its whole output is in $log" >&2
  exit 1
fi
warnings=$(grep -c 'warning:' "$log")
if [[ $warnings -eq 0 ]]; then
  echo "built, without warnings (the build's output is in $log)"
else
  echo "built, with $warnings compiler warnings: see $log"
fi
