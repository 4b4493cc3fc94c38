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
#   scripts/run-supervisor.sh purge   stop, then remove every file and folder
#                                     listed above (and the folders above them
#                                     that start made), nothing else
#
# BUILD_DIR (default build/test) is the build folder whose programs run,
# absolute or relative to the repository.
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build/test}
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

stop() {
  running || return 0
  "$SVCTL" --stop-supervisor
  # The tree has ended once the small watchdog has removed its pid file.
  tries=0
  while [ -e "$RUN/supervisor.pid" ] && [ $tries -lt 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
}

case "${1:-start}" in
start)
  if ! { [ -x "$SUPERVISOR" ] && [ -x "$SVCTL" ] && [ -x "$PRODUCT" ]; }; then
    [ -f "$BUILD_DIR/build.ninja" ] ||
      cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHALVGARD_SANITIZE=ON -DHALVGARD_TESTS=ON
    cmake --build "$BUILD_DIR" -j2 --target halvgard-supervisor halvgard-svctl halvgard-standin-product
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
  # data folder; the registration starts it.
  if "$SVCTL" --get-app-list | grep -q "product_id:1415 "; then
    "$SVCTL" --unregister-app --use-app-id 1415
  fi
  "$SVCTL" --register-app --use-app-id 1415 --use-path "$PRODUCT" \
    --use-params="--data=$STANDIN_DATA" --use-params=--desktop-tasks
  "$SVCTL" --get-app-list | grep -q "product_id:1415 .*state:Started" ||
    "$SVCTL" --start-app --use-app-id 1415
  "$SVCTL" --get-app-info --use-app-id 1415
  echo "supervisor: pid $(cat $RUN/supervisor.pid), control socket $RUN/supervisor"
  ;;
stop)
  stop
  ;;
paths)
  printf '%s\n' "$SUPERVISOR" "$SVCTL" "$PRODUCT"
  ;;
purge)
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
  echo "usage: $0 [start|stop|paths|purge]" >&2
  exit 2
  ;;
esac
