#!/bin/sh
# Runs halvgard-supervisor with the stand-in product as application 1415,
# laid out as the product's installation would lay it out (run as root):
#
#   /var/opt/brimvault/apps/1415          application information file
#   /etc/opt/brimvault/supervisor.conf    the supervisor's configuration
#   /var/run/brimvault/                   run folder: sockets, pid file
#   /var/opt/brimvault/data/              the control tool's listening sockets
#   /var/opt/brimvault/data/supervisor/   the supervisor's registry
#                                         (supervisor.db; root's alone, 0700)
#   /var/opt/brimvault/standin/           the stand-in product's data folder
#                                         (its settings, event log,
#                                         quarantine, statistics)
#   /tmp/supervisor_trace.log_*           trace files
#
#   scripts/run-supervisor.sh start   install the files, start the supervisor,
#                                     register and start the stand-in product
#   scripts/run-supervisor.sh stop    stop the supervisor and its tree
#   scripts/run-supervisor.sh paths   name the three programs start would run
#                                     (and register), touching nothing
#   scripts/run-supervisor.sh check   exit 0 when the paths are free or what
#                                     start laid out, touching nothing
#   scripts/run-supervisor.sh purge   stop, then remove every file and folder
#                                     listed above (and the folders above them
#                                     that start made), nothing else
#
# BUILD_DIR (default build/run, the folder scripts/run.sh builds) is the
# build folder whose programs run, absolute or relative to the repository;
# start builds them there (scripts/run-build.sh) when they are missing.
#
# A product installed at these paths by anything but this script (the paths
# are there, but not the note of what start made) is left alone: start, stop
# and purge say so and exit 3.
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build/run}
# The product's path is registered, so it must be absolute.
case $BUILD_DIR in
/*) ;;
*) BUILD_DIR=$(pwd)/$BUILD_DIR ;;
esac
APPINFO=/var/opt/brimvault/apps/1415
CONF=/etc/opt/brimvault/supervisor.conf
RUN=/var/run/brimvault
VAR=/var/opt/brimvault/data
STANDIN_DATA=/var/opt/brimvault/standin
TRACE=/tmp/supervisor_trace.log
# The folders start made, one a line, deepest last: purge removes them.
MADE=/var/opt/brimvault/.made-by-run-supervisor
SUPERVISOR=$BUILD_DIR/supervisor/src/supervisor/halvgard-supervisor
SVCTL=$BUILD_DIR/supervisor/src/supervisor/halvgard-svctl
PRODUCT=$BUILD_DIR/standins/halvgard-standin-product

# Makes the folders, noting in $MADE those that were not there.
make_folders() {
  made=""
  for folder in "$@"; do
    missing=""
    at=$folder
    while [ ! -d "$at" ]; do
      missing="$at $missing"
      at=$(dirname "$at")
    done
    mkdir -p "$folder"
    made="$made $missing"
  done
  for folder in $made; do echo "$folder" >>"$MADE"; done
}

running() { [ -s "$RUN/supervisor.pid" ] && kill -0 "$(cat "$RUN/supervisor.pid")" 2>/dev/null; }

# Whether the paths are this script's to change: nothing there yet, or what
# start laid out (it notes the folders it made in $MADE).
ours() {
  [ -f "$MADE" ] && return 0
  for path in /var/opt/brimvault /etc/opt/brimvault "$RUN"; do
    [ -e "$path" ] && return 1
  done
  return 0
}

refuse_installed() {
  ours && return 0
  echo "run-supervisor.sh: a product is installed at /var/opt/brimvault, /etc/opt/brimvault or $RUN" >&2
  echo "  (not laid out by this script: no $MADE); it is left as it is" >&2
  exit 3
}

# runs_program PID PROGRAM: the process runs PROGRAM's image (a name any
# process can give itself is no proof); a program rebuilt or removed since
# it started reads as "PROGRAM (deleted)".
runs_program() {
  image=$(readlink "/proc/$1/exe" 2> /dev/null) || return 1
  want=$(readlink -f "$2" 2> /dev/null || echo "$2")
  [ "$image" = "$want" ] || [ "$image" = "$want (deleted)" ]
}

stop() {
  running || return 0
  pid=$(cat "$RUN/supervisor.pid")
  if [ -x "$SVCTL" ]; then
    "$SVCTL" --stop-supervisor
  elif runs_program "$pid" "$SUPERVISOR"; then
    # Without the control tool (its build is gone), the small watchdog ends
    # the tree on SIGTERM as well.
    kill -TERM "$pid"
  else
    echo "run-supervisor.sh: $SVCTL is missing and pid $pid is not halvgard-supervisor" >&2
    return 1
  fi
  # The tree has ended once the small watchdog has removed its pid file.
  tries=0
  while [ -e "$RUN/supervisor.pid" ]; do
    if [ $tries -ge 200 ]; then
      echo "run-supervisor.sh: the supervisor's tree (pid $pid) did not end within 20 s" >&2
      return 1
    fi
    sleep 0.1
    tries=$((tries + 1))
  done
}

# The state of application 1415 ("Started", "Stopped", ...), empty when it is
# not registered.
app_state() {
  "$SVCTL" --get-app-info --use-app-id 1415 2>/dev/null | sed -n 's/.*state:\([A-Za-z]*\).*/\1/p'
}

