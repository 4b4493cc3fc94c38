#!/bin/bash
# Who may do what, as installed, run for each kind of caller: the build tree
# installed into a temporary DESTDIR with the stand-in product, laid out as
# an installation in the work folder whose [credentials] name the user
# daemon and the group bin (the package's folder of event sockets beside
# the product's data, root's and sticky, as its tmpfiles.d entry makes it),
# the installed supervisor started as root with the stand-in registered.
# Then each program runs as
#   root;
#   the configured user (daemon, its own group daemon);
#   a member of the configured group (nobody, bin among its supplementary
#   groups);
#   anyone else (nobody:nogroup)
# and what each gets is checked against the table below, which
# docs/operating.md's "Who may do what" states. halvgard-control is its test
# build (the application information file from HALVGARD_TESTING_APP_INFO),
# the desktop client its service probe (qtgui_setid_probe) with the
# client's installed mode and without set-id bits.
#
#   access_check.sh <build folder> <prefix> <qtgui_setid_probe> <halvgard-control-testing>
#
# Exit status 0 when every caller gets what the table says, 1 otherwise, 77
# (skipped) when not run as root, without setpriv or the users and groups
# above, or where set-id bits are not honoured.
set -u
# shellcheck source=installed_tree.sh
. "$(dirname "$0")/installed_tree.sh"
build=$1 prefix=$2 probe=$3 control=$4
if [ "$(id -u)" != 0 ] || ! command -v setpriv > /dev/null ||
  ! getent passwd daemon nobody > /dev/null || ! getent group bin nogroup > /dev/null; then
  echo "skipped: needs root, setpriv, the users daemon and nobody, the groups bin and nogroup"
  exit 77
fi
begin_set_id_check "$prefix"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
fatal() { echo "FAIL: $*" >&2; [ -f "$work/supervisor.log" ] && cat "$work/supervisor.log" >&2; exit 1; }

install_tree "$build" "$root" "$prefix" "$work/install.log" || fatal "cmake --install failed"
lay_out_installed_tree "$work" "$bin" "$info" bin "$work/tmp" daemon
mkdir -m 1777 "$work/var/halvgard_console" && chmod 1777 "$work/var/halvgard_console"
chmod 0755 "$work/var"
"$bin/halvgard-supervisor" -a "$info" > "$work/supervisor.log" 2>&1 || fatal "the supervisor did not start"
"$bin/halvgard-svctl" --use-app-info "$info" --register-app --use-app-id 1415 \
  --use-path "$bin/halvgard-standin-product" --use-params="--data=$work/data" \
  --use-params="--app-info=$info" >> "$work/supervisor.log" 2>&1 || fatal "the product was not registered"
cp "$probe" "$bin/qtgui_setid_probe"
cp "$control" "$bin/halvgard-control-testing"
wait_for_task_list "$bin/qtgui_setid_probe" "$info" "$work/probe.log" ||
  { cat "$work/probe.log" >&2; fatal "the product's services never answered root"; }

declare -A as=(
  [root]="--reuid=0 --regid=0 --clear-groups"
  [user]="--reuid=daemon --regid=daemon --clear-groups"
  [member]="--reuid=nobody --regid=nogroup --groups=bin"
  [other]="--reuid=nobody --regid=nogroup --clear-groups"
)
callers=(root user member other)
# run CALLER COMMAND...: the command as CALLER, from /, its output in $out
# and its status in $status.
run() {
  local caller=$1
  shift
  # shellcheck disable=SC2086 # the caller's setpriv options, word by word
  out=$(cd / && setpriv ${as[$caller]} -- env HALVGARD_TESTING_APP_INFO="$info" "$@" 2>&1 < /dev/null)
  status=$?
}
# expect CALLER STATUS PATTERN NAME: the last run ended with STATUS and said
# something matching the extended regular expression PATTERN.
expect() {
  if [ "$status" != "$2" ] || ! grep -qE "$3" <<< "$out"; then
    fail "$4 as $1: status $status (not $2), said: $(head -c 300 <<< "$out")"
  fi
}

