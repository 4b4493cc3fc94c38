#!/bin/sh
# Runs halvgard-supervisor with the stand-in product as application 1415,
# laid out as the product's installation would lay it out (run as root), at
# the paths that scripts/run-paths.sh names: the application information
# file, the supervisor's configuration, its run folder (sockets, pid file),
# the data folder (the control tool's listening sockets; the supervisor's
# registry, root's alone, 0700), the stand-in product's data folder (its
# settings, event log, quarantine, statistics) and the trace files.
#
#   scripts/run-supervisor.sh start   install the files, start the supervisor,
#                                     register and start the stand-in product
#   scripts/run-supervisor.sh stop    stop the supervisor and its tree
#   scripts/run-supervisor.sh paths   name the three programs start would run
#                                     (and register), touching nothing
#   scripts/run-supervisor.sh check   exit 0 when the paths are free or what
#                                     start laid out, touching nothing
#   scripts/run-supervisor.sh purge   stop, then remove every file and folder
#                                     named above (and the folders above them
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
# The paths listed above (APPINFO, CONF, RUN, VAR, STANDIN_DATA, TRACE), the
# note of the folders start made (MADE) and the three folders they lie in
# (PLACES).
# shellcheck source=run-paths.sh
. scripts/run-paths.sh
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
  for path in $PLACES; do
    [ -e "$path" ] && return 1
  done
  return 0
}

refuse_installed() {
  ours && return 0
  # shellcheck disable=SC2086 # the three folders, one word each
  set -- $PLACES
  echo "run-supervisor.sh: a product is installed at $1, $2 or $3" >&2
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

# poll TENTHS COMMAND...: runs COMMAND until it succeeds, every 0.1 s, for
# at most TENTHS tenths of a second; ends with 1 when it never did. COMMAND
# leaves what it found in variables of its own for the caller.
poll() {
  tenths=$1
  shift
  tries=0
  until "$@"; do
    [ $tries -lt "$tenths" ] || return 1
    sleep 0.1
    tries=$((tries + 1))
  done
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
  if ! poll 200 pid_file_gone; then
    echo "run-supervisor.sh: the supervisor's tree (pid $pid) did not end within 20 s" >&2
    return 1
  fi
}
pid_file_gone() { [ ! -e "$RUN/supervisor.pid" ]; }

# The state of application 1415 ("Started", "Stopped", ...), empty when it is
# not registered.
app_state() {
  "$SVCTL" --get-app-info --use-app-id 1415 2>/dev/null | sed -n 's/.*state:\([A-Za-z]*\).*/\1/p'
}

# Waits, at most 20 s, for application 1415 to be neither starting nor
# stopping (the supervisor starts a registered product on its own when it
# starts), and prints its state then.
settled_state() {
  if ! poll 200 state_settled; then
    echo "run-supervisor.sh: application 1415 stayed $state for 20 s" >&2
    return 1
  fi
  echo "$state"
}
# Reads the state into $state: settled unless starting or stopping.
state_settled() {
  state=$(app_state)
  case $state in
  Starting | Stopping) return 1 ;;
  esac
}

# Runs the svctl command given until it succeeds; while the supervisor
# answers that another operation on the product is in progress (its autostart
# may begin after the state was read), it is tried again, for at most 20 s.
svctl_settled() {
  if ! poll 200 svctl_answered "$@"; then
    echo "$out" >&2
    echo "run-supervisor.sh: halvgard-svctl $1 still found an operation in progress after 20 s" >&2
    return "$status"
  fi
  if [ "$status" -ne 0 ]; then
    echo "$out" >&2
    return "$status"
  fi
  [ -z "$out" ] || echo "$out"
}
# Runs the svctl command once, its output into $out and its exit status
# into $status: answered unless another operation was in progress.
svctl_answered() {
  status=0
  out=$("$SVCTL" "$@" 2>&1) || status=$?
  [ $status -eq 0 ] && return 0
  case $out in
  *"error : 11"* | *OperationInProgress*) return 1 ;;
  esac
}

case "${1:-start}" in
start)
  refuse_installed
  if ! { [ -x "$SUPERVISOR" ] && [ -x "$SVCTL" ] && [ -x "$PRODUCT" ]; }; then
    scripts/run-build.sh "$BUILD_DIR"
  fi
  make_folders "$(dirname "$APPINFO")" "$VAR" "$(dirname "$CONF")"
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
  echo "supervisor: pid $(cat "$RUN/supervisor.pid"), control socket $RUN/supervisor"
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
