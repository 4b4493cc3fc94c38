#!/bin/bash
# The desktop client's set-id mode as installed, for an ordinary user: the
# build tree installed into a temporary DESTDIR (the stand-in product with
# it), laid out as an installation in the work folder (application
# information file, supervisor configuration, run folder), the installed
# supervisor started as root with the stand-in registered. The client's way
# to the services (qtgui_setid_probe: its start-up's drop of the set-id
# rights, its service API under the privilege guard) then runs as the user
# nobody:
#   - with the installed client's owner and mode: it reaches the services;
#   - without set-id bits: it does not (nobody is neither root nor of the
#     installation's group);
#   - set-group-ID to the installation's group, which owns the supervisor's
#     and the product's sockets: it does too (the smaller right, for an
#     administrator who knows the group; the package cannot, so the client
#     is installed set-user-ID root).
#
#   setid_check.sh <build folder> <prefix> <qtgui_setid_probe>
#
# Exit status 0 when the three hold, 1 otherwise, 77 (skipped) when not run
# as root, without setpriv or where set-id bits are not honoured.
set -u
# shellcheck source=installed_tree.sh
. "$(dirname "$0")/installed_tree.sh"
build=$1 prefix=$2 probe=$3
if [ "$(id -u)" != 0 ] || ! command -v setpriv > /dev/null || ! getent passwd nobody > /dev/null; then
  echo "skipped: needs root, setpriv and the user nobody"
  exit 77
fi
begin_set_id_check "$prefix"
fail() { echo "FAIL: $*" >&2; [ -f "$work/supervisor.log" ] && cat "$work/supervisor.log" >&2; exit 1; }

install_tree "$build" "$root" "$prefix" "$work/install.log" || fail "cmake --install failed"

# The installation, as the product lays it out, in the work folder. The
# supervisor's socket belongs to the credentials' group (daemon here: a
# group nobody is not in).
group=daemon
lay_out_installed_tree "$work" "$bin" "$info" "$group" "$work/tmp"
"$bin/halvgard-supervisor" -a "$info" > "$work/supervisor.log" 2>&1 || fail "the supervisor did not start"
"$bin/halvgard-svctl" --use-app-info "$info" --register-app --use-app-id 1415 \
  --use-path "$bin/halvgard-standin-product" --use-params="--data=$work/data" \
  --use-params=--desktop-tasks --use-params="--app-info=$info" >> "$work/supervisor.log" 2>&1 ||
  fail "the product was not registered"

# The probe beside the client, as root first: the product is up when it
# answers.
cp "$probe" "$bin/qtgui_setid_probe"
wait_for_task_list "$bin/qtgui_setid_probe" "$info" "$work/probe.log" ||
  { cat "$work/probe.log" >&2; fail "the product's services never answered root"; }

as_user() { (cd / && setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$bin/qtgui_setid_probe" "$info") 2>&1; }

# Installed as the client is.
chown --reference="$bin/halvgard-gui" "$bin/qtgui_setid_probe"
chmod --reference="$bin/halvgard-gui" "$bin/qtgui_setid_probe"
mode=$(stat -c '%A %U:%G' "$bin/halvgard-gui")
out=$(as_user) || fail "with the client's mode ($mode) nobody does not reach the services: $out"
grep -q "task list: answered" <<< "$out" || fail "no task list with the client's mode: $out"
# The rights were given up at start: the real and effective ids are nobody's.
grep -q "^uid 65534/65534/" <<< "$out" || fail "the probe kept raised ids: $out"

# Without set-id bits.
chmod 0755 "$bin/qtgui_setid_probe"
out=$(as_user)
grep -q "task list: not answered" <<< "$out" || fail "without set-id bits nobody reached the services: $out"

# Set-group-ID to the installation's group: the supervisor takes the
# connection, and so does the product's business-logic socket, which the
# product gives to the same group; its control socket stays root's.
chown "root:$group" "$bin/qtgui_setid_probe"
chmod 2755 "$bin/qtgui_setid_probe"
out=$(as_user)
grep -q "task list: answered" <<< "$out" ||
  fail "set-group-ID $group did not reach the product's services: $out"
[ "$(stat -c '%G %a' "$work/run/supervisor")" = "$group 660" ] ||
  fail "the supervisor's socket is not $group's with mode 660: $(ls -l "$work/run")"
[ "$(find "$work/run" -maxdepth 1 -type s -name 'bl[0-9a-f]*' -group "$group" -perm 660 | wc -l)" = 1 ] ||
  fail "the product's business-logic socket is not $group's with mode 660: $(ls -l "$work/run")"
open=$(find "$work/run" -maxdepth 1 -type s -name 'bl_control*' \( ! -user root -o -perm /022 \))
[ -z "$open" ] || fail "the product's control socket takes others than root: $open"

echo "installed client ($mode) reaches the services as nobody, and so does set-group-ID $group; without set-id bits it does not"
exit 0
