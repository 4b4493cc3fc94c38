#!/bin/bash
# The installed supervisor and the stand-in product under the service unit's
# restrictions, applied by hand where a tool can (systemd applies them only
# to the units it starts, and need not run as init here):
#   - CapabilityBoundingSet= and NoNewPrivileges= of the installed unit, by
#     setpriv (the bounding set read from the unit itself);
#   - ProtectSystem=full, ProtectKernelTunables=, ProtectControlGroups=: a
#     private mount namespace with /usr, /boot, /efi, /etc, /proc/sys, /sys
#     and /sys/fs/cgroup read-only;
#   - ProtectKernelModules=, ProtectKernelLogs=: the module folders and the
#     kernel log's files out of reach (the capabilities are out of the
#     bounding set already);
#   - UMask= of the unit.
# The build tree is installed into a temporary DESTDIR with the stand-in,
# laid out as an installation in the work folder; the supervisor starts so
# restricted, the stand-in is registered and must answer a task list (the
# client's probe, unrestricted, as root), and the stop (the unit's ExecStop,
# as restricted) must end the tree. The system-call filters of the unit
# (RestrictSUIDSGID=, LockPersonality=, RestrictRealtime=,
# SystemCallArchitectures=) need systemd and are not applied.
#
#   unit_restrictions_check.sh <build folder> <prefix> <qtgui_setid_probe>
#
# Exit status 0 when the tree runs so restricted, 1 otherwise, 77 (skipped)
# when not run as root or without unshare and setpriv.
set -u
# shellcheck source=installed_tree.sh
. "$(dirname "$0")/installed_tree.sh"
build=$1 prefix=$2 probe=$3
if [ "$(id -u)" != 0 ] || ! command -v unshare > /dev/null || ! command -v setpriv > /dev/null; then
  echo "skipped: needs root, unshare and setpriv"
  exit 77
fi
work=$(mktemp -d)
chmod 0755 "$work"
root=$work/root
bin=$root$prefix/bin
info=$work/1415
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
fail() { echo "FAIL: $*" >&2; [ -f "$work/supervisor.log" ] && cat "$work/supervisor.log" >&2; exit 1; }

install_tree "$build" "$root" "$prefix" "$work/install.log" || fail "cmake --install failed"
unit=$root$prefix/lib/systemd/system/halvgard-supervisor.service

# The unit's settings, as systemd reads them (every CapabilityBoundingSet=
# line adds to the set).
caps=$(sed -n 's/^CapabilityBoundingSet=//p' "$unit" | tr ' ' '\n' | grep . |
  tr '[:upper:]' '[:lower:]' | sed 's/^cap_/+/' | paste -sd, -)
umask_value=$(sed -n 's/^UMask=//p' "$unit")
grep -qx 'NoNewPrivileges=yes' "$unit" || fail "the unit does not set NoNewPrivileges=yes"
grep -qx 'ProtectSystem=full' "$unit" || fail "the unit does not set ProtectSystem=full"
{ [ -n "$caps" ] && [ -n "$umask_value" ]; } || fail "the unit has no CapabilityBoundingSet= or UMask="

# Runs a command so restricted. The namespace's mounts are its own: nothing
# changes outside it.
restricted() {
  # shellcheck disable=SC2016 # the inner shell's own variables
  unshare --mount --propagation private -- /bin/sh -c '
    for folder in /usr /boot /efi /etc /proc/sys /sys /sys/fs/cgroup; do
      [ -d "$folder" ] || continue
      mount --bind "$folder" "$folder" && mount -o remount,bind,ro "$folder" || exit 1
    done
    for folder in /usr/lib/modules /lib/modules; do
      [ -d "$folder" ] && mount -t tmpfs -o ro,mode=000 none "$folder"
    done
    for file in /proc/kmsg /dev/kmsg; do
      [ -e "$file" ] && mount --bind /dev/null "$file"
    done
    umask "$0"
    caps=$1
    shift
    exec setpriv --no-new-privs --bounding-set "-all,$caps" -- "$@"' "$umask_value" "$caps" "$@"
}

# shellcheck disable=SC2317 # run by the EXIT trap
stop() {
  stop_installed_tree "$work" "$bin" "$info"
  rm -rf "$work"
}
trap stop EXIT

lay_out_installed_tree "$work" "$bin" "$info" daemon "$work"

# The restrictions hold in the namespace: a write under /etc is refused, and
# the bounding set is the unit's.
out=$(restricted /bin/sh -c 'touch /etc/halvgard-restriction-probe 2>&1; grep CapBnd /proc/self/status; grep NoNewPrivs /proc/self/status')
grep -q 'Read-only file system' <<< "$out" || fail "/etc is writable in the restricted namespace: $out"
grep -qE 'NoNewPrivs:[[:space:]]*1' <<< "$out" || fail "no_new_privs is not set: $out"
bounding=$(sed -n 's/^CapBnd:[[:space:]]*//p' <<< "$out")
# CAP_SYS_ADMIN (21) is not in it.
{ [ -n "$bounding" ] && (( (0x$bounding & (1 << 21)) == 0 )); } || fail "the bounding set is not narrowed: $out"

restricted "$bin/halvgard-supervisor" -a "$info" > "$work/supervisor.log" 2>&1 ||
  fail "the supervisor did not start under the unit's restrictions"
restricted "$bin/halvgard-svctl" --use-app-info "$info" --register-app --use-app-id 1415 \
  --use-path "$bin/halvgard-standin-product" --use-params="--data=$work/data" \
  --use-params="--app-info=$info" >> "$work/supervisor.log" 2>&1 ||
  fail "the stand-in product was not registered"
pid=$(cat "$work/run/supervisor.pid")
grep -qE 'NoNewPrivs:[[:space:]]*1' "/proc/$pid/status" || fail "the supervisor runs without no_new_privs"
[ "$(sed -n 's/^CapBnd:[[:space:]]*//p' "/proc/$pid/status")" = "$bounding" ] ||
  fail "the supervisor's bounding set is not the unit's"

cp "$probe" "$work/qtgui_setid_probe"
wait_for_task_list "$work/qtgui_setid_probe" "$info" "$work/probe.log" ||
  { cat "$work/probe.log" >&2; fail "the stand-in product under the unit's restrictions never answered"; }
[ -n "$(ls -A "$work/data")" ] || fail "the stand-in product wrote nothing into its data folder"

restricted "$bin/halvgard-svctl" --use-app-info "$info" --stop-supervisor >> "$work/supervisor.log" 2>&1 ||
  fail "the stop under the unit's restrictions failed"
for _ in $(seq 100); do [ -e "$work/run/supervisor.pid" ] || break; sleep 0.1; done
[ ! -e "$work/run/supervisor.pid" ] || fail "the supervisor's tree did not end"

echo "the supervisor and the stand-in product run and stop under the unit's restrictions (bounding set $bounding, umask $umask_value)"
exit 0
