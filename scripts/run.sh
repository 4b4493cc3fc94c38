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
# Environment: BUILD_DIR (default build/run), SKIP_INSTALL=1 and SKIP_BUILD=1
# to reuse what is there, KEEP_RUNNING=1 to leave the supervisor running.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

build=${BUILD_DIR:-build/run}
if [[ $(id -u) -ne 0 ]]; then
  echo "run.sh: run as root (it installs the application's files and starts the supervisor)" >&2
  exit 1
fi

# Its end-to-end run of the desktop client needs the X tools of --tests.
[[ ${SKIP_INSTALL:-0} == 1 ]] || scripts/install-deps.sh --tests
if [[ ${SKIP_BUILD:-0} != 1 ]]; then
  # The build shows its progress on one line; its whole output stays in a log
  # that is shown when it fails.
  mkdir -p "$build"
  build_log=$build/build.log
  { cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALVGARD_TESTS=OFF &&
    cmake --build "$build" --target halvgard-supervisor halvgard-svctl halvgard-control \
      halvgard-standin-product halvgard-gui; } >"$build_log" 2>&1 < /dev/null &
  builder=$!
  while kill -0 "$builder" 2>/dev/null; do
    step=$(grep -o '^\[[0-9]*/[0-9]*\]' "$build_log" | tail -n 1)
    printf '\rbuilding %s ' "${step:-(configuring)}"
    sleep 1
  done
  if ! wait "$builder"; then
    printf '\n'
    tail -n 40 "$build_log" >&2
    echo "run.sh: the build failed; its whole output is in $build_log" >&2
    exit 1
  fi
  warnings=$(grep -c 'warning:' "$build_log" || true)
  if [[ $warnings -eq 0 ]]; then
    printf '\rbuilt, without warnings (the build'"'"'s output is in %s)\n' "$build_log"
  else
    printf '\rbuilt, with %s compiler warnings: see %s\n' "$warnings" "$build_log"
  fi
fi
control=$build/admin_tools/console_plugin/halvgard-control
data=/var/opt/brimvault/data

BUILD_DIR=$build scripts/run-supervisor.sh start
finish() {
  if [[ ${KEEP_RUNNING:-0} != 1 ]]; then
    BUILD_DIR=$build scripts/run-supervisor.sh stop
    echo
    echo "The supervisor's tree has stopped. Left in place: /var/opt/brimvault (the"
    echo "application information file, the supervisor's registry, the stand-in product's"
    echo "data folder /var/opt/brimvault/standin), /etc/opt/brimvault/supervisor.conf and"
    echo "the trace files /tmp/supervisor_trace.log_*; scripts/run-supervisor.sh purge removes them."
  else
    echo
    echo "The supervisor's tree is running (KEEP_RUNNING=1): scripts/run-supervisor.sh stop"
    echo "ends it, scripts/run-supervisor.sh purge also removes what it laid out."
  fi
}
trap finish EXIT

step() { printf '\n$ halvgard-control %s\n' "$*"; }
run() { step "$@"; "$control" "$@"; echo "(exit status $?)"; }
set +e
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
echo "(exit status $?)"
head -c 600 "$data/events.xml"; echo
# A folder to scan: forty plain files and one holding the stand-in's test
# threat marker.
area=$data/scan-area
rm -rf "$area" && mkdir -p "$area"
for i in $(seq 1 40); do echo "plain file $i" >"$area/file$i.txt"; done
echo "HALVGARD-TEST-THREAT" >"$area/threat.com"
run --scan-file "$area"
# The on-demand scan task (3) gets that folder as its scan area, then runs
# with its progress bar, and once more printing its events until it stops.
cat >"$data/ods.ini" <<EOF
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
# stops everything it started.
shots=${SHOTS_DIR:-$data/gui-screenshots}
printf '\n$ halvgard-gui (on a private Xvfb, screenshots into %s)\n' "$shots"
SHOTS=$shots admin_tools/qtgui/testing/gui_on_xvfb.sh --installed \
  "$build/admin_tools/qtgui/halvgard-gui" "$control"
case $? in
  0) echo "screenshots: $(cd "$shots" && printf '%s ' *)" ;;
  77) echo "(skipped: Xvfb, trayer, xdotool or ImageMagick missing)" ;;
  *) echo "error: the desktop client's run failed" ;;
esac
set -e
