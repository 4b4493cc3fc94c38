#!/bin/sh
# Sourced by the install checks that start the installed supervisor from a
# work folder (access_check.sh, setid_check.sh, unit_restrictions_check.sh).
#
#   install_tree BUILD ROOT PREFIX LOG
# installs the build folder BUILD's Runtime and standin components into the
# DESTDIR ROOT under PREFIX, cmake's output in LOG (and on standard error
# when an install fails, with a non-zero status).
install_tree() {
  for tree_component in Runtime standin; do
    DESTDIR=$2 cmake --install "$1" --prefix "$3" --component "$tree_component" > "$4" 2>&1 ||
      { cat "$4" >&2; return 1; }
  done
}

#   lay_out_installed_tree WORK BIN INFO GROUP TEMP [USER]
# the installation as the product lays it out, in WORK: the application
# information file INFO naming BIN/halvgard-supervisor, with USER (root
# unless given) and GROUP as the credentials, the owners of the
# supervisor's and the product's sockets; the
# supervisor's configuration WORK/supervisor.conf (its socket, pid file and
# registry under WORK/run and WORK/var, its temporary folder TEMP); the
# supervisor's own folder (0700) and WORK/data for the product's data.
lay_out_installed_tree() {
  mkdir -p "$1/var/supervisor" "$1/data" "$5" || return 1
  chmod 0700 "$1/var/supervisor"
  cat > "$3" << EOF_INFO
[supervisor]
conf=$1/supervisor.conf
bin=$2/halvgard-supervisor
[bvfw]
conf=$1/supervisor.conf
[paths]
run=$1/run
var=$1/var
[credentials]
user=${6:-root}
group=$4
EOF_INFO
  cat > "$1/supervisor.conf" << EOF_CONF
ListenAddress=$1/run/supervisor
PathToStorage=$1/var/supervisor/supervisor.db
TraceFileName=$1/trace
TraceLevel=Info
TempFolder=$5
PidFile=$1/run/supervisor.pid
StartProcessTimeout=20
StopProcessTimeout=5
EOF_CONF
}

#   wait_for_task_list PROBE INFO LOG
# runs the client's probe PROBE (qtgui_setid_probe) on the installation INFO
# until it says the product answered its task list, for up to 20 s; the
# probe's last output is in LOG. A non-zero status when it never did.
wait_for_task_list() {
  for _ in $(seq 200); do
    "$1" "$2" > "$3" 2>&1 && grep -q "task list: answered" "$3" && return 0
    sleep 0.1
  done
  return 1
}

#   stop_installed_tree WORK BIN INFO
# stops the supervisor whose pid file is WORK/run/supervisor.pid through the
# installed control tool (BIN/halvgard-svctl with the application
# information file INFO); only when that fails is the pid signalled, and only
# while it runs BIN/halvgard-supervisor's image (a pid left by a tree that
# ended may belong to someone else by now). Waits up to 10 s for the pid
# file to go; fails when the supervisor still runs then.
stop_installed_tree() {
  [ -s "$1/run/supervisor.pid" ] || return 0
  tree_pid=$(cat "$1/run/supervisor.pid")
  "$2/halvgard-svctl" --use-app-info "$3" --stop-supervisor > /dev/null 2>&1 ||
    { [ "$(readlink "/proc/$tree_pid/exe" 2> /dev/null)" = "$2/halvgard-supervisor" ] &&
      kill -TERM "$tree_pid" 2> /dev/null; }
  for _ in $(seq 100); do [ -e "$1/run/supervisor.pid" ] || return 0; sleep 0.1; done
  [ "$(readlink "/proc/$tree_pid/exe" 2> /dev/null)" != "$2/halvgard-supervisor" ]
}

#   begin_set_id_check PREFIX
# the work folder of a check that runs the installed set-id client, in the
# variables work (a new folder, 0755 as the client's callers need; the check
# exits with set_id_honoured.sh's status when set-id is not honoured there),
# root (the DESTDIR), bin (its PREFIX/bin) and info (the application
# information file's path); the leak checker off, since a set-id process may
# not be traced, which it needs (the last setting wins); and at the exit the
# tree stopped and the work folder removed (end_installed_tree_check).
begin_set_id_check() {
  work=$(mktemp -d)
  chmod 0755 "$work"
  "$(dirname "$0")/../admin_tools/qtgui/testing/set_id_honoured.sh" "$work" ||
    { status=$?; rm -rf "$work"; exit "$status"; }
  root=$work/root
  bin=$root$1/bin
  info=$work/1415
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  trap end_installed_tree_check EXIT
}

#   end_installed_tree_check
# the EXIT trap of a check that started the installed tree from $work: the
# tree stopped and the work folder removed, or kept (and the check failed)
# while the supervisor still runs from it.
# shellcheck disable=SC2317 # run by the EXIT trap
end_installed_tree_check() {
  if stop_installed_tree "$work" "$bin" "$info"; then
    rm -rf "$work"
  else
    echo "FAIL: the installed supervisor still runs; $work is kept" >&2
    exit 1
  fi
}
