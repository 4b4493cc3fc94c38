#!/bin/sh
# Sourced by the install checks that start the installed supervisor from a
# work folder (setid_check.sh, unit_restrictions_check.sh).
#
#   stop_installed_tree WORK BIN INFO
# stops the supervisor whose pid file is WORK/run/supervisor.pid through the
# installed control tool (BIN/halvgard-svctl with the application
# information file INFO); only when that fails is the pid signalled, and only
# while it runs BIN/halvgard-supervisor's image (a pid left by a tree that
# ended may belong to someone else by now). Waits up to 10 s for the pid
# file to go.
stop_installed_tree() {
  [ -s "$1/run/supervisor.pid" ] || return 0
  tree_pid=$(cat "$1/run/supervisor.pid")
  "$2/halvgard-svctl" --use-app-info "$3" --stop-supervisor > /dev/null 2>&1 ||
    { [ "$(readlink "/proc/$tree_pid/exe" 2> /dev/null)" = "$2/halvgard-supervisor" ] &&
      kill -TERM "$tree_pid" 2> /dev/null; }
  for _ in $(seq 100); do [ -e "$1/run/supervisor.pid" ] || break; sleep 0.1; done
}