# Waits, at most 20 s, for application 1415 to be neither starting nor
# stopping (the supervisor starts a registered product on its own when it
# starts), and prints its state then.
settled_state() {
  tries=0
  while :; do
    state=$(app_state)
    case $state in
    Starting | Stopping) ;;
    *)
      echo "$state"
      return 0
      ;;
    esac
    if [ $tries -ge 200 ]; then
      echo "run-supervisor.sh: application 1415 stayed $state for 20 s" >&2
      return 1
    fi
    sleep 0.1
    tries=$((tries + 1))
  done
}

# Runs the svctl command given until it succeeds; while the supervisor
# answers that another operation on the product is in progress (its autostart
# may begin after the state was read), it is tried again, for at most 20 s.
svctl_settled() {
  tries=0
  while :; do
    status=0
    out=$("$SVCTL" "$@" 2>&1) || status=$?
    if [ $status -eq 0 ]; then
      [ -z "$out" ] || echo "$out"
      return 0
    fi
    case $out in
    *"error : 11"* | *OperationInProgress*) ;;
    *)
      echo "$out" >&2
      return $status
      ;;
    esac
    if [ $tries -ge 200 ]; then
      echo "$out" >&2
      echo "run-supervisor.sh: halvgard-svctl $1 still found an operation in progress after 20 s" >&2
      return $status
    fi
    sleep 0.1
    tries=$((tries + 1))
  done
}

case "${1:-start}" in
start)
  refuse_installed
  if ! { [ -x "$SUPERVISOR" ] && [ -x "$SVCTL" ] && [ -x "$PRODUCT" ]; }; then
    scripts/run-build.sh "$BUILD_DIR"
  fi
  make_folders /var/opt/brimvault/apps "$VAR" /etc/opt/brimvault
  # The registry says what runs as root: its folder is root's alone.
  make_folders "$VAR/supervisor"
  chmod 0700 "$VAR/supervisor"
  # The supervisor reads [supervisor] conf, the control tools [bvfw] conf.
  cat > "$APPINFO" <<INFO
[supervisor]
conf=$CONF
bin=$SUPERVISOR
[bvfw]
conf=$CONF
[paths]
run=$RUN
var=$VAR
[credentials]
user=root
group=root
INFO
  cat > "$CONF" <<CONFIG
ListenAddress=$RUN/supervisor
PathToStorage=$VAR/supervisor/supervisor.db
TraceFileName=$TRACE
TraceLevel=Info
TempFolder=/tmp
PidFile=$RUN/supervisor.pid
CONFIG
  running || "$SUPERVISOR" -v
  "$SVCTL" --supervisor-status
  # Registered afresh, so that the product runs from this build with its
  # data folder; the registration starts it. A registration kept from a run
  # before is being started by the supervisor meanwhile: it is removed once
  # that has settled.
  state=$(settled_state) || exit 1
  if [ -n "$state" ]; then
    svctl_settled --unregister-app --use-app-id 1415
  fi
  svctl_settled --register-app --use-app-id 1415 --use-path "$PRODUCT" \
    --use-params="--data=$STANDIN_DATA" --use-params=--desktop-tasks
  state=$(settled_state) || exit 1
  if [ "$state" != Started ]; then
    svctl_settled --start-app --use-app-id 1415
    state=$(settled_state) || exit 1
    if [ "$state" != Started ]; then
      echo "run-supervisor.sh: application 1415 is $state, not started (see the trace files ${TRACE}_*)" >&2
      exit 1
    fi
  fi
  "$SVCTL" --get-app-info --use-app-id 1415
  echo "supervisor: pid $(cat $RUN/supervisor.pid), control socket $RUN/supervisor"
  ;;
stop)
  refuse_installed
  stop
  ;;
paths)
  printf '%s\n' "$SUPERVISOR" "$SVCTL" "$PRODUCT"
  ;;
check)
  refuse_installed
  ;;
purge)
  refuse_installed
  stop
  made=$(cat "$MADE" 2>/dev/null || true)
  rm -f "$APPINFO" "$CONF" "$MADE" "$TRACE"_*
  rm -rf "$RUN" "$VAR" "$STANDIN_DATA"
  # The folders start made, deepest first, when nothing else is in them.
  for folder in $(echo "$made" | sort -ru); do
    [ -d "$folder" ] && { rmdir "$folder" 2>/dev/null || echo "purge: kept $folder (not empty)"; }
  done
  echo "purge: removed what scripts/run-supervisor.sh start laid out"
  ;;
*)
  echo "usage: $0 [start|stop|paths|check|purge]" >&2
  exit 2
  ;;
esac
