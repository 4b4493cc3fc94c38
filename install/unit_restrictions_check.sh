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
#   - PrivateDevices=: a private /dev holding only the pseudo-devices, the
#     terminals and the shared-memory folders systemd gives a unit (it
#     stands for DevicePolicy=closed, which needs the unit's cgroup);
#   - ProtectHostname=: a private host name (UTS namespace);
#   - SystemCallFilter= with SystemCallErrorNumber=, RestrictAddressFamilies=,
#     RestrictNamespaces=, MemoryDenyWriteExecute=: the system-call filters
#     systemd builds for them, through libseccomp, by unit_filter_exec; the
#     filter's groups are expanded by systemd-analyze, and without it that
#     filter alone is left out (said so in the last line);
#   - UMask= of the unit.
# The build tree is installed into a temporary DESTDIR with the stand-in,
# laid out as an installation in the work folder; the supervisor starts so
# restricted, the stand-in is registered and must answer a task list (the
# client's probe, unrestricted, as root), and the stop (the unit's ExecStop,
# as restricted) must end the tree. Not applied, as only systemd can:
# TasksMax= (the unit's cgroup), ProtectClock='s device rule, and the filters
# that come with RestrictSUIDSGID=, LockPersonality=, RestrictRealtime=,
# SystemCallArchitectures=, ProtectClock= and PrivateDevices= beyond the
# allow list (none of their calls is in the list of a system service).
#
#   unit_restrictions_check.sh <build folder> <prefix> <qtgui_setid_probe> <unit_filter_exec>
#
# Exit status 0 when the tree runs so restricted, 1 otherwise, 77 (skipped)
# when not run as root or without unshare and setpriv.
set -u
# shellcheck source=installed_tree.sh
. "$(dirname "$0")/installed_tree.sh"
build=$1 prefix=$2 probe=$3 filter=$4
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
# The system-call filters, as unit_filter_exec's arguments.
filter_args=""
unapplied=""
setting() { sed -n "s/^$1=//p" "$unit" | tail -n 1; }
# A group's calls, its groups expanded (systemd-analyze lists one a line,
# comments after '#').
expand_calls() {
  systemd-analyze syscall-filter "$1" | sed -n '2,$p' | sed 's/#.*//; s/^ *//; s/ *$//' | grep . |
    while read -r entry; do
      case $entry in @*) expand_calls "$entry" ;; *) echo "$entry" ;; esac
    done
}
if [ -n "$(setting SystemCallFilter)" ]; then
  if command -v systemd-analyze > /dev/null; then
    allowed=$work/allowed denied=$work/denied
    : > "$allowed"
    : > "$denied"
    # Every line adds to the list; one starting with ~ takes from it.
    sed -n 's/^SystemCallFilter=//p' "$unit" | while read -r line; do
      target=$allowed
      case $line in "~"*) target=$denied line=${line#\~} ;; esac
      for item in $line; do
        case $item in @*) expand_calls "$item" ;; *) echo "$item" ;; esac
      done >> "$target"
    done
    calls=$(sort -u "$allowed" | grep -vxF -f "$denied" | paste -sd, -)
    [ -n "$calls" ] || fail "the unit's SystemCallFilter= expands to no call"
    errno_name=$(setting SystemCallErrorNumber)
    case ${errno_name:-EPERM} in
      EPERM) errno_number=1 ;; EACCES) errno_number=13 ;; ENOSYS) errno_number=38 ;;
      *) fail "SystemCallErrorNumber=$errno_name has no number here" ;;
    esac
    filter_args="$filter_args --allow $calls --errno $errno_number"
  else
    unapplied="SystemCallFilter= (no systemd-analyze to expand its groups)"
  fi
fi
families=$(setting RestrictAddressFamilies)
if [ -n "$families" ]; then
  numbers=""
  for family in $families; do
    case $family in
      AF_UNIX) number=1 ;; AF_INET) number=2 ;; AF_INET6) number=10 ;; AF_NETLINK) number=16 ;;
      AF_PACKET) number=17 ;;
      *) fail "RestrictAddressFamilies=: $family has no number here" ;;
    esac
    numbers=${numbers:+$numbers,}$number
  done
  filter_args="$filter_args --families $numbers"
fi
[ "$(setting RestrictNamespaces)" = yes ] && filter_args="$filter_args --no-namespaces"
[ "$(setting MemoryDenyWriteExecute)" = yes ] && filter_args="$filter_args --no-write-execute"
private_devices=$(setting PrivateDevices)
uts=""
[ "$(setting ProtectHostname)" = yes ] && uts=--uts

grep -qx 'NoNewPrivileges=yes' "$unit" || fail "the unit does not set NoNewPrivileges=yes"
grep -qx 'ProtectSystem=full' "$unit" || fail "the unit does not set ProtectSystem=full"
{ [ -n "$caps" ] && [ -n "$umask_value" ]; } || fail "the unit has no CapabilityBoundingSet= or UMask="