svctl=("$bin/halvgard-svctl" --use-app-info "$info")
control=("$bin/halvgard-control-testing")
# What a caller other than root, the service's user and group gets from the
# supervisor's socket (mode 0660, the service's user and group).
sv_refused="Couldn't connect to halvgard-supervisor service\. Reason: Insufficient permissions\."
svctl_refused="Supervisor's socket refuses this user"
for caller in "${callers[@]}"; do
  admitted=1
  [ "$caller" = other ] && admitted=0

  # halvgard-control: the product's tasks and settings (the business-logic
  # socket), a task start that follows the task's events (the event
  # sockets' folder), the supervisor's application commands (root's).
  run "$caller" "${control[@]}" --get-task-list
  if [ $admitted = 1 ]; then expect "$caller" 0 '^Number of tasks: ' "halvgard-control --get-task-list"
  else expect "$caller" 1 "$sv_refused" "halvgard-control --get-task-list"; fi
  run "$caller" "${control[@]}" --get-settings 3
  if [ $admitted = 1 ]; then expect "$caller" 0 'ScanPriority=' "halvgard-control --get-settings 3"
  else expect "$caller" 1 "$sv_refused" "halvgard-control --get-settings 3"; fi
  run "$caller" "${control[@]}" --start-task 3
  if [ $admitted = 1 ]; then expect "$caller" 0 '^The task has been started' "halvgard-control --start-task 3"
  else expect "$caller" 1 "$sv_refused" "halvgard-control --start-task 3"; fi
  run "$caller" "${control[@]}" --start-app
  case $caller in
    root) expect "$caller" 1 "Couldn't start the application\. Reason: The application already started\." "halvgard-control --start-app" ;;
    user | member) expect "$caller" 1 "Couldn't start the application\. Reason: Access denied\." "halvgard-control --start-app" ;;
    other) expect "$caller" 1 "$sv_refused" "halvgard-control --start-app" ;;
  esac

  # halvgard-svctl: the supervisor's queries, and a command that changes
  # what runs as root.
  run "$caller" "${svctl[@]}" --get-app-list
  if [ $admitted = 1 ]; then expect "$caller" 0 'product_id:1415 ' "halvgard-svctl --get-app-list"
  else expect "$caller" 158 "$svctl_refused" "halvgard-svctl --get-app-list"; fi
  run "$caller" "${svctl[@]}" --supervisor-status
  if [ $admitted = 1 ]; then expect "$caller" 0 '' "halvgard-svctl --supervisor-status"
  else expect "$caller" 153 '' "halvgard-svctl --supervisor-status"; fi
  run "$caller" "${svctl[@]}" --start-app --use-app-id 1415
  case $caller in
    root) expect "$caller" 159 'error : 8$' "halvgard-svctl --start-app" ;;
    user | member) expect "$caller" 159 'error : 4$' "halvgard-svctl --start-app" ;;
    other) expect "$caller" 159 "$svctl_refused" "halvgard-svctl --start-app" ;;
  esac
  if [ "$caller" != root ]; then
    # The supervisor's own start and stop: root's (its pid file and run
    # folder are root's).
    run "$caller" "${svctl[@]}" --stop-supervisor
    expect "$caller" 163 'supervisor\.pid : Permission denied' "halvgard-svctl --stop-supervisor"
    run "$caller" "${svctl[@]}" --start-supervisor
    expect "$caller" 154 'supervisor\.pid : Permission denied' "halvgard-svctl --start-supervisor"
    run "$caller" "$bin/halvgard-supervisor" -a "$info"
    expect "$caller" 1 "^chown\(\) $work/run: Operation not permitted" "halvgard-supervisor"
  fi

  # halvgard-gui's way to the services: installed set-user-ID root, every
  # caller reaches them; without set-id bits, those the product admits.
  chown --reference="$bin/halvgard-gui" "$bin/qtgui_setid_probe"
  chmod --reference="$bin/halvgard-gui" "$bin/qtgui_setid_probe"
  run "$caller" "$bin/qtgui_setid_probe" "$info"
  expect "$caller" 0 'task list: answered' "halvgard-gui as installed"
  chmod 0755 "$bin/qtgui_setid_probe"
  run "$caller" "$bin/qtgui_setid_probe" "$info"
  if [ $admitted = 1 ]; then expect "$caller" 0 'task list: answered' "halvgard-gui without set-id bits"
  else expect "$caller" 1 'task list: not answered' "halvgard-gui without set-id bits"; fi
done
# Root's own runs: a second supervisor is refused.
run root "$bin/halvgard-supervisor" -a "$info"
expect root 1 '^Supervisor already started$' "halvgard-supervisor (a second one)"

if [ $failures = 0 ]; then
  echo "who may do what: root, the service's user, a member of its group and anyone else get what the table says"
  exit 0
fi
echo "who may do what: $failures checks failed" >&2
exit 1
