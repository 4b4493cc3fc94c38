#!/bin/sh
# Runs halvgard-supervisor with the stand-in product as application 1415,
# laid out as the product's installation would lay it out (run as root):
#
#   /var/opt/brimvault/apps/1415          application information file
#   /etc/opt/brimvault/supervisor.conf    the supervisor's configuration
#   /var/run/brimvault/                   run folder: sockets, pid file
#   /var/opt/brimvault/data/supervisor/   the supervisor's registry (0700)
#   /tmp/supervisor_trace.log_*           trace files
#
#   scripts/run-supervisor.sh start   install the files, start the supervisor,
#                                     register and start the stand-in product
#   scripts/run-supervisor.sh stop    stop the supervisor and its tree
#
# BUILD_DIR (default build/test) is the build folder whose programs run.
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build/test}
APPINFO=/var/opt/brimvault/apps/1415
CONF=/etc/opt/brimvault/supervisor.conf
RUN=/var/run/brimvault
SUPERVISOR=$BUILD_DIR/supervisor/src/supervisor/halvgard-supervisor
SVCTL=$BUILD_DIR/supervisor/src/supervisor/halvgard-svctl
PRODUCT=$(pwd)/$BUILD_DIR/standins/halvgard-standin-product

case "${1:-start}" in
start)
  [ -x "$SUPERVISOR" ] && [ -x "$SVCTL" ] && [ -x "$PRODUCT" ] || {
    [ -f "$BUILD_DIR/build.ninja" ] ||
      cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHALVGARD_SANITIZE=ON -DHALVGARD_TESTS=ON
    cmake --build "$BUILD_DIR" -j2 --target halvgard-supervisor halvgard-svctl halvgard-standin-product
  }
  mkdir -p /var/opt/brimvault/apps /var/opt/brimvault/data /etc/opt/brimvault
  # The registry says what runs as root: its folder is root's alone.
  mkdir -p -m 0700 /var/opt/brimvault/data/supervisor
  chmod 0700 /var/opt/brimvault/data/supervisor
  # The supervisor reads [supervisor] conf, the control tools [bvfw] conf.
  cat > "$APPINFO" <<INFO
[supervisor]
conf=$CONF
bin=$(pwd)/$SUPERVISOR
[bvfw]
conf=$CONF
[paths]
run=$RUN
var=/var/opt/brimvault/data
[credentials]
user=root
group=root
INFO
  cat > "$CONF" <<CONFIG
ListenAddress=$RUN/supervisor
PathToStorage=/var/opt/brimvault/data/supervisor/supervisor.db
TraceFileName=/tmp/supervisor_trace.log
TraceLevel=Info
TempFolder=/tmp
PidFile=$RUN/supervisor.pid
CONFIG
  "$SUPERVISOR" -v || [ -s $RUN/supervisor.pid ]   # 1: already running
  "$SVCTL" --supervisor-status
  # Registered afresh, so that the product runs from this build.
  if "$SVCTL" --get-app-list | grep -q "1415"; then
    "$SVCTL" --unregister-app --use-app-id 1415
  fi
  "$SVCTL" --register-app --use-app-id 1415 --use-path "$PRODUCT"
  "$SVCTL" --start-app --use-app-id 1415 || true   # already started by the registration
  "$SVCTL" --get-app-info --use-app-id 1415
  echo "supervisor: pid $(cat $RUN/supervisor.pid), control socket $RUN/supervisor"
  ;;
stop)
  "$SVCTL" --stop-supervisor
  ;;
*)
  echo "usage: $0 [start|stop]" >&2
  exit 2
  ;;
esac