# Runs a command so restricted ("--probe": unit_filter_exec's probe of the
# filters instead). The namespace's mounts are its own: nothing changes
# outside it.
restricted() {
  # shellcheck disable=SC2016 # the inner shell's own variables
  unshare --mount --propagation private ${uts:+"$uts"} -- /bin/sh -c '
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
    if [ "$2" = yes ]; then
      # The /dev systemd makes: the pseudo-devices and the terminal bound
      # from the real one, the pseudo-terminals, shared memory, the links.
      host=$(mktemp -d) && mount --rbind /dev "$host" &&
        mount -t tmpfs -o nosuid,noexec,mode=0755 tmpfs /dev || exit 1
      for node in null zero full random urandom tty; do
        [ -e "$host/$node" ] || continue
        touch "/dev/$node" && mount --bind "$host/$node" "/dev/$node" || exit 1
      done
      for folder in pts shm mqueue hugepages; do
        [ -d "$host/$folder" ] || continue
        mkdir "/dev/$folder" && mount --bind "$host/$folder" "/dev/$folder" || exit 1
      done
      ln -s pts/ptmx /dev/ptmx && ln -s /proc/self/fd /dev/fd && ln -s /proc/self/fd/0 /dev/stdin &&
        ln -s /proc/self/fd/1 /dev/stdout && ln -s /proc/self/fd/2 /dev/stderr || exit 1
      umount -l "$host" && rmdir "$host"
    fi
    umask "$0"
    caps=$1 filter=$3 filter_args=$4
    shift 4
    if [ "$1" = --probe ]; then
      # shellcheck disable=SC2086 # the arguments hold no blanks
      exec setpriv --no-new-privs --bounding-set "-all,$caps" -- "$filter" $filter_args --probe
    fi
    [ -z "$filter_args" ] && exec setpriv --no-new-privs --bounding-set "-all,$caps" -- "$@"
    # shellcheck disable=SC2086
    exec setpriv --no-new-privs --bounding-set "-all,$caps" -- "$filter" $filter_args -- "$@"' \
    "$umask_value" "$caps" "$private_devices" "$filter" "$filter_args" "$@"
}

trap end_installed_tree_check EXIT

lay_out_installed_tree "$work" "$bin" "$info" daemon "$work"

# The restrictions hold in the namespace: a write under /etc is refused, and
# the bounding set is the unit's.
out=$(restricted /bin/sh -c 'touch /etc/halvgard-restriction-probe 2>&1; grep CapBnd /proc/self/status; grep NoNewPrivs /proc/self/status')
grep -q 'Read-only file system' <<< "$out" || fail "/etc is writable in the restricted namespace: $out"
grep -qE 'NoNewPrivs:[[:space:]]*1' <<< "$out" || fail "no_new_privs is not set: $out"
bounding=$(sed -n 's/^CapBnd:[[:space:]]*//p' <<< "$out")
# CAP_SYS_ADMIN (21) is not in it.
{ [ -n "$bounding" ] && (( (0x$bounding & (1 << 21)) == 0 )); } || fail "the bounding set is not narrowed: $out"
if [ "$private_devices" = yes ]; then
  devices=$(restricted /bin/sh -c 'ls -A /dev' | paste -sd' ' -)
  for node in $devices; do
    case $node in
      null | zero | full | random | urandom | tty | pts | ptmx | shm | mqueue | hugepages | fd | stdin | stdout | stderr) ;;
      *) fail "the private /dev holds $node: $devices" ;;
    esac
  done
fi
if [ -n "$filter_args" ]; then
  probed=$(restricted --probe 2>&1) || fail "the unit's system-call filters do not hold: $probed"
fi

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
if [ -n "$filter_args" ]; then
  grep -qE '^Seccomp:[[:space:]]*2' "/proc/$pid/status" || fail "the supervisor runs without the unit's filters"
fi

cp "$probe" "$work/qtgui_setid_probe"
wait_for_task_list "$work/qtgui_setid_probe" "$info" "$work/probe.log" ||
  { cat "$work/probe.log" >&2; fail "the stand-in product under the unit's restrictions never answered"; }
[ -n "$(ls -A "$work/data")" ] || fail "the stand-in product wrote nothing into its data folder"

restricted "$bin/halvgard-svctl" --use-app-info "$info" --stop-supervisor >> "$work/supervisor.log" 2>&1 ||
  fail "the stop under the unit's restrictions failed"
for _ in $(seq 100); do [ -e "$work/run/supervisor.pid" ] || break; sleep 0.1; done
[ ! -e "$work/run/supervisor.pid" ] || fail "the supervisor's tree did not end"

echo "the supervisor and the stand-in product run and stop under the unit's restrictions (bounding set $bounding, umask $umask_value${filter_args:+, system-call filters}${private_devices:+, private /dev})"
[ -z "$unapplied" ] || echo "not applied: $unapplied"
exit 0
