#!/usr/bin/env bash
# The main job on this machine, as root: installs what is missing, builds the
# programs, lays the files out as the product's installation would, starts
# halvgard-supervisor with the stand-in product registered as application
# 1415 (scripts/run-supervisor.sh), tours halvgard-control against it, and
# stops the supervisor's tree again. What the installation laid out stays
# (the product's data folder keeps its state from one run to the next);
# scripts/run-supervisor.sh purge removes it. Then the desktop client runs
# on a private Xvfb with a tray (admin_tools/qtgui/testing/gui_on_xvfb.sh):
# its main window and a threat's balloon are saved as screenshots in
# SHOTS_DIR (default /var/opt/brimvault/data/gui-screenshots).
#
# Environment: BUILD_DIR (default build/run), JOBS (the build's parallel
# jobs, default every core), SKIP_INSTALL=1 and SKIP_BUILD=1 to reuse what is
# there, KEEP_RUNNING=1 to leave the supervisor running.
#
# Every failure prints one line "run.sh: ..." saying what failed and where its
# log is, and the run exits 1; whatever ends it, the supervisor's tree it
# started is stopped (KEEP_RUNNING=1: the run says that it runs and how to
# stop it). A product installed at /var/opt/brimvault, /etc/opt/brimvault or
# /var/run/brimvault by anything else is left alone: the run says so and
# exits 3 before it builds.
set -u -o pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 1

build=${BUILD_DIR:-build/run}
fail() {
  echo "run.sh: $*" >&2
  exit 1
}
if [[ $(id -u) -ne 0 ]]; then
  echo "run.sh: run as root (it installs the application's files and starts the supervisor)" >&2
  exit 1
fi
BUILD_DIR=$build scripts/run-supervisor.sh check || exit

# Its end-to-end run of the desktop client needs the X tools of --tests.
if [[ ${SKIP_INSTALL:-0} != 1 ]]; then
  scripts/install-deps.sh --tests ||
    fail "installing the missing packages failed (scripts/install-deps.sh --tests; its output is above)"
fi
if [[ ${SKIP_BUILD:-0} != 1 ]]; then
  # It says itself what failed and where the build's log is.
  scripts/run-build.sh "$build" || exit 1
fi
control=$build/admin_tools/console_plugin/halvgard-control
data=/var/opt/brimvault/data
# The command that stops what the run started, as it can be pasted.
supervisor_command=scripts/run-supervisor.sh
[[ $build == build/run ]] || supervisor_command="BUILD_DIR=$build $supervisor_command"

started=0
finish() {
  local status=$?
  if [[ $started == 0 ]]; then
    exit "$status"
  elif [[ ${KEEP_RUNNING:-0} == 1 ]]; then
    if [[ -s /var/run/brimvault/supervisor.pid ]]; then
      echo
      echo "The supervisor's tree is running (KEEP_RUNNING=1): $supervisor_command stop"
      echo "ends it, $supervisor_command purge also removes what it laid out."
    fi
  elif ! BUILD_DIR=$build scripts/run-supervisor.sh stop; then
    echo "run.sh: the supervisor's tree did not stop: $supervisor_command stop tries again" >&2
    status=1
  elif [[ $status -eq 0 ]]; then
    echo
    echo "The supervisor's tree has stopped. Left in place: /var/opt/brimvault (the"
    echo "application information file, the supervisor's registry, the stand-in product's"
    echo "data folder /var/opt/brimvault/standin), /etc/opt/brimvault/supervisor.conf and"
    echo "the trace files /tmp/supervisor_trace.log_*; $supervisor_command purge removes them."
  else
    echo "run.sh: the supervisor's tree it started has stopped" >&2
  fi
  exit "$status"
}
# Set before the supervisor starts, so that no way out of the run leaves its
# tree running unannounced.
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

started=1
BUILD_DIR=$build scripts/run-supervisor.sh start ||
  fail "the supervisor or the stand-in product did not start (its output is above; traces: /tmp/supervisor_trace.log_*)"

