#!/usr/bin/env bash
# What the test command (scripts/test.sh) costs from a cold start: each of its
# checks is run in fresh build folders with a compiler cache of its own that
# starts empty, and its processor time (user and system, the compiler's, the
# linker's and the tests' together) is printed with the ten units that took
# the longest in its build (wall time from Ninja's log). The check "run" is
# the run command's build (scripts/run-build.sh), measured the same way.
#   JOBS    parallel build and test jobs (default 2, a small CI machine)
#   CHECKS  the checks to run, as scripts/test.sh takes them, and run
#           (default: the three of the test command)
#   KEEP=1  keeps the temporary folder (build folders, cache, logs) for a look
# Everything lives in one temporary folder, removed at the end.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 1

jobs=${JOBS:-2}
read -ra checks <<<"${CHECKS:-sanitized thread_sanitized thread_safety}"
for check in "${checks[@]}"; do
  case $check in
    sanitized | thread_sanitized | thread_safety | run) ;;
    *) echo "build-cost.sh: unknown check '$check' in CHECKS" >&2; exit 2 ;;
  esac
done
work=$(mktemp -d "${TMPDIR:-/tmp}/halvgard-build-cost.XXXXXX") || exit 1
if [[ "${KEEP:-0}" != 1 ]]; then
  trap 'rm -rf "$work"' EXIT
fi

export CCACHE_DIR=$work/ccache
export CCACHE_BASEDIR=$root
export BUILD_DIR=$work/test TSAN_BUILD_DIR=$work/tsan THREAD_SAFETY_BUILD_DIR=$work/thread-safety
declare -A build_of=([sanitized]=$BUILD_DIR [thread_sanitized]=$TSAN_BUILD_DIR
                     [thread_safety]=$THREAD_SAFETY_BUILD_DIR [run]=$work/run)
ccache -C >/dev/null 2>&1
ccache -z >/dev/null 2>&1

# The ten longest steps of a finished build: Ninja's log (version 5) has one
# line per step, start and end in milliseconds, then the output's name.
costliest() {
  awk -F'\t' '!/^#/ { printf "%8.1f s  %s\n", ($2 - $1) / 1000, $4 }' "$1/.ninja_log" |
    sort -rn | head -10
}

status=0
summary=()
total_user=0 total_sys=0
for check in "${checks[@]}"; do
  echo "== $check (JOBS=$jobs)"
  TIMEFORMAT='%U %R %S'
  if [[ $check == run ]]; then
    { time JOBS=$jobs scripts/run-build.sh "${build_of[run]}" >"$work/$check.log" 2>&1; } 2>"$work/$check.time"
  else
    { time CHECKS=$check JOBS=$jobs scripts/test.sh >"$work/$check.log" 2>&1; } 2>"$work/$check.time"
  fi
  result=$?
  [[ $result -eq 0 ]] || status=1
  read -r user real sys <"$work/$check.time"
  line=$(awk -v c="$check" -v u="$user" -v s="$sys" -v r="$real" -v ok="$result" \
    'BEGIN { printf "%-18s user %7.1f min  system %6.1f min  wall %6.1f min  %s", c,
             u / 60, s / 60, r / 60, ok == 0 ? "passed" : "FAILED" }')
  [[ $result -eq 0 || "${KEEP:-0}" != 1 ]] || line+=" (log: $work/$check.log)"
  summary+=("$line")
  total_user=$(awk -v a="$total_user" -v b="$user" 'BEGIN { print a + b }')
  total_sys=$(awk -v a="$total_sys" -v b="$sys" 'BEGIN { print a + b }')
  echo "$line"
  if [[ -f "${build_of[$check]}/.ninja_log" ]]; then
    echo "ten costliest steps:"
    costliest "${build_of[$check]}"
  fi
  [[ $result -eq 0 ]] || { echo "last lines of its output:"; tail -30 "$work/$check.log"; }
  echo
done

echo "== summary (JOBS=$jobs, cold compiler cache)"
printf '%s\n' "${summary[@]}"
awk -v u="$total_user" -v s="$total_sys" \
  'BEGIN { printf "total: user %.1f min, system %.1f min, processor %.1f min\n", u / 60, s / 60, (u + s) / 60 }'
[[ "${KEEP:-0}" != 1 ]] || echo "kept: $work"
exit $status