step() { printf '\n$ halvgard-control %s\n' "$*"; }
# A command of the tour; one that fails is named at the end, and fails the
# run.
failed=()
run() {
  local status
  step "$@"
  "$control" "$@"
  status=$?
  echo "(exit status $status)"
  [[ $status -eq 0 ]] || failed+=("halvgard-control $* (status $status)")
}
step --help
"$control" --help | head -n 12
run --get-task-list
run --get-task-state 1
run --get-settings 7
run --get-schedule 3
run --show-schedule time
run --app-info
run -Q --get-stat
run -Q --query all
run -E --count
step --wait-events --file "$data/events.xml" "(stopped with SIGINT after 2 s)"
timeout --preserve-status -s INT 2 "$control" --wait-events --file "$data/events.xml"
status=$?
echo "(exit status $status)"
[[ $status -eq 0 ]] || failed+=("halvgard-control --wait-events (status $status)")
head -c 600 "$data/events.xml"; echo
# A folder to scan: forty plain files and one holding the stand-in's test
# threat marker.
area=$data/scan-area
{ rm -rf "$area" && mkdir -p "$area" &&
  for i in $(seq 1 40); do echo "plain file $i" >"$area/file$i.txt"; done &&
  echo "HALVGARD-TEST-THREAT" >"$area/threat.com"; } || fail "cannot lay out the folder to scan, $area"
run --scan-file "$area"
# The on-demand scan task (3) gets that folder as its scan area, then runs
# with its progress bar, and once more printing its events until it stops.
cat >"$data/ods.ini" <<EOF || fail "cannot write $data/ods.ini"
ScanPriority="System"
[ScanScope]
UseScanArea=yes
AreaMask="*"
AreaDesc=""
[ScanScope:AreaPath]
Path="$area"
[ScanScope:ScanSettings]
ScanArchived=no
ScanSfxArchived=no
ScanMailBases=no
ScanPlainMail=no
ScanPacked=yes
UseTimeLimit=yes
TimeLimit=120
UseSizeLimit=no
SizeLimit=0
InfectedFirstAction="Recommended"
InfectedSecondAction="Skip"
SuspiciousFirstAction="Recommended"
SuspiciousSecondAction="Skip"
UseAdvancedActions=no
UseExcludeMasks=no
UseExcludeThreats=no
ReportCleanObjects=no
ReportPackedObjects=no
UseAnalyzer=yes
HeuristicLevel="Recommended"
EOF
run --set-settings 3 --file "$data/ods.ini"
run --start-task 3 --progress
run --get-task-state 3
run --start-task 3 --wait-events
# What the scans left: the events in the log (newest first), the statistics
# counted from them, the threat moved into the quarantine by a scan on
# request, and every setting exported into one file.
run -E --count
run -E --period
run -E --query --limit 6
run -S --get-stat ODS
run -S --top-viruses 5
run --action quarantine --scan-file "$area"
run -Q --query all
run -Q --get-stat
run -S --get-stat Quarantine
run --export-settings --file "$data/all-settings.xml"
echo "($(wc -c <"$data/all-settings.xml") bytes in $data/all-settings.xml)"
# The product restarted by the supervisor keeps what it had.
run --restart-app
run -E --count
run -Q --get-stat
run --rollback-av-bases
# The desktop client against the same product, on a private X server; it
# stops everything it started. Its custom scan (task 15) is given the tour's
# folder, its test threat put back (the scan on request above removed it).
shots=${SHOTS_DIR:-$data/gui-screenshots}
printf '\n$ halvgard-gui (on a private Xvfb, screenshots into %s)\n' "$shots"
rm -f "$shots/window.png" "$shots/threat.png"
trial_log=$data/gui-trial.log
SHOTS=$shots AREA=$area admin_tools/qtgui/testing/gui_on_xvfb.sh --installed \
  "$build/admin_tools/qtgui/halvgard-gui" "$control" >"$trial_log" 2>&1
status=$?
case $status in
  0) echo "screenshots: $(cd "$shots" && printf '%s ' *)" ;;
  77) failed+=("the desktop client's trial (skipped: Xvfb, trayer, xdotool or ImageMagick missing; see $trial_log)") ;;
  *)
    tail -n 20 "$trial_log" >&2
    failed+=("the desktop client's trial (status $status; its log is $trial_log)")
    ;;
esac

if [[ ${#failed[@]} -gt 0 ]]; then
  printf '\n'
  fail "${#failed[@]} steps of the tour failed: $(printf '%s; ' "${failed[@]}")"
fi
